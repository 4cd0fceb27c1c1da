#include "songdata/tables/html_entities.h"

namespace {

struct NamedReference
{
    const char16_t* name;
    char16_t unit;
};

constexpr NamedReference namedReferences[] = {
    {u"amp", u'&'},  {u"lt", u'<'},    {u"gt", u'>'},
    {u"quot", u'"'}, {u"apos", u'\''}, {u"nbsp", u'\u00A0'},
};

// The character a reference names, "#39" or "amp" without & and ;, or
// none (0) when it names nothing.
char32_t referenced(QStringView name)
{
    if (name.startsWith(u'#')) {
        bool ok = false;
        const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
        const uint code = name.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
        const bool valid = ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code < 0xE000);
        return valid ? char32_t(code) : 0;
    }
    for (const NamedReference& reference : namedReferences) {
        if (name == QStringView(reference.name))
            return reference.unit;
    }
    return 0;
}

} // namespace

QString decodeHtmlEntities(const QString& text)
{
    if (!text.contains(u'&'))
        return text;
    constexpr qsizetype longestName = 10;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        // The ';' is looked for among the next few characters only: a search
        // to the end from every '&' made a text of many '&' and no ';' (a
        // hostile table's title of megabytes) take hours.
        const qsizetype nameLength =
            text[i] == u'&' ? QStringView(text).mid(i + 1, longestName + 1).indexOf(u';') : -1;
        const char32_t code =
            nameLength > 0 ? referenced(QStringView(text).mid(i + 1, nameLength)) : 0;
        if (code == 0) {
            out += text[i++];
            continue;
        }
        const char32_t units[] = {code};
        out += QString::fromUcs4(units, 1);
        i += nameLength + 2;
    }
    return out;
}
