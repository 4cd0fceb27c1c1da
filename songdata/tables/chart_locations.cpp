/*
 * Parses PREFIX=DIR remappings, keeps them in the order they are added, and rewrites a stored
 * location with the first whose prefix fits, so an earlier short prefix wins over a later, longer
 * one.
 */
#include "songdata/tables/chart_locations.h"

namespace {

QString slashes(QString text)
{
    return text.replace(u'\\', u'/');
}

// The prefix without its last separator, so that "D:\BMS\" and "D:\BMS"
// both remap "D:\BMS\a.bms", and never "D:\BMSX\a.bms".
QString bareFolder(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

} // namespace

std::optional<ChartLocations::Remapping> ChartLocations::parseRemapping(const QString& text)
{
    const qsizetype split = text.indexOf(u'=');
    // The split is at the first =, so a folder may hold one and a prefix cannot.
    if (split <= 0 || split == text.size() - 1)
        return std::nullopt;
    return Remapping{text.left(split), text.mid(split + 1)};
}

void ChartLocations::add(Remapping remapping)
{
    m_remappings.push_back(std::move(remapping));
}

QString ChartLocations::chartPath(const QString& location) const
{
    const QString path = slashes(location.trimmed());
    for (const Remapping& remapping : m_remappings) {
        const QString prefix = bareFolder(slashes(remapping.prefix));
        if (!path.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const QString rest = path.mid(prefix.size());
        // A prefix still ending in / here is the bare root "/", whose rest ("home/a.bms") rightly
        // starts without a separator.
        if (!rest.isEmpty() && !rest.startsWith(u'/') && !prefix.endsWith(u'/'))
            continue;
        QString folder = bareFolder(slashes(remapping.folder));
        return rest.startsWith(u'/') || rest.isEmpty() ? folder + rest : folder + u'/' + rest;
    }
    return location.trimmed();
}
