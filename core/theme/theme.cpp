#include "theme/theme.h"

namespace zorvik {

QColor Theme::withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

Theme::Theme(QObject *parent)
    : QObject(parent)
    , cardFill(withAlpha(surface, 0.85))
    , focus(withAlpha(brandCyan, 0.22))
    , scrimTop(withAlpha(pageBackground, 0.35))
    , scrimMiddle(withAlpha(pageBackground, 0.15))
    , scrimBottom(withAlpha(pageBackground, 0.30))
    , glow(withAlpha(brandCyan, 0.12))
{
}

Theme *buildTheme()
{
    static Theme *theme = new Theme;
    return theme;
}

} // namespace zorvik
