#pragma once

#include <QString>
#include <optional>

// The text of a --mark value: the value itself, or with "@FILE" the list in
// that file and with "-" the list on standard input, for lists too long for
// one argument. In a file or on standard input, line breaks and blanks
// separate positions as commas do. Returns nothing, and says why in error,
// when the list cannot be read.
std::optional<QString> positionListText(const QString& value, QString& error);

// No real list comes near this: a million positions take a few megabytes.
constexpr qint64 maxPositionListBytes = 64 * 1024 * 1024;
