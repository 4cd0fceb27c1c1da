#include "songdata/list/song_sort.h"

#include "songdata/compare/cell_compare.h"
#include "songdata/compare/sort_key.h"
#include "songdata/list/presorted_order.h"
#include "songdata/list/uninitialized_allocator.h"
#include "songdata/parallel/bucket_scatter.h"
#include "songdata/parallel/parallel_for.h"
#include "songdata/parallel/prefetch.h"
#include "songdata/text/case_fold.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

namespace {

// One row's place in the sort, held by value so that sorting compares
// adjacent memory and only rows whose keys are equal look further: 24
// bytes, the key and the row with what telling ties apart needs. A number
// cell's key holds its value and, below it, its first four units, so that
// numbers of one value sort by their exact text and only identical short
// number cells tie. Left unset when made, like the vectors of them: every
// field is set by the part that fills it.
struct SortItem
{
    std::uint64_t high;
    std::uint64_t low;
    std::uint32_t row : 30;  // in display order, which ties keep
    std::uint32_t exact : 1; // the key holds the whole cell: a number's text, a folded text
    std::uint32_t isText : 1;
    std::uint32_t group : 30; // the first stored row of identical bytes, or the row's
    // Its folded units past the key are its bytes in the list, below 0x80,
    // folded as they are read: nothing is kept of it.
    std::uint32_t inList : 1;
    std::uint32_t : 1;
};
static_assert(sizeof(SortItem) == 24);

using SortItems = UnsetVector<SortItem>;

// Up to four units packed first to last, so that comparing the numbers
// compares the texts unit by unit, the shorter first; none may be NUL.
bool packUnits(const char16_t* units, int length, std::uint64_t& packed)
{
    if (length > 4)
        return false;
    packed = 0;
    for (int i = 0; i < length; ++i) {
        if (units[i] == 0)
            return false;
        packed |= std::uint64_t(units[i]) << (16 * (3 - i));
    }
    return true;
}

constexpr std::size_t rowsPerPart = 16384;
// A part's number is kept in 16 bits: the arena of a folded text, the bucket
// of an item.
static_assert(maxParts - 1 <= 0xFFFF);
constexpr std::uint32_t noRow = 0xFFFFFFFF;

// How far ahead of a pass over items in sorted order their folded texts,
// which lie in the order of the stored rows, are asked for: first where a
// text is kept, then, halfway, the text.
constexpr std::size_t textsAhead = 16;

// The items are made in storage order, where rows and their text are read
// straight through; each carries its display row, which the sort orders by.
class ColumnKeys
{
public:
    ColumnKeys(const SongList& list, int column)
        : m_list(list), m_column(column), m_shown(list.displayEncoding()),
          m_parts(list.recordCount(), rowsPerPart), m_arenas(m_parts.size())
    {
        const bool grouped = cell::isText(column) && mayRepeat();
        // The grouping works in the items' room before they are written, and
        // where their texts lie is taken once it has given back the rest of
        // its own, so that the two never add up.
        m_items = SortItems(list.recordCount());
        const UnsetVector<std::uint32_t> groups =
            grouped ? groupIdenticalBytes(m_items) : UnsetVector<std::uint32_t>();
        // Only a text keeps folded units past its key: a column of numbers
        // takes no room for them, which the rest of its sort can use.
        if (cell::isText(column))
            m_folded = UnsetVector<Folded>(list.recordCount());
        parallelFor(m_parts, [&](std::size_t part, std::size_t begin, std::size_t end) {
            // The part's own vector until it is full: parts growing
            // neighbouring vectors would share their cache lines.
            Arena arena;
            char16_t units[SongList::maxCellLength];
            for (std::size_t i = begin; i < end; ++i) {
                if (!grouped || groups[i] == i)
                    m_items[i] = itemFor(part, std::uint32_t(i), units, arena);
                else
                    m_items[i] = repeatOf(groups[i]);
            }
            m_arenas[part] = std::move(arena);
        });
        // The charts of one song share a title: their keys are the first
        // chart's, decoded once.
        if (grouped)
            parallelFor(m_items.size(), rowsPerPart, [this](std::size_t begin, std::size_t end) {
                for (std::size_t i = begin; i < end; ++i) {
                    // A repeated text's first row is anywhere.
                    if (i + 16 < end)
                        prefetchMemory(&m_items[m_items[i + 16].group]);
                    const std::uint32_t group = m_items[i].group;
                    if (group != i) {
                        m_items[i] = m_items[group];
                        m_items[i].row = std::uint32_t(m_list.displayRow(SongList::Stored{i}));
                    }
                }
            });
    }

    SortItems& items() { return m_items; }

    // Gives back where the folded texts lie once the order is settled, so
    // that the order read from the items does not add to what the sort
    // holds at its peak.
    void releaseTexts()
    {
        UnsetVector<Folded>().swap(m_folded);
        std::vector<Arena>().swap(m_arenas);
    }

    // Asks for the folded texts of the items textsAhead and half that
    // after i, in a pass over items[0, n).
    void prefetchTexts(const SortItem* items, std::size_t i, std::size_t n) const
    {
        if (i + textsAhead < n)
            prefetchFolded(items[i + textsAhead]);
        if (i + textsAhead / 2 < n)
            prefetchFoldedText(items[i + textsAhead / 2]);
    }

    // Asks for where an item's folded text is kept (the list's row, for a
    // text read from the list), and then, once that is there, for the text.
    // Only a text that its key does not hold has any.
    void prefetchFolded(const SortItem& item) const
    {
        if (!item.isText || item.exact)
            return;
        if (item.inList)
            m_list.prefetchRow(SongList::Stored{item.group});
        else
            prefetchMemory(&m_folded[item.group]);
    }
    void prefetchFoldedText(const SortItem& item) const
    {
        if (!item.isText || item.exact)
            return;
        if (item.inList)
            m_list.prefetchText(SongList::Stored{item.group}, m_column);
        else
            prefetchMemory(keptUnits(m_folded[item.group]));
    }

    // The order of two rows whose keys are equal; 0 only for identical
    // cells. A number whose key is exact holds all of its text in it, so
    // two of them are identical. The first shared folded units of the two
    // are known to be the same.
    int compareTied(const SortItem& x, const SortItem& y, int shared = 0) const
    {
        if (x.group == y.group)
            return 0;
        if (!x.isText) {
            if (x.exact && y.exact)
                return 0;
            return compareCellsOf(x.row, y.row);
        }
        if (!x.exact || !y.exact) {
            if (const int c = compareFolded(x, y, shared); c != 0)
                return c;
        }
        return compareExactCells(x.group, y.group);
    }

    // A text row's folded text, read where it lies: its first units from
    // its key, which holds them whenever a text is read (a run sorted again
    // by later units has its own key restored first), the rest from its
    // arena, and its trailing spaces.
    class FoldedText
    {
    public:
        int length() const { return m_length; } // without trailing spaces
        int withSpaces() const { return m_length + m_trailing; }
        // How far from from on, below limit (at most withSpaces()), the
        // units are those of other: in a narrow text's arena byte by byte.
        int sameAs(const char16_t* other, int from, int limit) const
        {
            int i = from;
            if (m_narrow && !m_inList && i >= sortKeyUnits) {
                const int kept = std::min(limit, m_length);
                while (i < kept && m_rest[i - sortKeyUnits] == other[i])
                    ++i;
                if (i < kept)
                    return i;
            }
            while (i < limit && (*this)[i] == other[i])
                ++i;
            return i;
        }
        // Units [from, from + 8) into units, when all of them lie past the
        // key and before the trailing spaces; false, writing nothing, else.
        bool eightKept(int from, char16_t* units) const
        {
            if (from < sortKeyUnits || from + sortKeyUnits > m_length)
                return false;
            const unsigned char* at = m_rest + (from - sortKeyUnits) * (m_narrow ? 1 : 2);
            if (m_inList)
                std::transform(at, at + sortKeyUnits, units, foldedAscii);
            else if (m_narrow)
                std::copy(at, at + sortKeyUnits, units);
            else
                std::memcpy(units, at, sortKeyUnits * sizeof(char16_t));
            return true;
        }
        // Unit i, below withSpaces().
        char16_t operator[](int i) const
        {
            if (i >= m_length)
                return u' ';
            if (i < sortKeyUnits)
                return char16_t((i < 4 ? m_high : m_low) >> (16 * (3 - i % 4)));
            const int at = i - sortKeyUnits;
            if (m_inList)
                return foldedAscii(m_rest[at]);
            if (m_narrow)
                return m_rest[at];
            char16_t unit;
            std::memcpy(&unit, m_rest + 2 * at, sizeof unit);
            return unit;
        }

