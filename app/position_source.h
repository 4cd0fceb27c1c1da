#pragma once

#include "app/position_list.h"

#include <QFile>
#include <QString>

// Where a --mark value's positions come from: the value itself, or with
// "@FILE" the list in that file (an ordinary file only, never a pipe or a
// device) and with "-" the list on standard input, for lists too long for one
// argument. A file or standard input is read a piece at a time, never more
// than maxPositionListBytes, and never kept whole.
class PositionSource
{
public:
    enum class Outcome { Read, CannotRead, Bad };

    explicit PositionSource(QString value);

    // Opens the file or standard input, so that a list that cannot be read
    // is said before any work; false, with why in error, when it cannot.
    bool open(QString& error);

    // Hands every position or range to take, in the order of the list. On
    // CannotRead error says why; on Bad it is the first bad item.
    Outcome read(const PositionListReader::Take& take, QString& error);

    bool isArgument() const { return m_argument; }

private:
    const QString m_value;
    const bool m_argument;
    QFile m_file;
};

// No real list comes near this: a million positions take a few megabytes.
constexpr qint64 maxPositionListBytes = 64 * 1024 * 1024;
