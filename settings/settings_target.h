#pragma once

#include <QString>
#include <cstdint>

// What the settings file is applied to: the main window. Each call may
// refuse its value by returning false, which stops the reading there.
class SettingsTarget
{
public:
    virtual ~SettingsTarget() = default;

    virtual bool setSaveSettings(int state) = 0;    // 0, 1 or 2
    virtual bool setHighlightMarked(int state) = 0; // 0, 1 or 2
    virtual bool setTimerEnabled(bool enabled) = 0;
    virtual bool setReopenLast(int state) = 0; // 0, 1 or 2
    virtual bool setBackColor(std::int32_t colour) = 0;
    virtual bool setForeColor(std::int32_t colour) = 0;
    virtual bool setFontName(const QString& name) = 0;
    virtual bool setFontSize(double points) = 0;
    virtual bool setColumnWidth(int column, double pixels) = 0; // column 1 … 10
    virtual bool setCurrentFile(const QString& path) = 0;
};
