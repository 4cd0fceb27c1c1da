#pragma once

#include <QRect>
#include <QSize>

class QWidget;

// A top-level window's size and place are given for its outer edge, frame
// included. The window system reports the frame only some time after the
// window is first shown, so a window that sizes or centres itself by its
// outer edge does it again once the frame it used has changed.

// What the frame adds to the client area; empty while it is not known.
QSize frameExtra(const QWidget& window);

// The part of the window's screen that windows may cover (no task bar).
QRect availableArea(const QWidget& window);

// outer, made no larger than area and moved the least so that it lies
// inside it.
QRect keptInside(const QRect& outer, const QRect& area);
