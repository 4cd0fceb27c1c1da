#pragma once

#include "songdata/files/file_result.h"
#include "songdata/files/record_index.h"
#include "songdata/list/song_record.h"
#include "songdata/list/uninitialized_allocator.h"

#include <QString>
#include <cstdint>
#include <vector>

// The records of a jukebox list written earlier, each distinct record once
// with the number of times the list holds it.
struct SavedList
{
    // Both set by whoever adds the entry: the reading fills half a million
    // of them side by side, in room nobody zeroes first.
    struct Entry
    {
        RecordBytes bytes;
        std::size_t copies;
    };
    UnsetVector<Entry> entries;  // in the order of their first copy
    std::size_t recordCount = 0; // every copy counted
    qint64 cutBytes = 0;         // of a last record that is not complete
    // The entries by their bytes, as the reading placed them, so that
    // finding the list's rows does not hash and place every entry again;
    // empty when the entries were put together otherwise.
    RecordIndex index;
};

// Reads the list at path: an ordinary file, as many complete records as it
// held when opened, read and indexed on every core. The three bytes "0\r\n" of a list with nothing
// marked hold no record; any other bytes after the last complete record are counted in cutBytes and
// otherwise ignored.
FileResult readSavedList(const QString& path, SavedList& list);
