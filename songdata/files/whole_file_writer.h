#pragma once

#include "songdata/files/file_result.h"

#include <QFile>
#include <QSaveFile>
#include <QString>
#include <memory>

// Writes a file whole: open, write the pieces, commit.
//
// The usual target (no file yet, or an ordinary file with one name, owned by
// the writer, in a folder the writer may change) is written beside itself
// and renamed over the old file at commit, so a failure leaves the old file
// as it was. Anything else is written in place, because replacing it would
// do harm: a device or a named pipe is written into (a pipe nobody reads is
// refused at once), a file with several hard links keeps them, a file owned
// by someone else (or another group) keeps its owner, a writable file in a folder the writer
// may not change is still written. An ordinary file written in place is cut
// first, so a failure there leaves it as far as it was written. A name of
// one of the program's own descriptors that holds an ordinary file opened
// for appending (/dev/stdout under a shell's >>) is appended to through it.
class WholeFileWriter
{
public:
    explicit WholeFileWriter(QString path);
    ~WholeFileWriter();
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;

    FileResult open();
    // Every byte or a failure. A writer destroyed before its commit leaves
    // a target written beside untouched.
    FileResult write(const char* data, qint64 size);
    FileResult commit();

    // Whether the open chose the write beside the target and rename.
    bool replacesWhole() const { return m_saveFile != nullptr; }

private:
    FileResult failure(FileError kind, const QString& reason) const;
    FileResult openBeside(const QString& target);
    FileResult openInPlace(const QString& target, bool cut);
    FileResult openAppending(int descriptor);

    QString m_path;
    std::unique_ptr<QSaveFile> m_saveFile;
    std::unique_ptr<QFile> m_inPlace;
    struct PipeSignal;
    std::unique_ptr<PipeSignal> m_pipeSignal;
    bool m_toPipe = false; // a named pipe, written in place
};
