#include "zorvik_platform/platform.h"

namespace zorvik::platform {

Rect scaleToDpi(int x, int y, int width, int height, unsigned dpi)
{
    const double scale = static_cast<double>(dpi) / 96.0;
    // static_cast truncates toward zero, as the window placement requires.
    return Rect{static_cast<int>(x * scale), static_cast<int>(y * scale), static_cast<int>(width * scale),
                static_cast<int>(height * scale)};
}

} // namespace zorvik::platform
