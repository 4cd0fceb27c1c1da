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
