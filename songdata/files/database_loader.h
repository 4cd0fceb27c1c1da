#pragma once

#include "songdata/files/file_result.h"
#include "songdata/list/song_list.h"

#include <QIODevice>
#include <QString>
#include <functional>
#include <memory>

enum class MissingDatabase { Create, Fail };

// The room a load reads its records into (16 MB for a stream, 8 MB for a
// file read in place, fewer for a small file), for a caller that keeps it
// from one load to the next or to the end of the process: giving 16 MB back
// to the system takes about 2.5 ms on one thread, once every core has
// touched its pages. Its bytes are left unset.
class ReadRoom
{
public:
    // At least bytes of room, starting on a page boundary: the kernel copies
    // into an aligned buffer several times faster than into one a few bytes
    // past it.
    char* reserve(std::size_t bytes);

private:
    static constexpr std::size_t pageSize = 4096;
    std::unique_ptr<char[]> m_storage;
    char* m_begin = nullptr;
    std::size_t m_size = 0;
};

// Replaces the rows of list with one row per complete record of the file at
// path, every mark off. Bytes after the last complete record are ignored.
// On a failure part-way the rows read so far stay. A path that names no file
// gets an empty file when missing is Create. Only an ordinary file (or a
// link to one) is read.
FileResult loadDatabase(const QString& path, SongList& list,
                        MissingDatabase missing = MissingDatabase::Create);
// The same, reading into room, which the caller keeps.
FileResult loadDatabase(const QString& path, SongList& list, MissingDatabase missing,
                        ReadRoom& room);

// Appends one row per complete record read from device until its end; a
// read that fails keeps the rows read so far. expectedSize, when known,
// lets the list take its room at once: an ordinary file is then read in
// place (SongList::LoadInPlace) as far as that size says, every core taking
// chunks of it, and in runs past it.
FileResult loadRecords(QIODevice& device, qint64 expectedSize, const QString& path, SongList& list);

// Reads the database at path to its end without holding more than about
// 16 MB of it: every complete record, in order, goes to take(records,
// count) in runs, and a take that returns false stops the reading there.
FileResult streamRecords(const QString& path,
                         const std::function<bool(const char* records, std::size_t count)>& take);
// The same, reading into room, which the caller keeps.
FileResult streamRecords(const QString& path,
                         const std::function<bool(const char* records, std::size_t count)>& take,
                         ReadRoom& room);

// Where the records of a database streamed in chunks go: each chunk is
// made in a slot of its own, side by side with others, and handed on in the
// order of the file once complete.
class RecordSink
{
public:
    virtual ~RecordSink() = default;
    // Room for at least slots chunks at once, before those slots are used.
    virtual void prepare(std::size_t slots) = 0;
    // A chunk of up to records records begins in slot: what it held goes.
    virtual void start(std::size_t slot, std::size_t records) = 0;
    // The chunk's next count records, on the thread that read them; the
    // slots of chunks in progress at once are never the same. Returns false
    // to stop the reading.
    virtual bool add(std::size_t slot, const char* records, std::size_t count) = 0;
    // The chunk in slot is complete and its turn has come: one call at a
    // time, in the order of the file. Returns false to stop the reading.
    virtual bool emit(std::size_t slot) = 0;
};

// Reads the database at path to its end, every complete record in order
// going to sink, a bounded number of chunks at a time whatever the file's
// size. An ordinary file is read in chunks side by side, each taken by a
// thread as it comes free, as far as its size says, and in runs past it;
// anything else in runs, in turn. A sink that stops the reading makes it a
// success.
FileResult streamRecords(const QString& path, RecordSink& sink, ReadRoom& room);

// Hands count records to sink as the chunks of one run: made side by side,
// one chunk per core, and emitted in order. Returns false when the sink
// stopped.
bool streamRun(RecordSink& sink, const char* records, std::size_t count);
