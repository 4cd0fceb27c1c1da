#pragma once

#include "songdata/song_list.h"

#include <QStringList>
#include <cstdio>

// Writes every row as one CSV record (RFC 4180, UTF-8, CR LF): the eleven
// cells as the list holds them, escaped bytes shown as U+FFFD. Returns false
// when the output could not be written.
bool writeCsvRows(const SongList& list, std::FILE* out);

// Writes one CSV record of the given fields, as writeCsvRows writes a row.
bool writeCsvRecord(const QStringList& fields, std::FILE* out);