    private:
        friend class ColumnKeys;
        std::uint64_t m_high = 0;
        std::uint64_t m_low = 0;
        const unsigned char* m_rest = nullptr;
        bool m_inList = false; // m_rest is the list's bytes, not yet folded
        bool m_narrow = true;
        int m_length = 0;
        int m_trailing = 0;
    };

    FoldedText foldedText(const SortItem& item) const
    {
        FoldedText text;
        text.m_high = item.high;
        text.m_low = item.low;
        if (item.exact) { // all of it in the key, up to its first 0
            const auto unitAt = [&](int i) {
                return (i < 4 ? item.high : item.low) >> (16 * (3 - i % 4)) & 0xFFFF;
            };
            while (text.m_length < sortKeyUnits && unitAt(text.m_length) != 0)
                ++text.m_length;
            return text;
        }
        if (item.inList) {
            const SongList::EncodedText inList =
                m_list.encodedText(SongList::Stored{item.group}, m_column);
            text.m_length = inList.length;
            text.m_trailing = inList.trailingSpaces;
            text.m_inList = true;
            // Read only past the key, where the text goes on.
            text.m_rest = reinterpret_cast<const unsigned char*>(inList.bytes) + sortKeyUnits;
            return text;
        }
        const Folded& f = m_folded[item.group];
        text.m_length = f.length;
        text.m_trailing = f.trailing;
        text.m_narrow = f.narrow;
        text.m_rest = keptUnits(f);
        return text;
    }

    // The key of a text row's folded units from offset on (its trailing
    // spaces among them), eight of them, read as 0 past the end. Rows whose
    // units before offset are the same compare by these as by their texts,
    // or tie.
    void deeperKey(const SortItem& item, int offset, std::uint64_t& high, std::uint64_t& low) const
    {
        const FoldedText text = foldedText(item);
        char16_t units[sortKeyUnits];
        // Mostly a run's units lie in the arena, all eight of them: copied
        // at once instead of each asked of the text.
        if (!text.eightKept(offset, units)) {
            const int end = text.withSpaces();
            for (int i = 0; i < sortKeyUnits; ++i)
                units[i] = offset + i < end ? text[offset + i] : 0;
        }
        const auto packed = [&units](int from) {
            return std::uint64_t(units[from]) << 48 | std::uint64_t(units[from + 1]) << 32 |
                   std::uint64_t(units[from + 2]) << 16 | std::uint64_t(units[from + 3]);
        };
        high = packed(0);
        low = packed(4);
    }

    // Rows of one run of equal keys that certainly hold identical cells;
    // cells of different bytes may still be identical, which compareTied
    // tells.
    static bool identical(const SortItem& x, const SortItem& y)
    {
        return x.group == y.group || (!x.isText && x.exact && y.exact);
    }

    // Equal for identical() rows of one run.
    static std::uint64_t hashOf(const SortItem& item)
    {
        return !item.isText && item.exact ? 0x9E3779B97F4A7C15ULL
                                          : ~std::uint64_t(item.group) * 0xC2B2AE3D27D4EB4FULL;
    }

private:
    // Where the folded units of a text past its key are kept: its first
    // eight are its key's, and past them a unit each byte when none is
    // above 0xFF, else two bytes each. A text whose units are its bytes,
    // each below 0x80 (a location, as a rule), keeps nothing, not even
    // this: its item says so, and its units past the key are its bytes in
    // the list, folded when read.
    struct Folded
    {
        std::uint32_t start;        // in bytes, in its arena
        std::uint32_t place : 10;   // its arena (a part)
        std::uint32_t narrow : 1;   // a byte a unit
        std::uint32_t length : 7;   // without trailing spaces
        std::uint32_t trailing : 7; // spaces after them
    };
    static_assert(sizeof(Folded) == 8);
    static_assert(maxParts <= (1 << 10) && SongList::maxCellLength < (1 << 7));

    // The first of a text's kept units past its key.
    const unsigned char* keptUnits(const Folded& f) const
    {
        return m_arenas[f.place].data() + f.start;
    }
    using Arena = std::vector<unsigned char>;

    // The item of a row whose bytes repeat those of group, until it is
    // copied from that row's: written whole, since setting only its group
    // would read the fresh page first, and then fault on it a second time.
    static SortItem repeatOf(std::uint32_t group)
    {
        SortItem item{};
        item.group = group;
        return item;
    }

    SortItem itemFor(std::size_t part, std::uint32_t stored, char16_t* units, Arena& arena)
    {
        char16_t folded[SongList::maxCellLength];
        SortKey key;
        int length = 0;
        int written = 0; // of folded's units; the rest are spaces
        const bool fromBytes = keyedFromBytes(stored, folded, written, length, key);
        if (!fromBytes) {
            length = m_list.cellUnits(SongList::Stored{stored}, m_column, units);
            key = sortKey(QStringView(units, length), folded);
            written = length;
        }
        SortItem item;
        item.row = std::uint32_t(m_list.displayRow(SongList::Stored{stored}));
        item.group = stored;
        item.high = key.high;
        item.low = key.low;
        item.isText = key.isText;
        item.exact = key.exact;
        item.inList = false;
        if (!key.isText && key.exact) {
            // Numbers of one value in the order of their exact texts, as far
            // as the first four units tell; a key of a longer text ties with
            // those that share them, and the cells tell.
            std::uint64_t packed = 0;
            item.exact = packUnits(units, std::min(length, 4), packed) && length <= 4;
            item.low = packed;
        }
        if (key.isText && !key.exact) {
            item.inList = foldsAsAscii(stored, folded, length, fromBytes);
            if (!item.inList)
                keepFolded(part, stored, folded, written, length, arena);
        }
        return item;
    }

    // A text shown as code page 932 is folded straight from its bytes, one
    // look-up a character, instead of decoded and then folded unit by unit.
    bool keyedFromBytes(std::uint32_t stored, char16_t* folded, int& written, int& length,
                        SortKey& key) const
    {
        if (!cell::isText(m_column) || !m_list.textShownAsCp932(SongList::Stored{stored}, m_shown))
            return false;
        const SongList::EncodedText text = m_list.encodedText(SongList::Stored{stored}, m_column);
        return textSortKeyOfCp932(text.bytes, text.length, text.trailingSpaces, folded, written,
                                  length, key);
    }

    // Whether the text's folded units are its bytes, each below 0x80, as
    // foldedAscii folds them, then the spaces after them: the list holds
    // them already, and its item says so instead of where they are kept.
    // Every chart's location is such a text as a rule: copies of them were
    // a third of a 場所 sort's memory, and noting where each lies another
    // quarter. Bytes folded as code page 932 (fromBytes) fold so whenever
    // they are all below 0x80, which is checked eight at a time; units
    // decoded otherwise are compared one by one.
    bool foldsAsAscii(std::uint32_t stored, const char16_t* folded, int length,
                      bool fromBytes) const
    {
        const SongList::EncodedText text = m_list.encodedText(SongList::Stored{stored}, m_column);
        if (text.length + text.trailingSpaces != length ||
            (text.length > 0 && text.bytes[text.length - 1] == ' '))
            return false;
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.bytes);
        return fromBytes ? allBelow0x80(bytes, text.length)
                         : std::equal(folded, folded + text.length, bytes,
                                      [](char16_t unit, unsigned char byte) {
                                          return byte < 0x80 && unit == foldedAscii(byte);
                                      }) &&
                               std::all_of(folded + text.length, folded + length,
                                           [](char16_t unit) { return unit == u' '; });
    }

    // units holds the first written of the text's length units, the rest
    // are spaces.
    void keepFolded(std::size_t part, std::uint32_t stored, const char16_t* units, int written,
                    int length, Arena& arena)
    {
        int trimmed = written;
        while (trimmed > 0 && units[trimmed - 1] == u' ')
            --trimmed;
        const char16_t* const rest = units + sortKeyUnits;
        const auto kept = std::size_t(std::max(0, trimmed - sortKeyUnits));
        const std::size_t at = arena.size();
        // Each unit as its low byte, in one pass that also tells whether
        // any unit is above 0xFF; then two bytes a unit instead.
        arena.resize(at + kept);
        unsigned char* const bytes = arena.data() + at;
        unsigned above = 0;
        for (std::size_t k = 0; k < kept; ++k) {
            bytes[k] = static_cast<unsigned char>(rest[k]);
            above |= rest[k] >> 8;
        }
        const bool narrow = above == 0;
        if (!narrow) {
            arena.resize(at + 2 * kept);
            std::memcpy(arena.data() + at, rest, 2 * kept);
        }
        Folded& f = m_folded[stored];
        f.start = std::uint32_t(at);
        f.place = std::uint32_t(part);
        f.narrow = narrow;
        f.length = std::uint32_t(trimmed);
        f.trailing = std::uint32_t(length - trimmed);
    }

