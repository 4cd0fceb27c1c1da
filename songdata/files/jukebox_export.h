#pragma once

#include "songdata/files/file_result.h"
#include "songdata/list/song_list.h"

#include <QString>

// Writes the marked rows, top to bottom, as records 1, 2, 3 … of a jukebox
// list at path; with no row marked the file is the three bytes "0\r\n".
// An ordinary file is replaced whole or not at all; what is not one (a
// device, a pipe, a hard-linked file) is written in place (WholeFileWriter).
FileResult exportMarkedRows(const SongList& list, const QString& path);
