// Any text for the leading-number parse and the sort comparison.
#include "songdata/compare/cell_compare.h"
#include "songdata/compare/parse_leading_number.h"
#include "songdata/compare/sort_key.h"

#include <QString>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)parseLeadingNumber(text);

    // Split in two: the keys the sort uses must agree with the full
    // comparison whenever they decide, and never decide identical cells.
    const qsizetype half = text.size() / 2;
    const QStringView a = QStringView(text).left(half);
    const QStringView b = QStringView(text).mid(half);
    const int full = compareCells(a, b);
    const int byKey = compareSortKeys(sortKey(a), sortKey(b));
    const bool decided = byKey != 0;
    if (decided && (full > 0) - (full < 0) != (byKey > 0) - (byKey < 0))
        std::abort();
    if ((full == 0) != (a == b))
        std::abort();
    if ((compareCells(b, a) > 0) - (compareCells(b, a) < 0) != -((full > 0) - (full < 0)))
        std::abort();
    return 0;
}