    // Every chart has a file of its own, so no two locations share their
    // bytes but in a broken database, and grouping them would hash and look
    // up every row for nothing (a tenth of a 場所 click). Rows spread evenly
    // through the list tell: none of them repeats another's bytes. Either
    // way the order is the same: rows of identical bytes that are not
    // grouped are told apart by their cells when their keys tie, which is
    // slow only where many of them are alike, and the sample sees those.
    bool mayRepeat() const
    {
        constexpr std::size_t sampled = 4096;
        const std::size_t n = m_list.recordCount();
        if (m_column != cell::Location || n < 2 * sampled)
            return true;
        std::vector<std::uint64_t> hashes(sampled);
        for (std::size_t k = 0; k < sampled; ++k)
            hashes[k] = hashOf(m_list.encodedText(SongList::Stored{k * n / sampled}, m_column));
        std::sort(hashes.begin(), hashes.end());
        return std::adjacent_find(hashes.begin(), hashes.end()) != hashes.end();
    }

    // Eight bytes at a time: a byte at a time was a fifth of a header click.
    // Only which rows share a hash matters, never the hash itself.
    static std::uint64_t hashOf(const SongList::EncodedText& text)
    {
        constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15ULL;
        std::uint64_t h =
            (std::uint64_t(text.length) << 8 | std::uint64_t(text.trailingSpaces)) * multiplier;
        const auto mix = [&h](std::uint64_t word) {
            h = (h ^ word) * multiplier;
            h ^= h >> 29;
        };
        int i = 0;
        for (; i + 8 <= text.length; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, text.bytes + i, 8);
            mix(word);
        }
        if (i < text.length) {
            std::uint64_t word = 0;
            std::memcpy(&word, text.bytes + i, std::size_t(text.length - i));
            mix(word);
        }
        return h ^ (h >> 32);
    }

    bool sameBytes(std::size_t a, std::size_t b) const
    {
        const SongList::EncodedText x = m_list.encodedText(SongList::Stored{a}, m_column);
        const SongList::EncodedText y = m_list.encodedText(SongList::Stored{b}, m_column);
        return x.length == y.length && x.trailingSpaces == y.trailingSpaces &&
               (x.length == 0 || std::memcmp(x.bytes, y.bytes, std::size_t(x.length)) == 0);
    }

    // The first stored row of identical bytes of every row, its group. The
    // rows are shared out by their hash, in their order, and each share
    // finds its first rows in a table of its own, so that the shares run
    // side by side. The first row is the same whatever the number of
    // shares.
    // scratch: room for the items, not yet written, which the grouping
    // uses for its own rows and tables: they are given back before the
    // items are written, and pages written for the first time cost more
    // than the grouping's look-ups (about 2.5 us each), so the two share
    // them instead of faulting in room of their own each.
    UnsetVector<std::uint32_t> groupIdenticalBytes(SortItems& scratch) const
    {
        const std::size_t n = m_list.recordCount();
        const std::size_t parts = m_parts.size();
        // A share per thread: each share's rows are then close together in
        // the list, and reading their bytes in turn goes nearly straight
        // through memory (shares of a few thousand rows, far apart, made
        // every row's bytes a miss of its own).
        const std::size_t shares = parts;
        // 32 bits of hash: the share from the high ones, a slot of its table
        // from the low ones. Half the room of 64, and a false match of 32 bits
        // costs only a comparison of the bytes.
        const auto shareOf = [&](std::uint32_t h) {
            return std::size_t((std::uint64_t(h) * shares) >> 32);
        };
        UnsetVector<std::uint32_t> hashes(n);
        const BucketScatter byHash(m_parts, shares, [&](std::size_t i) {
            hashes[i] = std::uint32_t(hashOf(m_list.encodedText(SongList::Stored{i}, m_column)));
            return shareOf(hashes[i]);
        });
        const auto shareOfRow = [&](std::size_t i) { return shareOf(hashes[i]); };
        static_assert(sizeof(SortItem) >= sizeof(std::uint32_t) + sizeof(Slot) &&
                      alignof(SortItem) >= alignof(Slot));
        auto* const room = reinterpret_cast<unsigned char*>(scratch.data());
        auto* const byShare = reinterpret_cast<std::uint32_t*>(room);
        byHash.place(shareOfRow,
                     [&](std::size_t i, std::size_t at) { byShare[at] = std::uint32_t(i); });
        const auto rowsOf = [&](std::size_t share) { return byShare + byHash.bucketStart(share); };
        const auto countOf = [&](std::size_t share) {
            return byHash.bucketStart(share + 1) - byHash.bucketStart(share);
        };
        std::vector<std::size_t> texts(shares);
        parallelFor(shares, 1, [&](std::size_t first, std::size_t last) {
            for (std::size_t share = first; share < last; ++share)
                texts[share] = expectedTexts(hashes, rowsOf(share), countOf(share));
        });
        // The shares' tables after the rows, where they fit.
        std::vector<Slot*> tables(shares, nullptr);
        auto* const slots = reinterpret_cast<Slot*>(room + (n * sizeof(std::uint32_t) + 7) / 8 * 8);
        const std::size_t fit =
            (scratch.size() * sizeof(SortItem) -
             std::size_t(slots - reinterpret_cast<Slot*>(room)) * sizeof(Slot)) /
            sizeof(Slot);
        std::size_t used = 0;
        for (std::size_t share = 0; share < shares; ++share) {
            const std::size_t size = FirstRows::slotsFor(texts[share]);
            if (used + size > fit)
                break;
            tables[share] = slots + used;
            used += size;
        }
        // Each share's groups in the share's order, written over its rows,
        // then handed to the rows in theirs: both passes go through memory
        // in order.
        parallelFor(shares, 1, [&](std::size_t first, std::size_t last) {
            for (std::size_t share = first; share < last; ++share)
                groupShare(hashes, rowsOf(share), countOf(share), texts[share], tables[share]);
        });
        // Each row's hash is read before its group is written over it.
        byHash.place(shareOfRow, [&](std::size_t i, std::size_t at) { hashes[i] = byShare[at]; });
        return hashes;
    }

    struct Slot
    {
        std::uint32_t hash;
        std::uint32_t row;
    };

    // A share's table of the first row of each text, at most half full. It
    // grows with the texts found, not with the rows: the charts of one song
    // share a title, and a table of twice every row (16 to 32 bytes a row)
    // was the largest part of a title sort's memory.
    class FirstRows
    {
    public:
        // Room for about as many texts as expected, at most half full: a
        // table made too small and grown once wrote, and faulted in, the
        // room of both; one made for every row of a share where a few
        // hundred texts come back (the charts of one song) wrote megabytes
        // it never used. Fresh memory costs more than the look-ups in it.
        // room, when given, holds slotsFor(texts) slots: the table lies
        // there until it grows, else in a vector of its own.
        FirstRows(std::size_t texts, Slot* room) : m_size(slotsFor(texts))
        {
            if (room == nullptr) {
                m_own.resize(m_size);
                room = m_own.data();
            }
            m_slots = room;
            std::fill(m_slots, m_slots + m_size, Slot{0, noRow});
        }

        static std::size_t slotsFor(std::size_t texts)
        {
            std::size_t size = 1024;
            while (size < 2 * texts)
                size *= 2;
            return size;
        }

        std::size_t mask() const { return m_size - 1; }
        const Slot& at(std::size_t i) const { return m_slots[i]; }

        // The first row of row's bytes, row itself when they are new;
        // same(first, row) tells whether a row of the same hash holds them.
        template <typename Same>
        std::uint32_t firstOf(std::uint32_t hash, std::uint32_t row, const Same& same)
        {
            std::size_t i = hash & mask();
            while (m_slots[i].row != noRow && !(m_slots[i].hash == hash && same(m_slots[i].row)))
                i = (i + 1) & mask();
            if (m_slots[i].row != noRow)
                return m_slots[i].row;
            m_slots[i] = {hash, row};
            if (2 * ++m_count > m_size)
                grow();
            return row;
        }

    private:
        void grow()
        {
            std::vector<Slot> grown(2 * m_size, Slot{0, noRow});
            const std::size_t mask = grown.size() - 1;
            for (std::size_t k = 0; k < m_size; ++k) {
                const Slot& slot = m_slots[k];
                if (slot.row == noRow)
                    continue;
                std::size_t i = slot.hash & mask;
                while (grown[i].row != noRow)
                    i = (i + 1) & mask;
                grown[i] = slot;
            }
            m_own.swap(grown);
            m_slots = m_own.data();
            m_size = m_own.size();
        }

        Slot* m_slots = nullptr;
        std::size_t m_size;
        std::vector<Slot> m_own;
        std::size_t m_count = 0;
    };

    // About how many different texts a share's rows hold, told from the
    // hashes of rows spread through it: a hash seen once among them stands
    // for a text of its own in as many rows as it stands for, as a rule (an
    // invented title, a chart's location), and each hash seen more often for
    // a text of many rows (the charts of one song). Never more than the rows.
    template <typename Hashes>
    static std::size_t expectedTexts(const Hashes& hashes, const std::uint32_t* rows,
                                     std::size_t count)
    {
        constexpr std::size_t sampled = 4096;
        if (count <= 2 * sampled)
            return count;
        std::vector<std::uint32_t> seen(sampled);
        for (std::size_t k = 0; k < sampled; ++k)
            seen[k] = hashes[rows[k * count / sampled]];
        std::sort(seen.begin(), seen.end());
        std::size_t once = 0, often = 0;
        for (std::size_t k = 0; k < sampled;) {
            std::size_t next = k + 1;
            while (next < sampled && seen[next] == seen[k])
                ++next;
            ++(next - k == 1 ? once : often);
            k = next;
        }
        return std::min(count, count * once / sampled + often);
    }

    // rows are in their order, so the first of identical bytes comes first;
    // each is replaced by that first row, its group, once read (only rows
    // after it are asked for ahead).
    template <typename Hashes>
    void groupShare(const Hashes& hashes, std::uint32_t* rows, std::size_t count, std::size_t texts,
                    Slot* room) const
    {
        FirstRows firsts(texts, room);
        // A share's rows lie far apart, and a row of bytes seen before is
        // compared with the first of them, from anywhere: each would wait on
        // memory several times (two fifths of a title click on invented
        // titles, a third of them repeated). So what a row needs is asked for
        // in stages ahead of it: its hash and fields, then its slot and its
        // bytes, then the fields and bytes of the row its slot holds, if the
        // hash there is its own.
        const auto ahead = [&](std::size_t k) {
            if (k + 40 < count) {
                prefetchMemory(&hashes[rows[k + 40]]);
                m_list.prefetchRow(SongList::Stored{rows[k + 40]});
            }
            if (k + 24 < count) {
                const std::uint32_t row = rows[k + 24];
                prefetchMemory(&firsts.at(hashes[row] & firsts.mask()));
                m_list.prefetchText(SongList::Stored{row}, m_column);
            }
            if (k + 16 < count) {
                const std::uint32_t hash = hashes[rows[k + 16]];
                const Slot& slot = firsts.at(hash & firsts.mask());
                if (slot.row != noRow && slot.hash == hash)
                    m_list.prefetchRow(SongList::Stored{slot.row});
            }
            if (k + 6 < count) {
                const std::uint32_t hash = hashes[rows[k + 6]];
                const Slot& slot = firsts.at(hash & firsts.mask());
                if (slot.row != noRow && slot.hash == hash)
                    m_list.prefetchText(SongList::Stored{slot.row}, m_column);
            }
        };
        for (std::size_t k = 0; k < count; ++k) {
            ahead(k);
            const std::uint32_t row = rows[k];
            rows[k] = firsts.firstOf(hashes[row], row,
                                     [&](std::uint32_t first) { return sameBytes(first, row); });
        }
    }

    // A byte below 0x80 folded as foldedUnit folds it, without a branch:
    // a location's bytes are read again at every pass that settles ties.
    static char16_t foldedAscii(unsigned byte)
    {
        return char16_t(byte + 32 * unsigned(byte - 'A' < 26u));
    }

    static bool allBelow0x80(const unsigned char* bytes, int n)
    {
        std::uint64_t high = 0;
        int i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            high |= word;
        }
        for (; i < n; ++i)
            high |= bytes[i];
        return (high & 0x8080808080808080ULL) == 0;
    }

    int compareFolded(const SortItem& x, const SortItem& y, int shared) const
    {
        const FoldedText a = foldedText(x);
        const FoldedText b = foldedText(y);
        // The units both have, from past those known to be the same (rows
        // under one long folder share dozens), then the trailing spaces.
        const int both = std::min(a.length(), b.length());
        int i = std::min(shared, both);
        while (i < both && a[i] == b[i])
            ++i;
        if (i < both)
            return a[i] < b[i] ? -1 : 1;
        const int total = std::max(a.withSpaces(), b.withSpaces());
        for (; i < total; ++i) {
            const int ua = i < a.withSpaces() ? a[i] : -1;
            const int ub = i < b.withSpaces() ? b[i] : -1;
            if (ua != ub)
                return ua < ub ? -1 : 1;
        }
        return 0;
    }

    int compareCellsOf(std::uint32_t a, std::uint32_t b) const
    {
        char16_t x[SongList::maxCellLength], y[SongList::maxCellLength];
        const int xn = m_list.cellUnits(a, m_column, x);
        const int yn = m_list.cellUnits(b, m_column, y);
        return compareCells(QStringView(x, xn), QStringView(y, yn));
    }

    // Cells the collation calls equal, of two stored rows.
    int compareExactCells(std::uint32_t a, std::uint32_t b) const
    {
        char16_t x[SongList::maxCellLength], y[SongList::maxCellLength];
        const int xn = m_list.cellUnits(SongList::Stored{a}, m_column, x);
        const int yn = m_list.cellUnits(SongList::Stored{b}, m_column, y);
        return compareExactly(QStringView(x, xn), QStringView(y, yn));
    }

    const SongList& m_list;
    const int m_column;
    const DisplayEncoding m_shown;
    SortItems m_items;
    UnsetVector<Folded> m_folded; // by stored row: set for the first of each text not exact
    const Parts m_parts;          // of the rows, in every pass over them
    std::vector<Arena> m_arenas;  // one per part
};

