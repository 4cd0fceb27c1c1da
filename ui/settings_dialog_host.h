#pragma once

#include "settings/settings_target.h"

#include <QString>
#include <cstdint>

class DialogServices;

// The live settings that the settings dialog reads when it opens and writes
// when it applies: the main window's flags, timer and list appearance.
class SettingsDialogHost : public SettingsTarget
{
public:
    virtual int saveSettings() const = 0;
    virtual int highlightMarked() const = 0;
    virtual int reopenLast() const = 0;
    virtual std::int32_t backColor() const = 0;
    virtual std::int32_t foreColor() const = 0;
    virtual QString fontName() const = 0;
    virtual double fontSize() const = 0;
    virtual double columnWidth(int column) const = 0; // column 1 … 11
    virtual DialogServices& dialogServices() = 0;
};
