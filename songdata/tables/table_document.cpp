/*
 * Turns the bytes of a table's page, header or data into a TableDocument, and a header with its
 * entries into a DifficultyTable. The bytes become UTF-8 first, and the first character that is
 * not a space then picks the JSON readers or the search for a meta tag. Failures come back as the
 * document's error, with its other fields left at their defaults. Entries keep their duplicates
 * until assembleTable drops them and settles the order of the levels.
 */
#include "songdata/tables/table_document.h"

#include "songdata/tables/document_encoding.h"
#include "songdata/tables/html_entities.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

namespace {

char firstNonSpace(const QByteArray& bytes)
{
    for (const char c : bytes) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return c;
    }
    return '\0';
}

// A JSON value as text: a string as it is, a number in its decimal form
// (12, not 12.0), anything else (null, missing) as nothing.
QString jsonText(const QJsonValue& value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Below 1e15 a whole double converts to qint64 exactly, so 12.0 gives "12". Other numbers
        // take QString's general form of six significant digits: 2.5 gives "2.5".
        if (std::floor(number) == number && std::fabs(number) < 1e15)
            return QString::number(qint64(number));
        return QString::number(number);
    }
    return {};
}

QString tableText(const QJsonValue& value)
{
    // Decoding comes before trimming, so that an &nbsp; at either end turns into a space character
    // that trimmed() removes.
    return decodeHtmlEntities(jsonText(value)).trimmed();
}

// Hex digits of the given length in lower case; anything else ("", "null",
// a cut value) as none.
QString hexDigest(const QJsonValue& value, int length)
{
    const QString text = jsonText(value).trimmed().toLower();
    // A digest that fails these checks becomes empty, which the rest of the code reads as not
    // given: the entry then goes by its other digest or by its texts.
    if (text.size() != length)
        return {};
    for (const QChar c : text) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return {};
    }
    return text;
}

TableEntry entryOf(const QJsonObject& object)
{
    TableEntry entry;
    entry.level = tableText(object.value(QLatin1String("level")));
    entry.title = tableText(object.value(QLatin1String("title")));
    entry.artist = tableText(object.value(QLatin1String("artist")));
    entry.md5 = hexDigest(object.value(QLatin1String("md5")), 32);
    entry.sha256 = hexDigest(object.value(QLatin1String("sha256")), 64);
    // Addresses skip the entity decoding that tableText applies, so an & in a query string stays
    // as written.
    entry.url = jsonText(object.value(QLatin1String("url"))).trimmed();
    entry.urlDiff = jsonText(object.value(QLatin1String("url_diff"))).trimmed();
    return entry;
}

TableDocument failed(TableError error)
{
    TableDocument document;
    document.error = error;
    return document;
}

TableDocument readHeader(const QJsonObject& object)
{
    TableDocument document;
    document.kind = DocumentKind::Header;
    document.header.dataAddress = jsonText(object.value(QLatin1String("data_url"))).trimmed();
    if (document.header.dataAddress.isEmpty())
        return failed(TableError::NotAHeader);
    document.header.name = tableText(object.value(QLatin1String("name")));
    document.header.symbol = tableText(object.value(QLatin1String("symbol")));
    for (const QJsonValue& level : object.value(QLatin1String("level_order")).toArray()) {
        const QString text = tableText(level);
        if (!text.isEmpty())
            document.header.levelOrder << text;
    }
    return document;
}

TableDocument readData(const QJsonArray& array)
{
    TableDocument document;
    document.kind = DocumentKind::Data;
    for (const QJsonValue& value : array) {
        // Values that are not objects are skipped one by one. [1, {…}] gives one entry, [1, 2]
        // fails below, and [] is valid data without entries.
        if (value.isObject())
            document.entries.push_back(entryOf(value.toObject()));
    }
    // Entries are objects; an array of anything else is some other JSON.
    if (document.entries.empty() && !array.isEmpty())
        return failed(TableError::NotEntries);
    return document;
}

