#pragma once

#include <QString>

// The outcome of reading or writing a file: empty on success, otherwise
// what went wrong, in words that name the file.
struct FileResult
{
    QString error;

    bool ok() const { return error.isEmpty(); }
    static FileResult success() { return {}; }
    static FileResult failure(const QString& message) { return {message}; }
};

// Why a write of size bytes gave written: the device's error, or for a short
// write (which sets none), what it means.
inline QString writeFailure(qint64 written, qint64 size, const QString& deviceError)
{
    if (written < 0)
        return deviceError;
    return QStringLiteral("only %1 of %2 bytes could be written (is the disk full?)")
        .arg(written)
        .arg(size);
}
