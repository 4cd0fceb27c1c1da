#include "ui/windows_colour.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

constexpr std::uint32_t systemBit = 0x80000000u;
constexpr int lastSystemColour = 30;

// The palette colour that stands for each system colour index.
QPalette::ColorRole roleOf(int index)
{
    switch (index) {
    case 5: // window background
        return QPalette::Base;
    case 6:  // window frame
    case 21: // 3D dark shadow
        return QPalette::Shadow;
    case 7: // menu text
    case 8: // window text
        return QPalette::Text;
    case 9:  // caption text
    case 18: // button text
        return QPalette::ButtonText;
    case 13:
        return QPalette::Highlight;
    case 14:
        return QPalette::HighlightedText;
    case 15: // button face
        return QPalette::Button;
    case 16: // button shadow
        return QPalette::Dark;
    case 17: // gray text
        return QPalette::PlaceholderText;
    case 20: // 3D highlight
    case 22: // 3D light
        return QPalette::Light;
    case 23:
        return QPalette::ToolTipText;
    case 24:
        return QPalette::ToolTipBase;
    default:
        return QPalette::Window;
    }
}

} // namespace

bool isWindowsColour(std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    if (bits & systemBit)
        return (bits & ~systemBit) <= std::uint32_t(lastSystemColour);
    return bits <= 0x00FFFFFFu;
}

QColor windowsColourToQColor(std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    if (bits & systemBit)
        return QGuiApplication::palette().color(roleOf(int(bits & 0xFF)));
    return QColor(int(bits & 0xFF), int(bits >> 8 & 0xFF), int(bits >> 16 & 0xFF));
}

std::int32_t qColorToWindowsColour(const QColor& colour)
{
    const QColor rgb = colour.toRgb();
    return std::int32_t(std::uint32_t(rgb.red()) | std::uint32_t(rgb.green()) << 8 |
                        std::uint32_t(rgb.blue()) << 16);
}
