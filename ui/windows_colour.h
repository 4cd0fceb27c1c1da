#pragma once

#include <QColor>
#include <cstdint>
#include <optional>

// Colour values as the settings file stores them: 0x00BBGGRR, or a system
// colour (the top bit set, its index in the low byte).
bool isWindowsColour(std::int32_t value);
QColor windowsColourToQColor(std::int32_t value);
std::int32_t qColorToWindowsColour(const QColor& colour);
