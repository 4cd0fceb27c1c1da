#pragma once

#include "songdata/files/file_result.h"
#include "songdata/list/song_list.h"

#include <QIODevice>
#include <QString>
#include <functional>

enum class MissingDatabase { Create, Fail };

// Replaces the rows of list with one row per complete record of the file at
// path, every mark off. Bytes after the last complete record are ignored.
// On a failure part-way the rows read so far stay. A path that names no file
// gets an empty file when missing is Create. Only an ordinary file (or a
// link to one) is read.
FileResult loadDatabase(const QString& path, SongList& list,
                        MissingDatabase missing = MissingDatabase::Create);

// Appends one row per complete record read from device until its end; a
// read that fails keeps the rows read so far. expectedSize, when known,
// lets the list take its room at once.
FileResult loadRecords(QIODevice& device, qint64 expectedSize, const QString& path, SongList& list);

// Reads the database at path to its end without holding more than about
// 16 MB of it: every complete record, in order, goes to take(records,
// count) in runs, and a take that returns false stops the reading there.
FileResult streamRecords(const QString& path,
                         const std::function<bool(const char* records, std::size_t count)>& take);
