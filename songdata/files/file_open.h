#pragma once

#include "songdata/files/file_result.h"

#include <QFile>
#include <QString>

// Opening files the way the program's reads and writes need: a read takes
// only an ordinary file and never waits on a pipe; an in-place write never
// waits for a pipe's reader.

// True for a name that was garbled on its way in (a replacement character
// where the system gave bytes that were not text) and names no file: using
// it would create or write a different file from the one the user meant.
bool isUnusableName(const QString& path);

// Opens path for reading when it is an ordinary file (or a link to one).
FileResult openForReading(QFile& file, const QString& path);

// Opens path for writing into the existing file or device itself; cut
// empties an ordinary file first. Unbuffered, so that every write reports
// what reached the file.
FileResult openInPlace(QFile& file, const QString& path, bool cut);

// The kind of a failed open of path, judged from what is on disk now.
FileError openFailureKind(const QString& path, FileAction action);
