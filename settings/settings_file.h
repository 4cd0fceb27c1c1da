#pragma once

#include "settings/settings_target.h"
#include "songdata/files/file_result.h"

#include <QString>
#include <array>
#include <cstdint>

// The live values that the settings file stores.
struct SettingsValues
{
    int saveSettings = 0;
    int highlightMarked = 0;
    int reopenLast = 0;
    std::int32_t backColor = 0;
    std::int32_t foreColor = 0;
    QString fontName;
    double fontSize = 0;
    std::array<float, 10> columnWidths{};
    QString currentFile;
};

// "option.ini": fifteen lines of delimited text, read once at start-up and
// written at close.
namespace SettingsFile {

inline const QString fileName = QStringLiteral("option.ini");

// The written file is about a hundred bytes; even a font name and a path of
// the longest kinds stay far below this. A larger file is not read at all.
constexpr qint64 largestFile = 1 << 20;

// Applies the stored values to target in the file's order and stops at the
// first failure: a missing or short file, a field that does not convert, a
// value refused. Only an ordinary file of at most largestFile bytes is read;
// anything else applies nothing. Returns whether every value was applied.
bool read(SettingsTarget& target, const QString& path = fileName);

// The file's bytes for these values. A current file that code page 932
// cannot encode is stored as the empty path.
QByteArray contents(const SettingsValues& values);

// Writes the file when saveSettings is 1 and leaves it alone otherwise. An
// ordinary file is replaced whole or not at all (WholeFileWriter).
FileResult write(const SettingsValues& values, const QString& path = fileName);

} // namespace SettingsFile
