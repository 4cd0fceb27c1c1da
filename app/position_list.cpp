#include "app/position_list.h"

#include <QStringList>

namespace {

std::optional<std::size_t> position(const QString& text)
{
    bool ok = false;
    const qulonglong value = text.trimmed().toULongLong(&ok);
    if (!ok || value == 0 || text.trimmed().startsWith(u'+'))
        return std::nullopt;
    return static_cast<std::size_t>(value);
}

} // namespace

std::optional<std::vector<PositionRange>> parsePositionList(const QString& text)
{
    std::vector<PositionRange> positions;
    if (text.trimmed().isEmpty())
        return positions;
    for (const QString& item : text.split(u',')) {
        const qsizetype dash = item.indexOf(u'-');
        if (dash < 0) {
            const auto single = position(item);
            if (!single)
                return std::nullopt;
            positions.push_back({*single, *single});
            continue;
        }
        const auto first = position(item.left(dash));
        const auto last = position(item.mid(dash + 1));
        if (!first || !last || *first > *last)
            return std::nullopt;
        positions.push_back({*first, *last});
    }
    return positions;
}