// The strict order of the sort: the keys in the direction asked for, ties
// by row, so that the result is the same whatever the number of threads.
auto keyOrder(bool descending)
{
    return [descending](const SortItem& a, const SortItem& b) {
        const int c = descending ? compareSortKeys(b, a) : compareSortKeys(a, b);
        return c != 0 ? c < 0 : a.row < b.row;
    };
}

// An item's place read as 21 digits, most significant first: whether it is
// a text, the bytes of high and of low (reversed for a descending sort),
// then the bytes of its row, which tell equal keys apart in both
// directions.
constexpr int keyDigits = 17;
constexpr int itemDigits = keyDigits + 4;

inline std::size_t digitOf(const SortItem& item, int digit, bool descending)
{
    if (digit >= keyDigits)
        return std::size_t(item.row >> (8 * (itemDigits - 1 - digit))) & 0xFF;
    std::size_t value;
    if (digit == 0)
        value = item.isText ? 255 : 0;
    else if (digit <= 8)
        value = std::size_t(item.high >> (8 * (8 - digit))) & 0xFF;
    else
        value = std::size_t(item.low >> (8 * (16 - digit))) & 0xFF;
    return descending ? 255 - value : value;
}

// The first digit in which any item differs from the first one: a run of
// rows under one long folder shares its first dozens of bytes, which a pass
// of counting each would read for nothing.
int firstDifferingDigit(const SortItem* items, std::size_t n)
{
    std::uint64_t high = 0, low = 0;
    std::uint32_t text = 0, row = 0;
    for (std::size_t i = 1; i < n; ++i) {
        high |= items[i].high ^ items[0].high;
        low |= items[i].low ^ items[0].low;
        text |= std::uint32_t(items[i].isText ^ items[0].isText);
        row |= std::uint32_t(items[i].row ^ items[0].row);
    }
    const auto firstByte = [](std::uint64_t bits, int bytes) {
        int byte = 0;
        while ((bits >> (8 * (bytes - 1 - byte))) == 0)
            ++byte;
        return byte;
    };
    if (text != 0)
        return 0;
    if (high != 0)
        return 1 + firstByte(high, 8);
    if (low != 0)
        return 9 + firstByte(low, 8);
    if (row != 0)
        return keyDigits + firstByte(row, 4);
    return itemDigits;
}

