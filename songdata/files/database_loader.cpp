#include "songdata/files/database_loader.h"

#include "songdata/files/chunked_read.h"
#include "songdata/files/file_open.h"
#include "songdata/files/positioned_read.h"
#include "songdata/parallel/parallel_for.h"

#include <QFile>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// About 16 MB a read: enough rows to share among the cores.
constexpr qint64 recordsPerRead = 76800;

FileResult createEmpty(const QString& path)
{
    if (isUnusableName(path))
        return FileResult::failure(FileError::UnusableName, FileAction::Write, path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return FileResult::failure(openFailureKind(path, FileAction::Write), FileAction::Write,
                                   path, file.errorString());
    return FileResult::success();
}

// What one filling of the buffer got: its bytes (whole records unless it
// is the last), whether the data ended there, and what failed, if anything.
struct Filled
{
    qint64 bytes = 0;
    bool last = false;
    QString failure;
};

// Fills buffer from device in turn, as it gives its data.
Filled fillInTurn(QIODevice& device, char* buffer, qint64 capacity)
{
    Filled filled;
    while (filled.bytes < capacity) {
        const qint64 got = device.read(buffer + filled.bytes, capacity - filled.bytes);
        if (got <= 0) {
            filled.last = true;
            if (got < 0)
                filled.failure = device.errorString();
            break;
        }
        filled.bytes += got;
    }
    return filled;
}

// The ordinary file device reads, which several threads can then read at
// positions of their own at once; null for anything else (a pipe, a socket,
// a device of Qt's own), which is read in turn.
QFile* positionedFile(QIODevice& device)
{
    auto* const file = qobject_cast<QFile*>(&device);
    if (!file || !file->isOpen() || file->isSequential())
        return nullptr;
#ifdef Q_OS_UNIX
    struct stat st
    {};
    if (::fstat(file->handle(), &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
#endif
    return file;
}

// Fills buffer from the file at offset, a slice of whole records per core,
// side by side: a single thread copying from the page cache is what held a
// load back while the packing had every core. The buffer reads as one read
// in turn would give it, up to the first slice that comes back short: the
// end of the file is there, or a read failed there (its slice then counts
// for nothing).
//
// Each slice is handed to look(slice, records, count) on the thread that
// read it, as soon as it is read, with the whole records it got.
template <typename Look>
Filled fillAt(PositionedRead& file, qint64 offset, char* buffer, const Parts& slices,
              const Look& look)
{
    std::vector<qint64> got(slices.size(), 0);
    std::vector<QString> errors(slices.size());
    parallelFor(slices, [&](std::size_t s, std::size_t begin, std::size_t end) {
        const qint64 at = qint64(begin) * recordLayout::size;
        got[s] = file.read(offset + at, buffer + at, qint64(end - begin) * recordLayout::size,
                           errors[s]);
        look(s, buffer + at, std::size_t(std::max<qint64>(got[s], 0) / recordLayout::size));
    });
    Filled filled;
    for (std::size_t s = 0; s < slices.size(); ++s) {
        if (got[s] < 0) {
            filled.last = true;
            filled.failure = errors[s];
            break;
        }
        filled.bytes += got[s];
        if (got[s] < qint64(slices.end(s) - slices.begin(s)) * recordLayout::size) {
            filled.last = true;
            break;
        }
    }
    return filled;
}

// Reads device to its end and hands every complete record, in order, to
// take(records, count) in runs of up to recordsPerRead (fewer for a file
// expected to be small). A take that returns false ends the reading there,
// as a success; a read that fails ends it after the records read before.
// Each run is cut into slices, the parts of slices, each handed to
// look(slice, records, count) before take sees the run: on the thread that
// read it, or on every core once the run is read in turn.
//
// One buffer, handed over full: an ordinary file is read into it at its
// offsets on every core (side by side where the system reads at a
// position, in turns elsewhere), anything else in turn.
// Reading the next run on a thread of its own while this one is packed was
// measured and bought nothing (see BENCHMARKS.md).
template <typename Look, typename Take>
FileResult readRecords(QIODevice& device, const Parts& slices, const QString& path, ReadRoom& room,
                       const Look& look, const Take& take)
{
    const qint64 capacity = qint64(slices.count()) * recordLayout::size;
    char* const buffer = room.reserve(std::size_t(capacity));
    QFile* const positioned = positionedFile(device);
    std::optional<PositionedRead> atPositions;
    if (positioned)
        atPositions.emplace(*positioned);
    qint64 offset = positioned ? device.pos() : 0;
    const auto fill = [&] {
        if (!atPositions) {
            const Filled filled = fillInTurn(device, buffer, capacity);
            const auto whole = std::size_t(filled.bytes / recordLayout::size);
            parallelFor(slices, [&](std::size_t s, std::size_t begin, std::size_t end) {
                const std::size_t records = begin < whole ? std::min(end, whole) - begin : 0;
                look(s, buffer + qint64(begin) * recordLayout::size, records);
            });
            return filled;
        }
        Filled filled = fillAt(*atPositions, offset, buffer, slices, look);
        offset += filled.bytes;
        // The device is left where a read in turn would have left it.
        device.seek(offset);
        return filled;
    };
    // The buffer holds a whole number of records, so it is handed over
    // either full of records or as the last one, with at most a cut record
    // at its end that is left out.
    for (;;) {
        const Filled filled = fill();
        const qint64 whole = filled.bytes / recordLayout::size;
        if (whole > 0 && !take(buffer, std::size_t(whole)))
            return FileResult::success();
        if (!filled.failure.isEmpty())
            return FileResult::failure(FileError::Failed, FileAction::Read, path, filled.failure);
        if (filled.last)
            return FileResult::success();
    }
}

// The slices of a run: a small file needs no 16 MB buffer; one that grows
// while it is read still gets read whole, a buffer at a time.
Parts runSlices(qint64 expectedSize)
{
    const qint64 records = expectedSize > 0
                               ? std::min(recordsPerRead, expectedSize / recordLayout::size + 1)
                               : recordsPerRead;
    constexpr std::size_t recordsPerSlice = 2048;
    return Parts(std::size_t(records), recordsPerSlice);
}

// A few hundred KB of records a read: a thread's own room for them stays in
// its cache while their rows are made.
constexpr std::size_t recordsPerPiece = 1024;
// The runs that read what a file holds past its size: most often nothing or
// a cut record, seldom more.
constexpr qint64 tailRunBytes = 2 * qint64(2048) * recordLayout::size;

// The order chunks are handed out in: the k-th to start is taken from a
// stripe of its own of the file (one stripe per thread), so that the
// threads that start side by side make rows far apart, each under a page
// table of its own. Past the chunks there are, none.
std::size_t spreadChunk(std::size_t k, std::size_t chunks, std::size_t threads)
{
    const std::size_t stripe = (chunks + threads - 1) / threads;
    return k % threads * stripe + k / threads;
}

// Reads the records of the file from offset on, as many as the list
// announced, in chunks side by side, each chunk read a piece at a time into
// the reading thread's own room and its rows made in their final places
// (SongList::LoadInPlace). The rows kept are those one read in turn would
// give: every chunk up to the first that came back short (the file's end
// is there, or a read failed there, a failed piece counting for nothing).
ChunkRead readInPlace(PositionedRead& file, qint64 offset, SongList::LoadInPlace& load,
                      ReadRoom& room)
{
    const std::size_t chunks = load.chunkCount();
    const Parts threads(chunks, 1);
    constexpr qint64 pieceBytes = qint64(recordsPerPiece) * recordLayout::size;
    // The threads use a piece each of the room, but it is taken at up to
    // 8 MB whatever their number (its pages are touched only where used):
    // glibc serves blocks from its heap up to the size of the largest block
    // it gave back to the system, and with the threads' pieces alone (3.4 MB
    // on 15 cores, less on fewer) a title sort after a 場所 sort in the
    // window peaked 2 MB higher, past the file's size under long folders.
    const std::size_t roomBytes =
        std::max(std::size_t(pieceBytes) * threads.size(),
                 std::min(std::size_t(8) << 20, load.chunkEnd(chunks - 1) * recordLayout::size));
    char* const rooms = room.reserve(roomBytes);
    std::vector<ChunkRead> read(chunks);
    ChunkHandOut handOut(chunks);
    const std::size_t handedOut = (chunks + threads.size() - 1) / threads.size() * threads.size();
    parallelFor(threads, [&](std::size_t thread, std::size_t, std::size_t) {
        char* const buffer = rooms + qint64(thread) * pieceBytes;
        for (std::size_t k = handOut.take(); k < handedOut; k = handOut.take()) {
            const std::size_t c = spreadChunk(k, chunks, threads.size());
            if (c >= chunks || c > handOut.firstShort())
                continue;
            load.start(c);
            read[c] = readChunk(
                file, offset, load.chunkBegin(c), load.chunkEnd(c), buffer, recordsPerPiece,
                [&](const char* records, std::size_t count) { load.pack(c, records, count); });
            load.finish(c);
            if (!read[c].whole)
                handOut.cutAt(c);
        }
    });
    const std::size_t last = std::min(handOut.firstShort(), chunks - 1);
    load.keep(last);
    ChunkRead all;
    all.bytes = qint64(load.chunkBegin(last)) * recordLayout::size + read[last].bytes;
    all.whole = read[last].whole;
    all.failure = read[last].failure;
    return all;
}

FileResult readAll(QIODevice& device, qint64 size, const QString& path, SongList& list,
                   ReadRoom& room)
{
    // An ordinary file is read in place as far as its size says, all at
    // once; what it holds past that (a cut record, or what it grew by since)
    // is read in runs as anything else is.
    QFile* const positioned = positionedFile(device);
    const qint64 from = positioned ? device.pos() : 0;
    bool pastTheSize = false;
    if (positioned && size - from >= recordLayout::size) {
        const auto records = std::size_t((size - from) / recordLayout::size);
        SongList::LoadInPlace load(list, records);
        PositionedRead file(*positioned);
        const ChunkRead read = readInPlace(file, from, load, room);
        // The device is left where a read in turn would have left it.
        device.seek(from + read.bytes);
        if (!read.failure.isEmpty())
            return FileResult::failure(FileError::Failed, FileAction::Read, path, read.failure);
        if (!read.whole)
            return FileResult::success();
        pastTheSize = true;
    }
    // The list takes its room at once, for as many rows as the size says
    // and for their text as the first run's says, so that a large database
    // neither grows by doubling (and briefly needs three times its size)
    // nor has its first run copied.
    if (!pastTheSize && size > 0)
        list.expectRows(std::size_t(size / recordLayout::size));
    const Parts slices = runSlices(pastTheSize ? tailRunBytes : size);
    SongList::PackedRun run(slices);
    return readRecords(
        device, slices, path, room,
        [&](std::size_t slice, const char* records, std::size_t count) {
            run.pack(slice, records, count);
        },
        [&](const char* records, std::size_t count) {
            list.appendPacked(run, records, count);
            return true;
        });
}

// Records a chunk of a stream: a few hundred KB of records, whose CSV
// several threads' chunks in flight hold in a few MB.
constexpr std::size_t streamChunkRecords = 2048;

// What streaming the chunks of a file got: what the chunks read as a read
// in turn would have (see readInPlace), and whether the sink stopped it.
struct Streamed
{
    ChunkRead read;
    bool stopped = false;
};

// Streams the records of the file from offset on, records of them, to
// sink: threads take the chunks in order as they come free, each read a
// piece at a time into the thread's own room and added to the chunk's
// slot, and the thread that finishes the chunk whose turn it is emits it
// and every chunk after it finished meanwhile. A chunk waits for its slot
// until the chunk as many before it was emitted, so at most two chunks per
// thread are held. What is emitted is what one read in turn would give:
// the chunks up to the first that came back short.
Streamed streamInChunks(PositionedRead& file, qint64 offset, std::size_t records, RecordSink& sink,
                        ReadRoom& room)
{
    const std::size_t chunks = (records + streamChunkRecords - 1) / streamChunkRecords;
    const Parts threads(chunks, 1);
    const std::size_t slots = 2 * threads.size();
    sink.prepare(slots);
    constexpr qint64 pieceBytes = qint64(recordsPerPiece) * recordLayout::size;
    char* const rooms = room.reserve(std::size_t(pieceBytes) * threads.size());
    const auto chunkBegin = [](std::size_t c) { return c * streamChunkRecords; };
    const auto chunkEnd = [&](std::size_t c) { return std::min(records, chunkBegin(c + 1)); };
    // What each slot's chunk read: a slot is not taken again past the
    // first short chunk, so the last chunk's stays to the end.
    std::vector<ChunkRead> read(slots);
    ChunkHandOut handOut(chunks);
    std::mutex turns;
    std::condition_variable slotFreed;
    std::size_t emitted = 0;
    std::vector<char> done(slots, 0);
    bool ended = false;
    bool stopped = false;
    std::exception_ptr thrown;
    const auto end = [&](bool bySink) {
        ended = true;
        stopped = stopped || bySink;
        slotFreed.notify_all();
    };
    // With turns held, by the thread that finished the chunk whose turn came.
    const auto emitInTurn = [&](std::unique_lock<std::mutex>& lock) {
        while (!ended && emitted < chunks && done[emitted % slots]) {
            const std::size_t chunk = emitted;
            lock.unlock();
            const bool taken = sink.emit(chunk % slots);
            lock.lock();
            done[chunk % slots] = 0;
            ++emitted;
            slotFreed.notify_all();
            if (!taken)
                end(true);
            else if (chunk >= handOut.firstShort() || emitted == chunks)
                end(false);
        }
    };
    parallelFor(threads, [&](std::size_t thread, std::size_t, std::size_t) {
        char* const buffer = rooms + qint64(thread) * pieceBytes;
        try {
            for (std::size_t c = handOut.take(); c < chunks; c = handOut.take()) {
                const std::size_t slot = c % slots;
                {
                    std::unique_lock lock(turns);
                    slotFreed.wait(lock, [&] { return ended || c < emitted + slots; });
                    if (ended || c > handOut.firstShort())
                        return;
                }
                sink.start(slot, chunkEnd(c) - chunkBegin(c));
                bool added = true;
                read[slot] = readChunk(file, offset, chunkBegin(c), chunkEnd(c), buffer,
                                       recordsPerPiece, [&](const char* got, std::size_t count) {
                                           added = added && sink.add(slot, got, count);
                                       });
                if (!read[slot].whole)
                    handOut.cutAt(c);
                std::unique_lock lock(turns);
                if (!added) {
                    end(true);
                    return;
                }
                done[slot] = 1;
                if (c == emitted)
                    emitInTurn(lock);
            }
        } catch (...) {
            const std::lock_guard lock(turns);
            if (!thrown)
                thrown = std::current_exception();
            end(false);
        }
    });
    if (thrown)
        std::rethrow_exception(thrown);
    const std::size_t last = std::min(handOut.firstShort(), chunks - 1);
    Streamed streamed;
    streamed.stopped = stopped;
    const ChunkRead& lastRead = read[last % slots];
    streamed.read.bytes = qint64(chunkBegin(last)) * recordLayout::size + lastRead.bytes;
    streamed.read.whole = lastRead.whole;
    streamed.read.failure = lastRead.failure;
    return streamed;
}

FileResult noMemory(const QString& path, qint64 records)
{
    return FileResult::failure(FileError::OutOfMemory, FileAction::Read, path,
                               QStringLiteral("%1 records").arg(records));
}

FileResult loadRecords(QIODevice& device, qint64 expectedSize, const QString& path, SongList& list,
                       ReadRoom& room)
{
    try {
        return readAll(device, expectedSize, path, list, room);
    } catch (const std::bad_alloc&) {
        // The rows read so far are no database, and the memory they hold
        // is what the message saying so needs to be shown in.
        list.clear();
        return noMemory(path, expectedSize / recordLayout::size);
    }
}

} // namespace

char* ReadRoom::reserve(std::size_t bytes)
{
    if (bytes > m_size) {
        // The old room goes first, so that both are never held at once.
        m_storage.reset();
        m_begin = nullptr;
        m_size = 0;
        m_storage.reset(new char[bytes + pageSize]);
        const auto address = reinterpret_cast<std::uintptr_t>(m_storage.get());
        m_begin = m_storage.get() + (pageSize - address % pageSize) % pageSize;
        m_size = bytes;
    }
    return m_begin;
}

FileResult loadDatabase(const QString& path, SongList& list, MissingDatabase missing)
{
    ReadRoom room;
    return loadDatabase(path, list, missing, room);
}

FileResult loadDatabase(const QString& path, SongList& list, MissingDatabase missing,
                        ReadRoom& room)
{
    list.clear();
    QFile file;
    const FileResult opened = openForReading(file, path);
    if (opened.kind == FileError::NotFound && missing == MissingDatabase::Create)
        return createEmpty(path);
    if (!opened.ok())
        return opened;
    return loadRecords(file, file.size(), path, list, room);
}

FileResult streamRecords(const QString& path,
                         const std::function<bool(const char*, std::size_t)>& take)
{
    ReadRoom room;
    return streamRecords(path, take, room);
}

FileResult streamRecords(const QString& path,
                         const std::function<bool(const char*, std::size_t)>& take, ReadRoom& room)
{
    QFile file;
    if (const FileResult opened = openForReading(file, path); !opened.ok())
        return opened;
    try {
        return readRecords(
            file, runSlices(file.size()), path, room, [](std::size_t, const char*, std::size_t) {},
            take);
    } catch (const std::bad_alloc&) {
        return noMemory(path, file.size() / recordLayout::size);
    }
}

FileResult loadRecords(QIODevice& device, qint64 expectedSize, const QString& path, SongList& list)
{
    ReadRoom room;
    return loadRecords(device, expectedSize, path, list, room);
}

bool streamRun(RecordSink& sink, const char* records, std::size_t count)
{
    constexpr std::size_t recordsPerPart = 2048;
    const Parts parts(count, recordsPerPart);
    sink.prepare(parts.size());
    std::atomic<bool> added{true};
    parallelFor(parts, [&](std::size_t p, std::size_t begin, std::size_t end) {
        sink.start(p, end - begin);
        if (!sink.add(p, records + begin * std::size_t(recordLayout::size), end - begin))
            added = false;
    });
    if (!added)
        return false;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        if (!sink.emit(p))
            return false;
    }
    return true;
}

FileResult streamRecords(const QString& path, RecordSink& sink, ReadRoom& room)
{
    QFile file;
    if (const FileResult opened = openForReading(file, path); !opened.ok())
        return opened;
    const qint64 size = file.size();
    try {
        // As a load does: an ordinary file in chunks as far as its size
        // says, what it holds past that (a cut record, or what it grew by
        // since) in runs, as anything else is read.
        QFile* const positioned = positionedFile(file);
        const qint64 from = positioned ? file.pos() : 0;
        bool pastTheSize = false;
        if (positioned && size - from >= recordLayout::size) {
            PositionedRead at(*positioned);
            const Streamed streamed = streamInChunks(
                at, from, std::size_t((size - from) / recordLayout::size), sink, room);
            if (streamed.stopped)
                return FileResult::success();
            // The file is left where a read in turn would have left it.
            file.seek(from + streamed.read.bytes);
            if (!streamed.read.failure.isEmpty())
                return FileResult::failure(FileError::Failed, FileAction::Read, path,
                                           streamed.read.failure);
            if (!streamed.read.whole)
                return FileResult::success();
            pastTheSize = true;
        }
        return readRecords(
            file, runSlices(pastTheSize ? tailRunBytes : size), path, room,
            [](std::size_t, const char*, std::size_t) {},
            [&](const char* records, std::size_t count) {
                return streamRun(sink, records, count);
            });
    } catch (const std::bad_alloc&) {
        return noMemory(path, size / recordLayout::size);
    }
}
