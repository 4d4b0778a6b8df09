#pragma once

#include <QObject>

namespace zorvik {

// Root application object: lives for the whole process and owns the
// application-wide state.
class ZorvikApp : public QObject {
    Q_OBJECT
public:
    explicit ZorvikApp(QObject *parent = nullptr);
};

} // namespace zorvik