constexpr std::size_t comparedRange = 64; // sorted by comparing, up to this

// Sorts from[0, n) by before (keys, then row) from digit on, a byte at a
// time from the most significant, with other[0, n) as room; the result
// ends in other when intoOther. Comparing 40-byte items was most of a
// header click.
template <typename Before>
void radixSort(SortItem* from, SortItem* other, std::size_t n, int digit, bool intoOther,
               bool descending, const Before& before)
{
    const auto finish = [&] {
        if (intoOther)
            std::copy(from, from + n, other);
    };
    if (n <= comparedRange) {
        std::sort(from, from + n, before);
        finish();
        return;
    }
    // One scan instead of a pass of counting for each digit the range
    // shares: the charts of one song tie in all seventeen of their key.
    digit = std::max(digit, firstDifferingDigit(from, n));
    std::size_t counts[256];
    for (;; ++digit) {
        if (digit == itemDigits) {
            finish(); // one item, or the same row twice
            return;
        }
        std::fill(std::begin(counts), std::end(counts), 0);
        for (std::size_t i = 0; i < n; ++i)
            ++counts[digitOf(from[i], digit, descending)];
        if (counts[digitOf(from[0], digit, descending)] != n)
            break;
    }
    std::size_t at = 0;
    for (std::size_t& count : counts)
        at += std::exchange(count, at);
    for (std::size_t i = 0; i < n; ++i)
        other[counts[digitOf(from[i], digit, descending)]++] = from[i];
    // counts[b] is now where bucket b + 1 starts.
    std::size_t start = 0;
    for (const std::size_t end : counts) {
        if (end > start)
            radixSort(other + start, from + start, end - start, digit + 1, !intoOther, descending,
                      before);
        start = end;
    }
}

// Puts every item still out of its bucket in place on one thread: each item
// is carried to the next free place of its bucket and the one found there
// carried on, until an item of the bucket being filled comes back. Each
// place is filled once. unfilled[b] is where bucket b's places still to fill
// start: those before it hold its items already, and the places still to
// fill hold, between them, just the items that belong there.
void permuteAlone(SortItem* items, std::uint16_t* bucketOf, const BucketScatter& buckets,
                  std::vector<std::size_t> unfilled)
{
    const std::size_t count = unfilled.size();
    const std::size_t last = buckets.bucketStart(count) - 1;
    for (std::size_t b = 0; b < count; ++b) {
        const std::size_t end = buckets.bucketStart(b + 1);
        for (std::size_t& at = unfilled[b]; at < end; ++at) {
            std::uint16_t bucket = bucketOf[at];
            if (bucket == b)
                continue;
            SortItem carried = items[at];
            do {
                const std::size_t to = unfilled[bucket]++;
                // Each bucket is filled front to back: its next places are
                // asked for while the chain of carried items waits on this one.
                prefetchMemory(items + std::min(to + 4, last));
                prefetchMemory(bucketOf + std::min(to + 32, last));
                std::swap(carried, items[to]);
                std::swap(bucket, bucketOf[to]);
            } while (bucket != b);
            items[at] = carried;
            bucketOf[at] = bucket;
        }
    }
}

// Where thread w's stripe of the range [start, end) starts, of threads.
std::size_t stripeStart(std::size_t start, std::size_t end, std::size_t w, std::size_t threads)
{
    return start + (end - start) * w / threads;
}

// One thread's stripe of the places still to fill of every bucket: after a
// round, [its start, head) holds items of its bucket, [head, its end) items
// left out of theirs.
using StripeHeads = std::vector<std::size_t>;

// A thread's round: the items of its stripes are moved into their buckets'
// stripes of the same thread, the same way as on one thread, so that
// threads never touch the same place. An item whose bucket's stripe is
// full already is put at the end of the stripe being filled, left out,
// and the item found there is carried on instead.
void permuteWithinStripes(SortItem* items, std::uint16_t* bucketOf, StripeHeads& head,
                          StripeHeads& end, std::size_t last)
{
    for (std::size_t b = 0; b < head.size(); ++b) {
        while (head[b] < end[b]) {
            const std::size_t at = head[b];
            std::uint16_t bucket = bucketOf[at];
            if (bucket == b) {
                ++head[b];
                continue;
            }
            SortItem carried = items[at];
            for (;;) {
                std::size_t to;
                if (head[bucket] < end[bucket]) {
                    to = head[bucket]++;
                    prefetchMemory(items + std::min(to + 4, last));
                    prefetchMemory(bucketOf + std::min(to + 32, last));
                } else {
                    to = --end[b];
                    if (to == at)
                        break;
                }
                std::swap(carried, items[to]);
                std::swap(bucket, bucketOf[to]);
                if (bucket == b) {
                    ++head[b];
                    break;
                }
            }
            items[at] = carried;
            bucketOf[at] = bucket;
        }
    }
}

// After a round, swaps the items left out in a bucket's stripes with the
// bucket's own items behind them, so that its places still to fill are one
// range at its end again; returns where that range starts. heads[w] is
// where thread w's items left out start in its stripe of [start, end).
std::size_t gatherLeftOut(SortItem* items, std::uint16_t* bucketOf,
                          const std::vector<std::size_t>& heads, std::size_t start, std::size_t end)
{
    const std::size_t threads = heads.size();
    std::size_t leftOut = 0;
    for (std::size_t w = 0; w < threads; ++w)
        leftOut += stripeStart(start, end, w + 1, threads) - heads[w];
    const std::size_t unfilled = end - leftOut;
    // The next place left out, from the front; one past the next place of
    // the bucket's own items, from the back. There are as many of each on
    // the wrong side of unfilled.
    std::size_t l = 0, left = heads[0];
    std::size_t r = threads - 1, right = heads[r];
    for (;;) {
        while (left >= stripeStart(start, end, l + 1, threads)) {
            if (++l == threads)
                return unfilled;
            left = heads[l];
        }
        if (left >= unfilled)
            return unfilled;
        while (right <= stripeStart(start, end, r, threads)) {
            --r;
            right = heads[r];
        }
        --right;
        std::swap(items[left], items[right]);
        std::swap(bucketOf[left], bucketOf[right]);
        ++left;
    }
}

// Puts every item in its bucket, the buckets laid end to end, in place, on
// as many threads as asked: a second vector of the items to scatter them
// into was a quarter of what a sort holds at its peak. Each round cuts every
// bucket's places still to fill into a stripe a thread, each thread fills
// its own stripes from among them, and the items left out (a thread's
// stripes held more of a bucket than its stripe of that bucket has room
// for) go to the end of their bucket's places for the next round. The
// order inside a bucket is whatever the moves leave: each bucket is sorted
// whole afterwards by a strict order.
void permuteIntoBuckets(SortItem* items, std::uint16_t* bucketOf, const BucketScatter& buckets,
                        std::size_t count, std::size_t threads)
{
    const std::size_t n = buckets.bucketStart(count);
    std::vector<std::size_t> unfilled(count);
    for (std::size_t b = 0; b < count; ++b)
        unfilled[b] = buckets.bucketStart(b);
    // Rounds stop when few items are left out or a round settled fewer than
    // half: the rest are put in place on one thread.
    const std::size_t fewLeft = 2048 * threads;
    constexpr int mostRounds = 4;
    std::size_t left = n;
    for (int round = 0; threads > 1 && round < mostRounds && left >= fewLeft; ++round) {
        std::vector<StripeHeads> heads(threads, StripeHeads(count));
        parallelFor(Parts(threads, 1), [&](std::size_t, std::size_t first, std::size_t last) {
            for (std::size_t w = first; w < last; ++w) {
                StripeHeads head(count), end(count);
                for (std::size_t b = 0; b < count; ++b) {
                    head[b] = stripeStart(unfilled[b], buckets.bucketStart(b + 1), w, threads);
                    end[b] = stripeStart(unfilled[b], buckets.bucketStart(b + 1), w + 1, threads);
                }
                permuteWithinStripes(items, bucketOf, head, end, n - 1);
                heads[w] = std::move(head);
            }
        });
        parallelFor(count, 1, [&](std::size_t first, std::size_t last) {
            std::vector<std::size_t> bucketHeads(threads);
            for (std::size_t b = first; b < last; ++b) {
                for (std::size_t w = 0; w < threads; ++w)
                    bucketHeads[w] = heads[w][b];
                unfilled[b] = gatherLeftOut(items, bucketOf, bucketHeads, unfilled[b],
                                            buckets.bucketStart(b + 1));
            }
        });
        const std::size_t before = std::exchange(left, 0);
        for (std::size_t b = 0; b < count; ++b)
            left += buckets.bucketStart(b + 1) - unfilled[b];
        if (left * 2 > before)
            break;
    }
    permuteAlone(items, bucketOf, buckets, std::move(unfilled));
}

