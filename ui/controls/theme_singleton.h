#pragma once

#include "theme/theme.h"

#include <QQmlEngine>

namespace zorvik {

// The theme as the QML singleton "Theme" of Zorvik.Kit.
class ThemeSingleton {
    Q_GADGET
    QML_FOREIGN(zorvik::Theme)
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
public:
    static Theme *create(QQmlEngine *, QJSEngine *)
    {
        Theme *theme = buildTheme();
        QJSEngine::setObjectOwnership(theme, QJSEngine::CppOwnership);
        return theme;
    }
};

} // namespace zorvik
