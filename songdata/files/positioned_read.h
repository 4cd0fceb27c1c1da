#pragma once

#include <QFile>
#include <QMutex>
#include <QString>

// Reads of one open file at positions of the caller's choosing, from any
// number of threads at once: each thread reads its own part of the file
// into its own room, so that a file read as many parts is read on every
// core. Where the system reads at a position without moving a shared one
// (pread), the threads read side by side; elsewhere they take turns.
class PositionedRead
{
public:
    explicit PositionedRead(QFile& file) : m_file(file) {}

    // Reads length bytes from position on into out and returns how many it
    // read: fewer only where the file ends sooner (it may have shrunk since
    // it was opened), -1 on failure, with error saying why.
    qint64 read(qint64 position, char* out, qint64 length, QString& error);

private:
    QFile& m_file;
    QMutex m_turn; // where reads take turns
};