// The splitters of a sample sort, each item's bucket found among them as
// upper_bound finds it with keyOrder. A search waits on each of its six
// steps in turn, so the buckets of eight items are searched side by side,
// with no branch on the comparisons (which way a step goes is as good as
// random): one item at a time, with a wrong guess at each step, was a tenth
// of a title sort. Each splitter is kept as words that compare, as one
// number of four words, in the order asked for, the direction folded into
// them.
class Splitters
{
public:
    Splitters(const std::vector<SortItem>& sorted, bool descending)
        : m_descending(descending), m_firstWithPrefix(prefixes + 1)
    {
        m_keys.reserve(sorted.size());
        for (const SortItem& item : sorted)
            m_keys.push_back(orderedKey(item));
        std::size_t k = 0;
        for (std::size_t p = 0; p <= prefixes; ++p) {
            while (k < m_keys.size() && prefixOf(m_keys[k]) < p)
                ++k;
            m_firstWithPrefix[p] = std::uint16_t(k);
        }
    }

    // For each of items[0, n), how many splitters come before it or tie
    // with it. Splitters of a smaller prefix all come before an item, those
    // of a larger one all after it, so only those of its own prefix are
    // searched: most items share theirs with none or a few, and their
    // bucket is one look-up (a whole search for every item was 8 % of a
    // title sort).
    void bucketsOf(const SortItem* items, std::size_t n, std::uint16_t* buckets) const
    {
        for (std::size_t i = 0; i < n; ++i) {
            const OrderedKey key = orderedKey(items[i]);
            const std::size_t prefix = prefixOf(key);
            const std::size_t first = m_firstWithPrefix[prefix];
            std::size_t count = std::size_t(m_firstWithPrefix[prefix + 1]) - first;
            // Halved without a branch on the comparisons, which go either
            // way as often: the splitters of a common first unit are
            // searched for most items of invented titles, and a wrong
            // guess at each step made finding the buckets a pass as slow
            // as a radix pass over the items.
            const OrderedKey* base = m_keys.data() + first;
            while (count > 1) {
                const std::size_t half = count / 2;
                base += (1 - before(key, base[half])) * half;
                count -= half;
            }
            const std::size_t at = std::size_t(base - m_keys.data()) +
                                   (count == 1 ? 1 - std::size_t(before(key, *base)) : 0);
            buckets[i] = std::uint16_t(at);
        }
    }

private:
    struct OrderedKey
    {
        std::uint64_t text;
        std::uint64_t high;
        std::uint64_t low;
        std::uint64_t row;
    };

    // An ordered key's text flag and first unit, which order it before
    // everything else in it.
    static constexpr std::size_t prefixes = std::size_t(1) << 17;
    static std::size_t prefixOf(const OrderedKey& key)
    {
        return std::size_t(key.text << 16 | key.high >> 48);
    }

    OrderedKey orderedKey(const SortItem& item) const
    {
        const std::uint64_t flip = m_descending ? ~std::uint64_t(0) : 0;
        return {std::uint64_t(item.isText) ^ (flip & 1), item.high ^ flip, item.low ^ flip,
                item.row};
    }

    // The borrow out of x - y - borrow, by arithmetic alone.
    static std::uint64_t borrowOf(std::uint64_t x, std::uint64_t y, std::uint64_t borrow)
    {
        const std::uint64_t difference = x - y - borrow;
        return ((~x & y) | (~(x ^ y) & difference)) >> 63;
    }

    // 1 when a comes before b in keyOrder, else 0: the borrow out of a - b
    // (a row is below 2^30, a text flag 0 or 1).
    static std::uint64_t before(const OrderedKey& a, const OrderedKey& b)
    {
        const std::uint64_t row = (a.row - b.row) >> 63;
        const std::uint64_t low = borrowOf(a.low, b.low, row);
        const std::uint64_t high = borrowOf(a.high, b.high, low);
        return (a.text - b.text - high) >> 63;
    }

    const bool m_descending;
    std::vector<OrderedKey> m_keys;
    // Where the splitters of each prefix start, and where the last ends.
    std::vector<std::uint16_t> m_firstWithPrefix;
};

// The rows of a bucket of the sample sort, about: each thread sorting
// buckets holds room for its largest at once.
constexpr std::size_t rowsPerBucket = 8192;

// How many buckets the sort of n items cuts them into.
std::size_t bucketCount(std::size_t n)
{
    return std::max<std::size_t>(
        1, std::min<std::size_t>((n + rowsPerBucket - 1) / rowsPerBucket, 0xFFFF));
}

// Sorts items by their keys in the direction asked for, ties by row, a
// strict order, so that the result is the same whatever the number of
// threads. A sample of the items chooses splitters that cut the sorted
// order into buckets of about a part's rows each, however many threads
// there are; every item's bucket is found on every core, the items are
// moved into their buckets in place, on every core too, and the buckets
// are sorted side by side, each by one thread with room of its own for
// the radix sort: a bucket's rows, not a second copy of them all. Equal
// keys are told apart by their row, so even a column of one value splits
// evenly.
//
// forThread() is called once by each thread that sorts buckets and gives
// what that thread then calls, as sorted(bucket, begin, end), on each of
// its buckets once sorted, while its items are still in the core's cache.
template <typename ForThread>
void parallelSort(SortItem* items, std::size_t n, bool descending, const ForThread& forThread)
{
    const auto before = keyOrder(descending);
    const std::size_t count = bucketCount(n);
    if (count <= 1) {
        SortItems room(n);
        radixSort(items, room.data(), n, 0, false, descending, before);
        auto sorted = forThread();
        sorted(std::size_t(0), std::size_t(0), n);
        return;
    }
    constexpr std::size_t samplesPerBucket = 64;
    std::vector<SortItem> sample(count * samplesPerBucket);
    for (std::size_t k = 0; k < sample.size(); ++k)
        sample[k] = items[k * n / sample.size()];
    std::sort(sample.begin(), sample.end(), before);
    std::vector<SortItem> cuts(count - 1);
    for (std::size_t b = 1; b < count; ++b)
        cuts[b - 1] = sample[b * samplesPerBucket];
    const Splitters splitters(cuts, descending);

    // 2 bytes a row, found once.
    UnsetVector<std::uint16_t> bucketOf(n);
    const Parts parts(n, rowsPerPart);
    parallelFor(parts, [&](std::size_t, std::size_t begin, std::size_t end) {
        splitters.bucketsOf(items + begin, end - begin, bucketOf.data() + begin);
    });
    const BucketScatter buckets(parts, count, [&](std::size_t i) { return bucketOf[i]; });
    permuteIntoBuckets(items, bucketOf.data(), buckets, count, parts.size());
    UnsetVector<std::uint16_t>().swap(bucketOf);
    parallelFor(count, 1, [&](std::size_t first, std::size_t last) {
        std::size_t largest = 0;
        for (std::size_t b = first; b < last; ++b)
            largest = std::max(largest, buckets.bucketStart(b + 1) - buckets.bucketStart(b));
        SortItems room(largest);
        auto sorted = forThread();
        for (std::size_t b = first; b < last; ++b) {
            const std::size_t start = buckets.bucketStart(b);
            const std::size_t end = buckets.bucketStart(b + 1);
            radixSort(items + start, room.data(), end - start, 0, false, descending, before);
            sorted(b, start, end);
        }
    });
}

void parallelSort(SortItem* items, std::size_t n, bool descending)
{
    parallelSort(items, n, descending, [] { return [](std::size_t, std::size_t, std::size_t) {}; });
}

// Eight folded units as a key: the first key of a run that is being sorted
// again by later units, or a key of later units.
struct RunKey
{
    std::uint64_t high;
    std::uint64_t low;
};

