#pragma once

#include <QWidget>
#include <cmath>

// Twips are 1/1440 inch: 15 to the pixel at 96 dots per inch.
inline double twipsPerPixel(const QWidget& widget)
{
    return 1440.0 / widget.logicalDpiX();
}

inline int twipsToPixels(double twips, const QWidget& widget)
{
    return int(std::lround(twips / twipsPerPixel(widget)));
}

inline double pixelsToTwips(int pixels, const QWidget& widget)
{
    return pixels * twipsPerPixel(widget);
}
