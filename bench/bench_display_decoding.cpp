/*
 * Times three ways of decoding the same text fields: plain code page 932, the default display
 * decoding, and display decoding with code page 949 as the foreign encoding. Each benchmark hands
 * its decoder to decodeAll, which picks one of three field sets by the benchmark's argument and
 * decodes the whole set once per iteration. The sets are built on first use, outside the timed
 * loop, and shared, so that every decoder sees identical bytes. Compare figures only between runs
 * with the same argument.
 */
#include "bench/database_generator.h"
#include "songdata/text/cp932.h"
#include "songdata/text/display_decoding.h"
#include "songdata/list/song_record.h"

#include <QFile>
#include <QList>
#include <benchmark/benchmark.h>
#include <vector>

// The cost of showing text fields under the default choice (code page 932
// with UTF-8 recognised) against the plain code page 932 decoding that the
// list used before, measured in the same run on the same fields.
namespace {

using Fields = std::vector<QByteArray>;

// Copies exactly width bytes, so the result outlives the file's buffer; whitespace goes from both
// ends, but NUL bytes stay.
QByteArray trimmed(const char* field, int width)
{
    return QByteArray(field, width).trimmed();
}

// Title, genre and artist of each record of a generated database.
Fields generatedFields()
{
    QFile file(generatedDatabase(100000));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    Fields fields;
    using namespace recordLayout;
    // The condition leaves out a partial record at the end: two and a half records give two, hence
    // six fields.
    for (qsizetype at = 0; at + size <= bytes.size(); at += size) {
        const char* record = bytes.constData() + at;
        fields.push_back(trimmed(record + titleOffset, titleWidth));
        fields.push_back(trimmed(record + genreOffset, genreWidth));
        fields.push_back(trimmed(record + artistOffset, artistWidth));
    }
    return fields;
}

// Titles and artists of real charts, in code page 932 where they fit it
// and as UTF-8 where they do not.
Fields realFields()
{
    QFile file(QStringLiteral(TORVIN_SHARED_DATA "/bms-tables.tsv"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    Fields fields;
    // The first line is skipped and gives no fields.
    file.readLine();
    while (!file.atEnd()) {
        const QList<QByteArray> columns = file.readLine().split('\t');
        for (const int column : {3, 4}) {
            if (column >= columns.size())
                continue;
            // The last column still carries its line break, which the trimming removes.
            const QString text = QString::fromUtf8(columns[column]).trimmed();
            const QByteArray cp932 = cp932::encode(text);
            // Only a text that survives the round trip is kept in code page 932. A Hangul title
            // cannot come back unchanged, so it is stored as UTF-8.
            fields.push_back(cp932::decode(cp932) == text ? cp932 : text.toUtf8());
        }
    }
    return fields;
}

Fields onlyAscii(const Fields& all)
{
    Fields fields;
    for (const QByteArray& field : all) {
        // Without the cast, a signed char holding 0x83 would be negative and pass as ASCII. An
        // empty field passes too.
        if (std::all_of(field.begin(), field.end(), [](char c) { return uchar(c) < 0x80; }))
            fields.push_back(field);
    }
    return fields;
}

// The first call builds all three sets, whichever is asked for. realAscii is made from real and
// must come after it. The order of sets has to match the names in fieldSetName, and which must be
// 0 to 2.
const Fields& fieldSet(int which)
{
    static const Fields real = realFields();
    static const Fields generated = generatedFields();
    static const Fields realAscii = onlyAscii(real);
    static const Fields* const sets[] = {&real, &generated, &realAscii};
    return *sets[which];
}

const char* fieldSetName(int which)
{
    const char* names[] = {"real titles", "generated", "real ASCII-only"};
    return names[which];
}

// decode writes a field's UTF-16 units to the buffer it is given and returns how many there are.
template <typename Decode> void decodeAll(benchmark::State& state, Decode decode)
{
    const Fields& fields = fieldSet(int(state.range(0)));
    if (fields.empty()) {
        state.SkipWithError("no fields to decode");
        return;
    }
    // Every field overwrites the same buffer, and decode is not told its size, so no field may
    // decode to more than 256 units.
    std::vector<char16_t> out(256);
    std::int64_t bytes = 0;
    for (const QByteArray& field : fields)
        bytes += field.size();
    for (auto _ : state) {
        std::size_t units = 0;
        for (const QByteArray& field : fields)
            units += decode(field, out.data());
        // Using the sum keeps the compiler from dropping the decoding as dead work.
        benchmark::DoNotOptimize(units);
    }
    state.SetLabel(fieldSetName(int(state.range(0))));
    // An item is one field, so the rate reads as fields per second.
    state.SetItemsProcessed(state.iterations() * std::int64_t(fields.size()));
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_Cp932Yardstick(benchmark::State& state)
{
    decodeAll(state, [](const QByteArray& field, char16_t* out) {
        return cp932::decode(reinterpret_cast<const unsigned char*>(field.constData()),
                             std::size_t(field.size()), out);
    });
}
// Runs arguments 0, 1 and 2, the indexes of fieldSet; a further set needs this range widened in
// all three registrations.
BENCHMARK(BM_Cp932Yardstick)->DenseRange(0, 2);

void BM_DisplayDefault(benchmark::State& state)
{
    decodeAll(state, [](const QByteArray& field, char16_t* out) {
        return decodeForDisplay(field.constData(), std::size_t(field.size()), out,
                                DisplayEncoding{});
    });
}
BENCHMARK(BM_DisplayDefault)->DenseRange(0, 2);

void BM_DisplayKorean(benchmark::State& state)
{
    decodeAll(state, [](const QByteArray& field, char16_t* out) {
        return decodeForDisplay(field.constData(), std::size_t(field.size()), out,
                                DisplayEncoding{true, ForeignEncoding::Cp949});
    });
}
BENCHMARK(BM_DisplayKorean)->DenseRange(0, 2);

} // namespace

BENCHMARK_MAIN();
