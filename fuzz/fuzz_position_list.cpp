// Any text as a --mark position list: given as the argument itself, read
// from a file with "@FILE", and handed to the reader in pieces. The
// positions taken are checked against a model of the rule: positions are
// whole decimal numbers from 1, or two of them joined by "-", first not after
// last; in the argument commas separate them (blanks around a number are
// allowed), in a file commas and ASCII blanks and line breaks do. Anything
// else (a NUL included) makes the whole list bad. Lists are compared as the
// sets of positions they mark; a file read in pieces of any length gives the
// ranges of the whole, in order; the rows marked among a number of rows are
// the positions within them, and the first range past them is named.
#include "app/marked_positions.h"
#include "app/position_list.h"
#include "app/position_source.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

using Ranges = std::vector<PositionRange>;

// Sorted, with overlapping and adjacent ranges joined.
Ranges merged(Ranges ranges)
{
    std::sort(ranges.begin(), ranges.end(),
              [](const PositionRange& a, const PositionRange& b) { return a.first < b.first; });
    Ranges out;
    for (const PositionRange& r : ranges) {
        if (!out.empty() && (out.back().last == SIZE_MAX || r.first <= out.back().last + 1))
            out.back().last = std::max(out.back().last, r.last);
        else
            out.push_back(r);
    }
    return out;
}

bool same(const Ranges& a, const Ranges& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](auto& x, auto& y) {
               return x.first == y.first && x.last == y.last;
           });
}

// A whole decimal number from 1 that fits in 64 bits, ASCII digits only.
std::optional<std::size_t> number(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const unsigned digit = c.unicode() - u'0';
        if (value > (UINT64_MAX - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    if (value == 0)
        return std::nullopt;
    return std::size_t(value);
}

QStringView trimmed(QStringView text)
{
    while (!text.isEmpty() && text.front().isSpace())
        text = text.mid(1);
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

// One position or range; blanks (Unicode's) may stand around its numbers.
std::optional<PositionRange> item(QStringView text)
{
    const auto clean = [](QStringView t) { return trimmed(t); };
    const qsizetype dash = text.indexOf(u'-');
    if (dash < 0) {
        const auto single = number(clean(text));
        if (!single)
            return std::nullopt;
        return PositionRange{*single, *single};
    }
    const auto first = number(clean(text.left(dash)));
    const auto last = number(clean(text.mid(dash + 1)));
    if (!first || !last || *first > *last)
        return std::nullopt;
    return PositionRange{*first, *last};
}

std::optional<Ranges> argumentModel(const QString& text)
{
    Ranges ranges;
    if (trimmed(text).isEmpty())
        return ranges;
    for (const QStringView part : QStringView(text).split(u',')) {
        const auto range = item(part);
        if (!range)
            return std::nullopt;
        ranges.push_back(*range);
    }
    return merged(ranges);
}

bool isFileSeparator(char c)
{
    // Commas and ASCII white space.
    switch (static_cast<unsigned char>(c)) {
    case ',':
    case ' ':
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
        return true;
    default:
        return false;
    }
}

// In a file, blanks and line breaks separate positions as commas do: the
// list is the argument of its pieces joined by commas.
std::optional<Ranges> fileModel(const QByteArray& bytes)
{
    QStringList pieces;
    qsizetype i = 0;
    while (i < bytes.size()) {
        while (i < bytes.size() && isFileSeparator(bytes[i]))
            ++i;
        qsizetype end = i;
        while (end < bytes.size() && !isFileSeparator(bytes[end]))
            ++end;
        if (end > i)
            pieces.push_back(QString::fromLatin1(bytes.mid(i, end - i)));
        i = end;
    }
    return argumentModel(pieces.join(u','));
}

void check(const std::optional<Ranges>& parsed, const std::optional<Ranges>& model)
{
    if (parsed.has_value() != model.has_value())
        std::abort();
    if (!parsed)
        return;
    for (const PositionRange& r : *parsed) {
        if (r.first == 0 || r.first > r.last)
            std::abort();
    }
    if (!same(merged(*parsed), *model))
        std::abort();
}

// The rows a list marks among rows rows: its positions within them, and the
// first range that reaches past them, none of which is marked.
void checkMarked(const Ranges& parsed, std::size_t rows)
{
    MarkedPositions marked(rows);
    Ranges within;
    std::optional<PositionRange> outside;
    for (const PositionRange& r : parsed) {
        marked.add(r);
        if (r.last <= rows)
            within.push_back(r);
        else if (!outside)
            outside = r;
    }
    const auto& got = marked.outOfRange();
    if (got.has_value() != outside.has_value() ||
        (got && (got->first != outside->first || got->last != outside->last)))
        std::abort();
    if (!same(marked.ranges(), merged(within)))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // A NUL is no digit, blank or separator: the models refuse it as the
    // reader must.
    const QString argument = QString::fromUtf8(bytes);
    const auto parsed = parsePositionList(argument);
    check(parsed, argumentModel(argument));

    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("positions.txt"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size())
            std::abort();
    }
    PositionSource source(QLatin1Char('@') + path);
    QString error;
    if (!source.open(error))
        std::abort(); // a small ordinary file is always read
    Ranges read;
    const PositionSource::Outcome outcome =
        source.read([&](PositionRange r) { read.push_back(r); }, error);
    if (outcome == PositionSource::Outcome::CannotRead)
        std::abort();
    const auto file =
        outcome == PositionSource::Outcome::Read ? std::optional<Ranges>(read) : std::nullopt;
    check(file, fileModel(bytes));

    // The same bytes handed over in pieces of any length read as the whole.
    const qsizetype piece = 1 + (size > 0 ? data[0] % 7 : 0);
    Ranges pieces;
    PositionListReader reader(PositionListReader::Separators::CommasAndBlanks,
                              [&](PositionRange r) { pieces.push_back(r); });
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        reader.read(QByteArrayView(bytes.constData() + at, std::min(piece, bytes.size() - at)));
    if (reader.finish() != file.has_value() || (file && !same(pieces, *file)))
        std::abort();

    if (parsed)
        checkMarked(*parsed, 3 * size + 5);
    return 0;
}
