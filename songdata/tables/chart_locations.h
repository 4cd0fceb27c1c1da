#pragma once

#include <QString>
#include <optional>
#include <vector>

// Where to read the chart files a library names. A library copied from
// another machine names its charts as that machine saw them
// ("D:\BMS\song\a.bms"); a remapping PREFIX=DIR reads a location that
// begins with PREFIX (case-insensitive, \ and / alike) under DIR instead.
class ChartLocations
{
public:
    struct Remapping
    {
        QString prefix;
        QString folder;
    };

    // "PREFIX=DIR"; none when there is no = or either side is empty.
    static std::optional<Remapping> parseRemapping(const QString& text);
    void add(Remapping remapping);
    bool isEmpty() const { return m_remappings.empty(); }
    const std::vector<Remapping>& remappings() const { return m_remappings; }

    // The path to read for a location: under the folder of the first
    // remapping whose prefix it begins with, as it is otherwise.
    QString chartPath(const QString& location) const;

private:
    std::vector<Remapping> m_remappings;
};