// The content of the first <meta> whose name is bmstable. Attributes come
// in any order, in either quote style or none, over several lines.
QString bmstableMeta(const QString& page)
{
    static const QRegularExpression meta(QStringLiteral("<meta\\b([^>]*)>"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression attribute(
        QStringLiteral("([a-zA-Z_:-]+)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'>]+))"));
    auto metas = meta.globalMatch(page);
    while (metas.hasNext()) {
        const QString attributes = metas.next().captured(1);
        QString name;
        QString content;
        bool hasContent = false;
        auto pairs = attribute.globalMatch(attributes);
        while (pairs.hasNext()) {
            const auto pair = pairs.next();
            const QString key = pair.captured(1).toLower();
            // At most one of the three groups takes part in a match (double-quoted, single-quoted,
            // bare) and the others are empty, so joining them gives the value.
            const QString value = pair.captured(2) + pair.captured(3) + pair.captured(4);
            if (key == QLatin1String("name"))
                name = value.trimmed();
            else if (key == QLatin1String("content")) {
                content = value;
                hasContent = true;
            }
        }
        // Judged only after the whole tag is read, since content may stand before name. A bmstable
        // tag with empty content ends the search too, and readTableDocument then reports
        // NoTableInPage.
        if (hasContent && name.compare(QLatin1String("bmstable"), Qt::CaseInsensitive) == 0)
            return decodeHtmlEntities(content).trimmed();
    }
    return {};
}

bool isLevelListed(const QSet<QString>& listed, const QString& level)
{
    return listed.contains(level);
}

} // namespace

TableDocument readTableDocument(const QByteArray& bytes, QByteArrayView charset)
{
    const QByteArray text = documentUtf8(bytes, charset);
    const char first = firstNonSpace(text);
    // Text that starts like JSON but does not parse is NotJson and is not tried as a page. An
    // empty document gives '\0' here and ends as NoTableInPage.
    if (first == '{' || first == '[') {
        QJsonParseError error;
        const QJsonDocument json = QJsonDocument::fromJson(text, &error);
        if (error.error != QJsonParseError::NoError)
            return failed(TableError::NotJson);
        return json.isObject() ? readHeader(json.object()) : readData(json.array());
    }
    TableDocument page;
    page.headerAddress = bmstableMeta(QString::fromUtf8(text));
    if (page.headerAddress.isEmpty())
        return failed(TableError::NoTableInPage);
    return page;
}

int compareNaturally(const QString& a, const QString& b)
{
    // Walks both texts together, taking digit runs as units. For "sl2" and "sl10" the letters
    // agree, then the runs "2" and "10" differ in length, so "sl2" comes first. Runs are compared
    // as text and never converted, so a long one cannot overflow.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i;
            qsizetype ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            // Leading zeros do not count; then the longer run is the larger.
            QStringView da = QStringView(a).mid(i, ei - i);
            QStringView db = QStringView(b).mid(j, ej - j);
            // One digit is always kept, so "0" and "00" both come down to "0".
            while (da.size() > 1 && da.front() == u'0')
                da = da.mid(1);
            while (db.size() > 1 && db.front() == u'0')
                db = db.mid(1);
            if (da.size() != db.size())
                return da.size() < db.size() ? -1 : 1;
            if (const int c = da.compare(db); c != 0)
                return c;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    // Reached when the texts differ at most in leading zeros, such as "02" and "2". The plain
    // comparison orders those, so that 0 is returned for identical texts only.
    return a.compare(b);
}

DifficultyTable assembleTable(const TableHeader& header, std::vector<TableEntry> entries)
{
    DifficultyTable table;
    table.name = header.name;
    table.symbol = header.symbol;
    QSet<QString> seen;
    QStringList appearing;
    QSet<QString> levels;
    for (TableEntry& entry : entries) {
        // The prefixes keep the three kinds of key apart. MD5 goes first, so an entry with an MD5
        // and one with only a SHA-256 never count as duplicates. The arg() call fills all three
        // places at once, so a title that contains "%1" is left intact.
        const QString key =
            !entry.md5.isEmpty() ? QStringLiteral("m:") + entry.md5
            : !entry.sha256.isEmpty()
                ? QStringLiteral("s:") + entry.sha256
                : QStringLiteral("t:%1\n%2\n%3").arg(entry.level, entry.title, entry.artist);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        // Only entries that are kept get here, so a level seen solely on dropped duplicates is not
        // added.
        if (!levels.contains(entry.level)) {
            levels.insert(entry.level);
            appearing << entry.level;
        }
        table.entries.push_back(std::move(entry));
    }
    if (header.levelOrder.isEmpty()) {
        table.levels = appearing;
        return table;
    }
    QSet<QString> listed;
    // Listed levels stay even when no entry has them; repeats are dropped. With level_order 1, 2
    // and entries of levels 10, 2 and 3, the result is 1, 2, 3, 10.
    for (const QString& level : header.levelOrder) {
        if (!listed.contains(level)) {
            listed.insert(level);
            table.levels << level;
        }
    }
    QStringList unlisted;
    for (const QString& level : appearing) {
        if (!isLevelListed(listed, level))
            unlisted << level;
    }
    std::stable_sort(unlisted.begin(), unlisted.end(),
                     [](const QString& a, const QString& b) { return compareNaturally(a, b) < 0; });
    table.levels << unlisted;
    return table;
}

std::vector<std::size_t> DifficultyTable::entriesOfLevel(const QString& level) const
{
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The result holds indexes into entries, so it is valid only while that vector keeps its
        // order. Levels must be equal exactly, case included.
        if (entries[i].level == level)
            found.push_back(i);
    }
    return found;
}
