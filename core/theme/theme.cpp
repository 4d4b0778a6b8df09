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
    , tileFill(withAlpha(Qt::white, 0.08))
    , tileBorder(withAlpha(Qt::white, 0.15))
    , cardDivider(withAlpha(Qt::white, 0.10))
{
    // The subscription card runs from its top-right corner to the
    // bottom-left one; gradients here are given from the bottom-left.
    goodCard = {QColor(0x0B, 0x6E, 0x8A), QColor(0x0E, 0x2A, 0x63), QColor(0x12, 0x3A, 0x8C)};
    badCard = {QColor(0x22, 0x10, 0x22), QColor(0x3A, 0x14, 0x26)};
}

Theme *buildTheme()
{
    static Theme *theme = new Theme;
    return theme;
}

} // namespace zorvik