// Puts a run of rows whose keys tie, now in the order of their rows, in
// the order of their cells. A run holds few distinct texts (the charts of
// one song share a title), so rows of identical bytes are grouped by a hash
// table, one row of each group is compared with the others, and the rows
// are then counted into place by the rank of their group.
class TieRun
{
public:
    // shared: how many first folded units every row of a run has in common.
    // offset: the rows' keys tie in their units before it, or none do
    // beyond shared when it is maxCellLength.
    TieRun(const ColumnKeys& keys, bool descending, int shared,
           int offset = SongList::maxCellLength)
        : m_keys(keys), m_descending(descending), m_shared(shared), m_offset(offset)
    {}

    // Returns false, moving nothing, when mayRefuse and the run holds so
    // many different texts that sorting it again by their later units is
    // cheaper than comparing its texts among themselves (locations, each
    // its own, that tie in their first units).
    bool settle(SortItem* begin, SortItem* end, bool mayRefuse = false)
    {
        if (std::all_of(begin, end,
                        [](const SortItem& item) { return !item.isText && item.exact; }))
            return true; // identical numbers, in the order of their rows
        // Most runs are the charts of one song: one text, no table needed.
        if (std::all_of(begin + 1, end,
                        [&](const SortItem& item) { return ColumnKeys::identical(*begin, item); }))
            return true;
        group(begin, end);
        if (m_firsts.size() == 1)
            return true;
        if (mayRefuse && begin->isText && m_firsts.size() >= manyTexts &&
            m_firsts.size() * 8 >= std::size_t(end - begin))
            return false;
        rankGroups(begin);
        countIntoPlace(begin, end);
        return true;
    }

    static constexpr std::size_t manyTexts = 64;

private:
    void group(const SortItem* begin, const SortItem* end)
    {
        const auto n = std::size_t(end - begin);
        std::size_t size = 4;
        while (size < 2 * n)
            size *= 2;
        m_slots.assign(size, noRow);
        m_firsts.clear();
        m_hashes.clear();
        m_groupOf.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint64_t h = ColumnKeys::hashOf(begin[i]);
            for (std::size_t at = std::size_t(h) & (size - 1);; at = (at + 1) & (size - 1)) {
                const std::uint32_t g = m_slots[at];
                if (g == noRow) {
                    m_slots[at] = std::uint32_t(m_firsts.size());
                    m_groupOf[i] = std::uint32_t(m_firsts.size());
                    m_firsts.push_back(std::uint32_t(i));
                    m_hashes.push_back(h);
                    break;
                }
                if (m_hashes[g] == h && ColumnKeys::identical(begin[m_firsts[g]], begin[i])) {
                    m_groupOf[i] = g;
                    break;
                }
            }
        }
    }

    int compare(const SortItem& a, const SortItem& b) const
    {
        return m_descending ? m_keys.compareTied(b, a, m_shared)
                            : m_keys.compareTied(a, b, m_shared);
    }

    // Groups of different bytes may still hold identical texts (code page
    // 932 has two codes for some characters): they share a rank.
    // Groups of a text run are compared first by the key of their units
    // from offset on, read once per group: rows under one long folder
    // differ only there, and comparing their whole texts again for each
    // pair was a quarter of a 場所 click.
    void rankGroups(const SortItem* begin)
    {
        const std::size_t groups = m_firsts.size();
        m_order.resize(groups);
        for (std::size_t g = 0; g < groups; ++g)
            m_order[g] = std::uint32_t(g);
        const bool keyed = begin->isText && m_offset < SongList::maxCellLength;
        m_later.resize(keyed ? groups : 0);
        for (std::size_t g = 0; g < m_later.size(); ++g) {
            if (g + textsAhead / 2 < groups)
                m_keys.prefetchFoldedText(begin[m_firsts[g + textsAhead / 2]]);
            m_keys.deeperKey(begin[m_firsts[g]], m_offset, m_later[g].high, m_later[g].low);
        }
        // Only the order of groups whose later keys are equal is asked of
        // their texts.
        const auto compareGroups = [&](std::uint32_t a, std::uint32_t b) {
            if (keyed) {
                const RunKey& x = m_later[m_descending ? b : a];
                const RunKey& y = m_later[m_descending ? a : b];
                if (x.high != y.high)
                    return x.high < y.high ? -1 : 1;
                if (x.low != y.low)
                    return x.low < y.low ? -1 : 1;
            }
            return compare(begin[m_firsts[a]], begin[m_firsts[b]]);
        };
        std::sort(m_order.begin(), m_order.end(), [&](std::uint32_t a, std::uint32_t b) {
            const int c = compareGroups(a, b);
            return c != 0 ? c < 0 : a < b;
        });
        m_rankOf.resize(groups);
        std::uint32_t rank = 0;
        for (std::size_t k = 0; k < groups; ++k) {
            if (k > 0 && compareGroups(m_order[k - 1], m_order[k]) != 0)
                ++rank;
            m_rankOf[m_order[k]] = rank;
        }
        m_starts.assign(std::size_t(rank) + 2, 0);
    }

    // Stable, so rows of one rank keep the order of their rows.
    void countIntoPlace(SortItem* begin, SortItem* end)
    {
        const auto n = std::size_t(end - begin);
        for (std::size_t i = 0; i < n; ++i)
            ++m_starts[m_rankOf[m_groupOf[i]] + 1];
        for (std::size_t r = 1; r < m_starts.size(); ++r)
            m_starts[r] += m_starts[r - 1];
        m_placed.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            m_placed[m_starts[m_rankOf[m_groupOf[i]]]++] = begin[i];
        std::copy(m_placed.begin(), m_placed.end(), begin);
    }

    const ColumnKeys& m_keys;
    const bool m_descending;
    const int m_shared;
    const int m_offset;
    std::vector<RunKey> m_later; // of each group: its units from offset on
    std::vector<std::uint32_t> m_slots;
    std::vector<std::uint32_t> m_firsts; // the first row of each group, in the run
    std::vector<std::uint64_t> m_hashes; // of each group
    std::vector<std::uint32_t> m_groupOf;
    std::vector<std::uint32_t> m_order;
    std::vector<std::uint32_t> m_rankOf; // of each group
    std::vector<std::uint32_t> m_starts;
    std::vector<SortItem> m_placed;
};

// Runs of tied keys at least this long are settled by sorting them again,
// on every core, by the next units of their texts: one thread comparing a
// long run's texts among themselves was the whole of a header click when
// every location starts with the same folder.
constexpr std::size_t longRun = rowsPerPart;

struct Run
{
    std::size_t first;
    std::size_t last;
};

class TieSettling
{
public:
    TieSettling(const ColumnKeys& keys, bool descending) : m_keys(keys), m_descending(descending) {}

    // Sorts the items by their keys, then puts each run of rows whose keys
    // are equal, which then lie side by side, in the order of its cells. The
    // runs inside a bucket of the sort are settled by the thread that sorted
    // the bucket, right after, while its rows are still in the core's cache
    // (a pass of its own over every row afterwards read them all from memory
    // again); the runs at the edges of the buckets, which may go on in the
    // next bucket, once every bucket is sorted. The keys hold the units of
    // the texts before offset; those of a run sorted again by later units
    // hold them from where its rows differ, and runKey is then the run's
    // first key; every row has the first shared folded units in common.
    void sortAndSettle(SortItem* items, std::size_t n, int offset, const RunKey* runKey,
                       int shared) const
    {
        const std::size_t count = bucketCount(n);
        // Of each bucket: where its first run ends and its last run starts.
        std::vector<Run> edges(count);
        std::vector<std::vector<Run>> longRuns(count);
        const auto forThread = [&] {
            return [&, run = TieRun(m_keys, m_descending, shared, offset)](
                       std::size_t bucket, std::size_t begin, std::size_t end) mutable {
                edges[bucket] = runEdges(items, begin, end);
                const std::size_t from = bucket > 0 ? edges[bucket].first : begin;
                const std::size_t to = bucket + 1 < count ? edges[bucket].last : end;
                if (from < to)
                    settleRuns(items, from, to, offset, runKey, run, longRuns[bucket]);
            };
        };
        parallelSort(items, n, m_descending, forThread);
        // Each edge between buckets, from the last run of one to the end of
        // the first run of the next; a bucket that is one run joins the edges
        // on both of its sides.
        std::vector<Run> across;
        for (std::size_t bucket = 1; bucket < count; ++bucket) {
            const Run edge{edges[bucket - 1].last, edges[bucket].first};
            if (!across.empty() && edge.first <= across.back().last)
                across.back().last = std::max(across.back().last, edge.last);
            else
                across.push_back(edge);
        }
        std::vector<std::vector<Run>> longAcross(across.size());
        parallelFor(across.size(), 1, [&](std::size_t first, std::size_t last) {
            TieRun run(m_keys, m_descending, shared, offset);
            for (std::size_t k = first; k < last; ++k)
                settleRuns(items, across[k].first, across[k].last, offset, runKey, run,
                           longAcross[k]);
        });
        // Long runs come together (titles numbered in turn tie past their
        // eighth unit) and are sorted again on every core, one at a time.
        for (const auto* runs : {&longRuns, &longAcross}) {
            for (const std::vector<Run>& some : *runs) {
                for (const Run& r : some)
                    refine(items + r.first, r.last - r.first, offset,
                           runKey ? *runKey : RunKey{items[r.first].high, items[r.first].low});
            }
        }
    }

