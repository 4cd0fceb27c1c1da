#pragma once

#include "songdata/files/positioned_read.h"
#include "songdata/list/song_record.h"

#include <QString>
#include <algorithm>
#include <atomic>
#include <cstddef>

// What one chunk of a file read in chunks got: the bytes it read (a cut
// record's too), whether it read all it was to, and what failed, if anything.
struct ChunkRead
{
    qint64 bytes = 0;
    bool whole = false;
    QString failure;
};

// Hands out the chunks of a file read side by side to the threads as they
// come free, and keeps the first chunk that came back short: the file ends
// there, or a read failed there, so the chunks after it are of no use.
class ChunkHandOut
{
public:
    explicit ChunkHandOut(std::size_t chunks) : m_firstShort(chunks) {}

    // The next turn to take: turns count up from 0, one per call, past the
    // chunks there are; the caller maps a turn to its chunk.
    std::size_t take() { return m_next++; }
    // Chunk came back short.
    void cutAt(std::size_t chunk)
    {
        std::size_t seen = m_firstShort.load();
        while (chunk < seen && !m_firstShort.compare_exchange_weak(seen, chunk)) {
        }
    }
    // The first chunk that came back short so far; the chunk count if none.
    std::size_t firstShort() const { return m_firstShort.load(); }

private:
    std::atomic<std::size_t> m_next{0};
    std::atomic<std::size_t> m_firstShort;
};

// Reads the records [begin, end) of the file from offset on into buffer a
// piece of up to piece records at a time, handing each piece's whole records
// to look(records, count) as it is read: the buffer is the reading thread's
// own, small enough to stay in its cache while look goes over it. Stops at
// the first read that comes back short or fails.
template <typename Look>
ChunkRead readChunk(PositionedRead& file, qint64 offset, std::size_t begin, std::size_t end,
                    char* buffer, std::size_t piece, const Look& look)
{
    ChunkRead got;
    std::size_t at = begin;
    while (at < end) {
        const qint64 wanted = qint64(std::min(end - at, piece)) * recordLayout::size;
        const qint64 n =
            file.read(offset + qint64(at) * recordLayout::size, buffer, wanted, got.failure);
        if (n < 0)
            break;
        const auto records = std::size_t(n / recordLayout::size);
        look(buffer, records);
        got.bytes += n;
        at += records;
        if (n < wanted)
            break;
    }
    got.whole = at == end;
    return got;
}
