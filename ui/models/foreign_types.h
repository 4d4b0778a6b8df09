#pragma once

#include <QAbstractItemModel>
#include <QQmlEngine>

namespace zorvik {

// The list models' common type, as the screens' view models expose them,
// known to the QML tooling (this Qt declares it for no module).
struct ItemModelForeign {
    Q_GADGET
    QML_FOREIGN(QAbstractItemModel)
    QML_ANONYMOUS
};

} // namespace zorvik
