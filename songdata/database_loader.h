#pragma once

#include "file_result.h"
#include "song_list.h"

#include <QString>

enum class MissingDatabase { Create, Fail };

// Replaces the rows of list with one row per complete record of the file at
// path, every mark off. Bytes after the last complete record are ignored.
// On a failure part-way the rows read so far stay. A path that names no file
// gets an empty file when missing is Create.
FileResult loadDatabase(const QString& path, SongList& list,
                        MissingDatabase missing = MissingDatabase::Create);
