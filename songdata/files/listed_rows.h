#pragma once

#include "songdata/files/saved_list.h"
#include "songdata/list/song_list.h"

#include <cstdint>
#include <vector>

// Which rows a saved list marks: a row is one of the list's records when
// its record as loaded, or as the export would write it, has the same bytes. Each copy in
// the list stands for one row, so a record held twice marks two equal rows
// where there are two, the topmost first.
struct ListedRows
{
    std::vector<std::uint32_t> rows; // top to bottom
    std::size_t found = 0;           // copies of the list that mark a row here
    std::size_t notFound = 0;        // copies left without an equal row
};

ListedRows findListedRows(const SongList& list, const SavedList& saved);

// Turns the marks of those rows on; marks already on stay on.
void markListedRows(SongList& list, const ListedRows& listed);