    // A run of text rows whose units before offset tie, long or of many
    // texts: sorted again by the units after all those its rows share, then
    // settled the same way; a run shorter than a part's rows on the thread
    // that found it. A run whose folded texts are all the same is left to
    // TieRun, which tells identical bytes apart by a table instead of by
    // sorting, and which needs the rows in their order: inRowOrder says
    // whether they are, or lie in the order of their text.
    void refine(SortItem* items, std::size_t n, int offset, const RunKey& runKey,
                bool inRowOrder = true) const
    {
        // A row's folded text is read from its key when the key holds all
        // of it: the run's own key.
        restore(items, n, runKey);
        int shared = 0;
        int longest = 0;
        commonUnits(items, n, offset, shared, longest);
        const int from = std::max(offset, shared);
        if (shared >= longest || from >= SongList::maxCellLength) {
            if (!inRowOrder) // the keys are equal: in the order of their rows
                parallelSort(items, n, m_descending);
            TieRun(m_keys, m_descending, shared).settle(items, items + n);
            return;
        }
        parallelFor(n, rowsPerPart, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                m_keys.prefetchTexts(items, i, end);
                m_keys.deeperKey(items[i], from, items[i].high, items[i].low);
            }
        });
        sortAndSettle(items, n, from + sortKeyUnits, &runKey, shared);
    }

private:
    static bool tied(const SortItem& a, const SortItem& b) { return compareSortKeys(a, b) == 0; }

    // Where the first run of items[begin, end) ends and where its last run
    // starts, within them.
    static Run runEdges(const SortItem* items, std::size_t begin, std::size_t end)
    {
        if (begin == end)
            return {begin, begin};
        std::size_t firstEnd = begin + 1;
        while (firstEnd < end && tied(items[begin], items[firstEnd]))
            ++firstEnd;
        std::size_t lastStart = end - 1;
        while (lastStart > begin && tied(items[lastStart - 1], items[end - 1]))
            --lastStart;
        return {firstEnd, lastStart};
    }

    // Settles every run of items[from, to), which starts and ends with a
    // run; long runs of text are only noted in longRuns. Nothing outside
    // [from, to) is read: other threads may be sorting it.
    void settleRuns(SortItem* items, std::size_t from, std::size_t to, int offset,
                    const RunKey* runKey, TieRun& run, std::vector<Run>& longRuns) const
    {
        // Settling a run reads the folded texts of its rows, which lie in
        // the order of the stored rows: where each is kept is asked for
        // ahead, and halfway the text. Most rows tie with a neighbour (the
        // charts of one song, titles alike in their first units), and
        // telling which do cost more than asking for all.
        const auto askAhead = [&](std::size_t i) {
            if (i + 2 * textsAhead < to)
                m_keys.prefetchFolded(items[i + 2 * textsAhead]);
            if (i + textsAhead < to)
                m_keys.prefetchFoldedText(items[i + textsAhead]);
        };
        for (std::size_t first = from; first < to;) {
            askAhead(first);
            std::size_t last = first + 1;
            while (last < to && tied(items[first], items[last]))
                askAhead(last++);
            if (last - first >= longRun && items[first].isText) {
                longRuns.push_back({first, last});
            } else if (last - first > 1) {
                const RunKey key = runKey ? *runKey : RunKey{items[first].high, items[first].low};
                if (runKey)
                    restore(items + first, last - first, *runKey);
                if (!run.settle(items + first, items + last, true))
                    refine(items + first, last - first, offset, key); // on this thread
            }
            first = last;
        }
    }

    static void restore(SortItem* items, std::size_t n, const RunKey& runKey)
    {
        parallelFor(n, rowsPerPart, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                items[i].high = runKey.high;
                items[i].low = runKey.low;
            }
        });
    }

    // The units every row of the run starts with, and the longest text; the
    // rows' keys told that they tie in their units before offset.
    void commonUnits(const SortItem* items, std::size_t n, int offset, int& shared,
                     int& longest) const
    {
        const Parts rowParts(n, rowsPerPart);
        std::vector<int> sharedOf(rowParts.size(), SongList::maxCellLength);
        std::vector<int> longestOf(rowParts.size(), 0);
        parallelFor(rowParts, [&](std::size_t part, std::size_t begin, std::size_t end) {
            // The first row's text put together once; each row is compared
            // with it only as far as the units shared so far: rows under one
            // long folder share dozens, and putting both texts together for
            // every row was a quarter of a 場所 click.
            const ColumnKeys::FoldedText first = m_keys.foldedText(items[0]);
            char16_t firstUnits[SongList::maxCellLength];
            for (int u = 0; u < first.withSpaces(); ++u)
                firstUnits[u] = first[u];
            int common = first.withSpaces();
            int most = 0;
            for (std::size_t i = begin; i < end; ++i) {
                m_keys.prefetchTexts(items, i, end);
                const ColumnKeys::FoldedText text = m_keys.foldedText(items[i]);
                // Their first offset units are the same as far as both go.
                const int known = std::min({offset, text.length(), first.length()});
                const int limit = std::min(common, text.withSpaces());
                common = std::min(common, text.sameAs(firstUnits, known, limit));
                most = std::max(most, text.withSpaces());
            }
            sharedOf[part] = common;
            longestOf[part] = most;
        });
        shared = *std::min_element(sharedOf.begin(), sharedOf.end());
        longest = *std::max_element(longestOf.begin(), longestOf.end());
    }

    const ColumnKeys& m_keys;
    const bool m_descending;
};

// Whether every item is a text and all their keys are equal.
bool allKeysEqualText(const SortItems& items)
{
    const Parts rowParts(items.size(), rowsPerPart);
    std::vector<std::uint8_t> equal(rowParts.size(), 0);
    parallelFor(rowParts, [&](std::size_t part, std::size_t begin, std::size_t end) {
        const SortItem& first = items[0];
        bool same = first.isText;
        for (std::size_t i = begin; i < end && same; ++i)
            same = items[i].isText && items[i].high == first.high && items[i].low == first.low;
        equal[part] = same;
    });
    return std::all_of(equal.begin(), equal.end(), [](std::uint8_t e) { return e != 0; });
}

} // namespace

std::vector<std::uint32_t> sortedOrder(const SongList& list, int column, SortOrder order)
{
    if (std::optional<std::vector<std::uint32_t>> presorted = presortedOrder(list, column, order))
        return std::move(*presorted);
    // An item keeps its row in 30 bits: a list that long would take far more
    // memory than the sort could get anyway.
    if (list.recordCount() > (std::size_t(1) << 30))
        throw std::bad_alloc();
    ColumnKeys keys(list, column);
    SortItems& items = keys.items();
    const bool descending = order == SortOrder::Descending;
    // Identical cells keep their order in both directions: ties of the
    // keys go by row first, and TieSettling keeps that for identical cells.
    const TieSettling ties(keys, descending);
    if (items.size() >= longRun && allKeysEqualText(items)) {
        // Every location under one folder: the whole column is one run of
        // tied keys, sorted at once by its later units while the items still
        // lie in the order of their text, so that reading it goes straight
        // through memory.
        ties.refine(items.data(), items.size(), sortKeyUnits, RunKey{items[0].high, items[0].low},
                    false);
    } else {
        ties.sortAndSettle(items.data(), items.size(), sortKeyUnits, nullptr, 0);
    }
    keys.releaseTexts();
    std::vector<std::uint32_t> rows(items.size());
    parallelFor(items.size(), rowsPerPart, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            rows[i] = items[i].row;
    });
    return rows;
}

std::vector<std::uint32_t> sortRows(SongList& list, int column, SortOrder order)
{
    std::vector<std::uint32_t> rows = sortedOrder(list, column, order);
    list.reorder(rows);
    return rows;
}
