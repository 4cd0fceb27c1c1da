#include "settings/settings_file.h"

#include "settings/delimited_text_reader.h"
#include "settings/delimited_text_writer.h"
#include "songdata/text/cp932.h"
#include "songdata/files/file_open.h"
#include "songdata/files/whole_file_writer.h"

#include <QFile>
#include <cmath>

namespace SettingsFile {
namespace {

// A flag state: the number rounded, halves to the even neighbour; only
// 0, 1 and 2 are states.
std::optional<int> state(double value)
{
    const double rounded = std::nearbyint(value);
    if (!(rounded >= 0 && rounded <= 2))
        return std::nullopt;
    return int(rounded);
}

// A path that code page 932 cannot hold would come back with '?' in it and
// name another file; storing none makes the next start ask instead.
QString storablePath(const QString& path)
{
    return cp932::decode(cp932::encode(path)) == path ? path : QString();
}

bool applyFlags(DelimitedTextReader& in, SettingsTarget& target)
{
    const auto a = in.single();
    const auto b = in.single();
    const auto c = in.single();
    if (!a || !b || !c)
        return false;
    const auto save = state(*a);
    if (!save || !target.setSaveSettings(*save))
        return false;
    const auto highlight = state(*b);
    if (!highlight || !target.setHighlightMarked(*highlight))
        return false;
    // The timer follows the number as read: 0.25 is state 0, yet it runs.
    if (!target.setTimerEnabled(*b != 0))
        return false;
    const auto reopen = state(*c);
    return reopen && target.setReopenLast(*reopen);
}

bool applyColours(DelimitedTextReader& in, SettingsTarget& target)
{
    const auto back = in.int32();
    const auto fore = in.int32();
    return back && fore && target.setBackColor(*back) && target.setForeColor(*fore);
}

bool applyFont(DelimitedTextReader& in, SettingsTarget& target)
{
    const auto name = in.string();
    if (!name || !target.setFontName(*name))
        return false;
    const auto size = in.single();
    return size && target.setFontSize(*size);
}

bool applyWidths(DelimitedTextReader& in, SettingsTarget& target)
{
    for (int column = 1; column <= 10; ++column) {
        const auto width = in.single();
        if (!width || !target.setColumnWidth(column, *width))
            return false;
    }
    return true;
}

bool applyCurrentFile(DelimitedTextReader& in, SettingsTarget& target)
{
    const auto path = in.string();
    return path && target.setCurrentFile(*path);
}

} // namespace

bool read(SettingsTarget& target, const QString& path)
{
    QFile file;
    if (!openForReading(file, path).ok())
        return false;
    // One byte more than the cap tells a file that is too large from one
    // that just fits.
    const QByteArray bytes = file.read(largestFile + 1);
    file.close();
    if (bytes.size() > largestFile)
        return false;
    DelimitedTextReader in(bytes);
    return applyFlags(in, target) && applyColours(in, target) && applyFont(in, target) &&
           applyWidths(in, target) && applyCurrentFile(in, target);
}

QByteArray contents(const SettingsValues& v)
{
    DelimitedTextWriter out;
    out.int16(std::int16_t(v.saveSettings))
        .int16(std::int16_t(v.highlightMarked))
        .int16(std::int16_t(v.reopenLast))
        .endLine();
    out.int32(v.backColor).int32(v.foreColor).endLine();
    out.string(v.fontName).endLine();
    out.fixed4(v.fontSize).endLine();
    for (const float width : v.columnWidths)
        out.single(width).endLine();
    out.string(v.reopenLast == 1 ? storablePath(v.currentFile) : QString()).endLine();
    return out.bytes();
}

FileResult write(const SettingsValues& values, const QString& path)
{
    if (values.saveSettings != 1)
        return FileResult::success();
    WholeFileWriter file(path);
    if (FileResult r = file.open(); !r.ok())
        return r;
    const QByteArray bytes = contents(values);
    if (FileResult r = file.write(bytes.constData(), bytes.size()); !r.ok())
        return r;
    return file.commit();
}

} // namespace SettingsFile
