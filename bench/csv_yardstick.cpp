// The yardstick of `torvin-cli rows`: a plain program that turns a database
// into the same CSV as directly as it can be done on every core, with none
// of the list's machinery. Each thread reads blocks of records straight from
// the file and formats them from their bytes; the blocks are written in
// order. With --sort N it reads the whole file, makes each row's sort key,
// sorts the rows by a plain parallel sort (a chunk per thread by std::sort,
// then merged in pairs; ties of the keys settled by comparing the cells) and
// formats the sorted rows the same way.
//
//   csv_yardstick DB [--sort N] > out.csv
//
// The text is shown as by default (UTF-8 recognised); no header, no marks.
#include "songdata/compare/cell_compare.h"
#include "songdata/compare/sort_key.h"
#include "songdata/list/song_record.h"
#include "songdata/list/song_row.h"
#include "songdata/text/field_text.h"

#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using namespace recordLayout;

namespace {

constexpr std::size_t recordsPerBlock = 8192;
constexpr DisplayEncoding shown{};
constexpr int maxCell = 100; // units of the longest cell

struct Field
{
    const char* bytes;
    int length;
    int trailingSpaces; // kept by a title cell only
};

Field textField(const char* record, int column)
{
    static constexpr int offsets[] = {titleOffset, artistOffset, genreOffset, locationOffset};
    static constexpr int widths[] = {titleWidth, artistWidth, genreWidth, locationWidth};
    const char* field = record + offsets[column];
    int end = widths[column];
    // Padding eight bytes at a time.
    for (std::uint64_t word; end >= 8; end -= 8) {
        std::memcpy(&word, field + end - 8, 8);
        if (word != 0x2020202020202020ull)
            break;
    }
    while (end > 0 && field[end - 1] == ' ')
        --end;
    if (column == cell::Title)
        return {field, end, widths[column] - end};
    int begin = 0;
    while (begin < end && field[begin] == ' ')
        ++begin;
    return {field + begin, end - begin, 0};
}

char* putDecimal(unsigned value, char* out)
{
    char digits[3];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n > 0)
        *out++ = digits[--n];
    return out;
}

// A number cell (every column but the four texts), ASCII only.
char* putNumberCell(const char* record, int column, char* out)
{
    const auto byte = [record](int offset) {
        return unsigned(static_cast<unsigned char>(record[offset]));
    };
    switch (column) {
    case cell::Level: {
        const unsigned level = byte(levelOffset);
        const int width = level >= 100 ? 3 : level >= 10 ? 2 : 1;
        out = std::fill_n(out, 3 - width, ' ');
        return putDecimal(level, out);
    }
    case cell::Rank:
        return putDecimal(byte(rankOffset), out);
    case cell::Bpm: {
        const std::array<char, 3> bpm = bpmCell(readBpm(record));
        return std::copy(bpm.begin(), bpm.end(), out);
    }
    case cell::Bmp:
        return putDecimal(byte(bmpOffset), out);
    case cell::Midi:
        return putDecimal(byte(midiOffset), out);
    case cell::Mark:
        return std::copy_n("off", 3, out);
    default:
        return putDecimal(byte(playerOffset), out);
    }
}

bool needsQuotes(const char* begin, const char* end)
{
    return std::any_of(begin, end,
                       [](char c) { return c == ',' || c == '"' || c == '\r' || c == '\n'; });
}

char* putCell(const char* record, int column, char* out)
{
    char* end;
    if (column > cell::Location)
        return putNumberCell(record, column, out);
    const Field field = textField(record, column);
    end = fieldUtf8(field.bytes, field.length, out, shown);
    end = std::fill_n(end, field.trailingSpaces, ' ');
    if (!needsQuotes(out, end))
        return end;
    const std::string text(out, end);
    *out++ = '"';
    for (const char c : text) {
        if (c == '"')
            *out++ = '"';
        *out++ = c;
    }
    *out++ = '"';
    return out;
}

void putRow(const char* record, std::string& out)
{
    char line[4096];
    char* p = line;
    for (int column = 0; column < cell::Count; ++column) {
        if (column > 0)
            *p++ = ',';
        p = putCell(record, column, p);
    }
    *p++ = '\r';
    *p++ = '\n';
    out.append(line, std::size_t(p - line));
}

std::size_t threadCount()
{
    return std::size_t(std::max(1, QThread::idealThreadCount()));
}

