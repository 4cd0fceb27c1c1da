/*
 * Lays out song records at fixed byte offsets and moves whole files to and from disk for tests.
 * The setters return the record, so calls chain and a later one overwrites an earlier one; song
 * relies on this to fill in defaults first.
 */
#pragma once

#include "songdata/text/cp932.h"
#include "songdata/list/song_record.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <initializer_list>

// Builds raw records byte by byte, independently of encodeRecord, so that
// tests can state exactly which bytes a file holds.
struct RawRecord
{
    // Fields that are never set stay filled with spaces.
    QByteArray bytes = QByteArray(recordLayout::size, ' ');

    RawRecord& text(int offset, int width, const QByteArray& value)
    {
        // Both lengths are equal, so the record keeps its size. A long value is cut at width; a
        // short one leaves the bytes after it as they were, so "ab" over "xyz" gives "abz".
        bytes.replace(offset, std::min<int>(width, value.size()), value.left(width));
        return *this;
    }
    RawRecord& title(const QByteArray& v) { return text(0, 50, v); }
    RawRecord& genre(const QByteArray& v) { return text(50, 30, v); }
    RawRecord& artist(const QByteArray& v) { return text(80, 30, v); }
    RawRecord& location(const QByteArray& v) { return text(119, 100, v); }
    RawRecord& byteAt(int offset, int value)
    {
        bytes[offset] = char(value);
        return *this;
    }
    RawRecord& level(int v) { return byteAt(110, v); }
    RawRecord& rank(int v) { return byteAt(111, v); }
    RawRecord& player(int v) { return byteAt(116, v); }
    RawRecord& midi(int v) { return byteAt(117, v); }
    RawRecord& bmp(int v) { return byteAt(118, v); }
    RawRecord& bpm(float v)
    {
        writeBpm(v, bytes.data());
        return *this;
    }
    RawRecord& flags(int value)
    {
        return level(value).rank(value).player(value).midi(value).bmp(value);
    }
};

inline QByteArray sjis(const QString& text)
{
    return cp932::encode(text);
}

inline RawRecord song(const QString& title, int level = 1, float bpm = 150)
{
    RawRecord r;
    r.title(sjis(title)).artist("artist").genre("genre").location("songs\\a.bms");
    // flags writes all five byte fields, so it must come before level.
    r.flags(0).level(level).bpm(bpm);
    return r;
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, just like an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QByteArray joined(std::initializer_list<RawRecord> records)
{
    QByteArray all;
    // Records follow each other in the given order with nothing between them.
    for (const RawRecord& r : records)
        all += r.bytes;
    return all;
}
