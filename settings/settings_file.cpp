#include "settings/settings_file.h"

#include "settings/delimited_text_reader.h"
#include "settings/delimited_text_writer.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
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
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    DelimitedTextReader in(file.readAll());
    file.close();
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
    out.string(v.reopenLast == 1 ? v.currentFile : QString()).endLine();
    return out.bytes();
}

FileResult write(const SettingsValues& values, const QString& path)
{
    if (values.saveSettings != 1)
        return FileResult::success();
    const QString shown = QDir::toNativeSeparators(path);
    // Unbuffered, so that a short write (a full disk) shows in write()'s
    // result: a buffered QSaveFile can commit a cut file (QTBUG-75077).
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return FileResult::failure(
            QStringLiteral("%1: cannot write: %2").arg(shown, file.errorString()));
    const QByteArray bytes = contents(values);
    if (const qint64 written = file.write(bytes); written != bytes.size()) {
        const QString why = writeFailure(written, bytes.size(), file.errorString());
        file.cancelWriting();
        return FileResult::failure(QStringLiteral("%1: write failed: %2").arg(shown, why));
    }
    if (!file.commit())
        return FileResult::failure(
            QStringLiteral("%1: write failed: %2").arg(shown, file.errorString()));
    return FileResult::success();
}

} // namespace SettingsFile