// Blocks of records, each read and formatted by the thread whose turn it
// is, written in order by the main thread; at most two blocks per thread
// wait to be written.
int convert(const char* path)
{
    std::FILE* probe = std::fopen(path, "rb");
    if (!probe || std::fseek(probe, 0, SEEK_END) != 0)
        return 1;
    const auto records = std::size_t(std::ftell(probe)) / std::size_t(size);
    std::fclose(probe);
    const std::size_t blocks = (records + recordsPerBlock - 1) / recordsPerBlock;
    const std::size_t threads = threadCount();
    std::vector<std::string> texts(blocks);
    std::vector<char> ready(blocks, 0);
    std::size_t written = 0;
    std::mutex lock;
    std::condition_variable changed;
    const auto work = [&](std::size_t first) {
        std::FILE* file = std::fopen(path, "rb");
        std::vector<char> bytes(recordsPerBlock * std::size_t(size));
        for (std::size_t block = first; block < blocks; block += threads) {
            {
                std::unique_lock<std::mutex> held(lock);
                changed.wait(held, [&] { return block < written + 2 * threads; });
            }
            const std::size_t begin = block * recordsPerBlock;
            const std::size_t count = std::min(recordsPerBlock, records - begin);
            std::fseek(file, long(begin * std::size_t(size)), SEEK_SET);
            if (std::fread(bytes.data(), std::size_t(size), count, file) != count)
                std::abort();
            std::string text;
            text.reserve(count * 160);
            for (std::size_t r = 0; r < count; ++r)
                putRow(bytes.data() + r * std::size_t(size), text);
            {
                const std::lock_guard<std::mutex> held(lock);
                texts[block] = std::move(text);
                ready[block] = 1;
            }
            changed.notify_all();
        }
        std::fclose(file);
    };
    std::vector<std::thread> pool;
    for (std::size_t t = 0; t < threads; ++t)
        pool.emplace_back(work, t);
    for (std::size_t block = 0; block < blocks; ++block) {
        std::string text;
        {
            std::unique_lock<std::mutex> held(lock);
            changed.wait(held, [&] { return ready[block] != 0; });
            text = std::move(texts[block]);
        }
        std::fwrite(text.data(), 1, text.size(), stdout);
        {
            const std::lock_guard<std::mutex> held(lock);
            written = block + 1;
        }
        changed.notify_all();
    }
    for (std::thread& thread : pool)
        thread.join();
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// The cell's units, as the list shows them.
int cellUnits(const char* record, int column, char16_t* out)
{
    if (column <= cell::Location) {
        const Field field = textField(record, column);
        const int n = decodeField(field.bytes, field.length, out, shown);
        std::fill_n(out + n, field.trailingSpaces, u' ');
        return n + field.trailingSpaces;
    }
    char ascii[8];
    const int n = int(putNumberCell(record, column, ascii) - ascii);
    std::copy(ascii, ascii + n, out);
    return n;
}

struct Item
{
    SortKey key;
    std::uint32_t row;
};

// The whole file in memory, a key per row, the standard parallel sort.
int convertSorted(const char* path, int column)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file || std::fseek(file, 0, SEEK_END) != 0)
        return 1;
    const auto records = std::size_t(std::ftell(file)) / std::size_t(size);
    std::fseek(file, 0, SEEK_SET);
    std::vector<char> bytes(records * std::size_t(size));
    if (std::fread(bytes.data(), std::size_t(size), records, file) != records)
        return 1;
    std::fclose(file);
    const auto record = [&](std::size_t row) { return bytes.data() + row * std::size_t(size); };

    const std::size_t threads = threadCount();
    std::vector<Item> items(records);
    // Each row's cell decoded and folded once, into one arena per thread
    // (the units, then their folded form), and its key.
    std::vector<std::vector<char16_t>> arenas(threads);
    std::vector<std::pair<std::uint32_t, std::uint8_t>> cellAt(records); // start, length
    std::vector<std::uint16_t> arenaOf(records);
    std::vector<std::thread> keying;
    for (std::size_t t = 0; t < threads; ++t)
        keying.emplace_back([&, t] {
            char16_t units[2 * maxCell];
            std::vector<char16_t>& arena = arenas[t];
            for (std::size_t row = records * t / threads; row < records * (t + 1) / threads;
                 ++row) {
                const int n = cellUnits(record(row), column, units);
                items[row] = {sortKey(QStringView(units, n), units + n), std::uint32_t(row)};
                cellAt[row] = {std::uint32_t(arena.size()), std::uint8_t(n)};
                arenaOf[row] = std::uint16_t(t);
                arena.insert(arena.end(), units, units + 2 * n);
            }
        });
    for (std::thread& thread : keying)
        thread.join();
    const auto cellOf = [&](std::uint32_t row, int half) {
        const int n = cellAt[row].second;
        return std::u16string_view(arenas[arenaOf[row]].data() + cellAt[row].first + half * n,
                                   std::size_t(n));
    };
    // The order of compareCells, from what was kept: keys, then folded
    // texts, then the units themselves.
    const auto before = [&](const Item& a, const Item& b) {
        if (const int c = compareSortKeys(a.key, b.key); c != 0)
            return c < 0;
        int c = 0;
        if (!a.key.isText && (!a.key.exact || !b.key.exact)) {
            const std::u16string_view x = cellOf(a.row, 0), y = cellOf(b.row, 0);
            c = compareCells(QStringView(x.data(), qsizetype(x.size())),
                             QStringView(y.data(), qsizetype(y.size())));
        } else {
            if (a.key.isText && (!a.key.exact || !b.key.exact))
                c = cellOf(a.row, 1).compare(cellOf(b.row, 1));
            if (c == 0)
                c = cellOf(a.row, 0).compare(cellOf(b.row, 0));
        }
        return c != 0 ? c < 0 : a.row < b.row;
    };
    // A plain parallel sort: a chunk per thread sorted side by side, then
    // neighbouring chunks merged in pairs, the pairs side by side.
    std::vector<std::size_t> bounds;
    for (std::size_t t = 0; t <= threads; ++t)
        bounds.push_back(records * t / threads);
    {
        std::vector<std::thread> pool;
        for (std::size_t t = 0; t < threads; ++t)
            pool.emplace_back([&, t] {
                std::sort(items.begin() + std::ptrdiff_t(bounds[t]),
                          items.begin() + std::ptrdiff_t(bounds[t + 1]), before);
            });
        for (std::thread& thread : pool)
            thread.join();
    }
    std::vector<Item> merged(records);
    while (bounds.size() > 2) {
        std::vector<std::size_t> next;
        std::vector<std::thread> pool;
        for (std::size_t c = 0; c + 1 < bounds.size(); c += 2) {
            next.push_back(bounds[c]);
            if (c + 2 >= bounds.size()) { // an odd chunk out
                std::copy(items.begin() + std::ptrdiff_t(bounds[c]),
                          items.begin() + std::ptrdiff_t(bounds[c + 1]),
                          merged.begin() + std::ptrdiff_t(bounds[c]));
                continue;
            }
            pool.emplace_back([&, c] {
                const auto at = [&](std::size_t i) { return items.begin() + std::ptrdiff_t(i); };
                std::merge(at(bounds[c]), at(bounds[c + 1]), at(bounds[c + 1]), at(bounds[c + 2]),
                           merged.begin() + std::ptrdiff_t(bounds[c]), before);
            });
        }
        next.push_back(records);
        for (std::thread& thread : pool)
            thread.join();
        items.swap(merged);
        bounds.swap(next);
    }

    const std::size_t blocks = (records + recordsPerBlock - 1) / recordsPerBlock;
    for (std::size_t first = 0; first < blocks; first += 2 * threads) {
        const std::size_t count = std::min(2 * threads, blocks - first);
        std::vector<std::string> texts(count);
        std::vector<std::thread> pool;
        for (std::size_t b = 0; b < count; ++b)
            pool.emplace_back([&, b] {
                const std::size_t begin = (first + b) * recordsPerBlock;
                const std::size_t end = std::min(records, begin + recordsPerBlock);
                for (std::size_t k = begin; k < end; ++k)
                    putRow(record(items[k].row), texts[b]);
            });
        for (std::thread& thread : pool)
            thread.join();
        for (const std::string& text : texts)
            std::fwrite(text.data(), 1, text.size(), stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2)
        return convert(argv[1]);
    if (argc == 4 && std::strcmp(argv[2], "--sort") == 0) {
        const int column = std::atoi(argv[3]) - 1;
        if (column >= 0 && column < cell::Count)
            return convertSorted(argv[1], column);
    }
    std::fprintf(stderr, "usage: csv_yardstick DB [--sort N]\n");
    return 2;
}
