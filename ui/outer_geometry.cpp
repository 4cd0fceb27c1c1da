/*
 * Measures a window's frame and screen, and fits an outer rectangle into the space available.
 */
#include "ui/outer_geometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

QSize frameExtra(const QWidget& window)
{
    return window.frameGeometry().size() - window.geometry().size();
}

QRect availableArea(const QWidget& window)
{
    const QScreen* screen = window.screen();
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

QRect keptInside(const QRect& outer, const QRect& area)
{
    if (area.isEmpty())
        return outer;
    QRect kept(outer.topLeft(), QSize(std::min(outer.width(), area.width()),
                                      std::min(outer.height(), area.height())));
    // QRect::right() is left + width - 1, hence the + 1: an area from 0 to 1919 and a width of 800
    // let left reach 1120. Cutting the size first keeps clamp's upper bound from falling below its
    // lower.
    kept.moveLeft(std::clamp(kept.left(), area.left(), area.right() - kept.width() + 1));
    kept.moveTop(std::clamp(kept.top(), area.top(), area.bottom() - kept.height() + 1));
    return kept;
}
