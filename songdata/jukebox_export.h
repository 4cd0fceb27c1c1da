#pragma once

#include "songdata/file_result.h"
#include "songdata/song_list.h"

#include <QString>

// Writes the marked rows, top to bottom, as records 1, 2, 3 … of a jukebox
// list at path; with no row marked the file is the three bytes "0\r\n".
// The file is written beside the target and renamed over it, so a failure
// leaves whatever the target held before.
FileResult exportMarkedRows(const SongList& list, const QString& path);
