#pragma once

#include <QDir>
#include <QString>

// What kind of thing went wrong with a file. Each kind is worded in
// songdata/files/file_error_wording.h, in Japanese for the window and in
// English for the command line side by side; the core only says which kind
// it was.
enum class FileError {
    None,
    NotFound,       // no file of that name
    FolderNotFound, // the folder that should hold it does not exist
    IsFolder,       // the name is a folder
    NotOrdinary,    // a device, pipe or socket where a file must be read
    NoReader,       // a named pipe that no program is reading
    ReaderGone,     // the program reading a pipe stopped before all was written
    IsSocket,       // a socket, which is not written as a file
    LinkLoop,       // symbolic links that lead round in a circle, or too far
    AccessDenied,   // the system refuses access
    DiskFull,       // the disk (or the user's quota) took only part of it
    UnusableName,   // the name cannot be passed to the system as it was given
    OutOfMemory,    // the contents do not fit in memory
    Failed,         // anything else; the reason says what
};

// How many kinds there are, None included.
inline constexpr int fileErrorKinds = int(FileError::Failed) + 1;

enum class FileAction { Read, Write };

// The outcome of reading or writing a file: on failure, which file, what was
// being done to it, the kind of failure and the system's own words for it.
struct FileResult
{
    FileError kind = FileError::None;
    FileAction action = FileAction::Read;
    QString path;
    QString reason;

    bool ok() const { return kind == FileError::None; }
    static FileResult success() { return {}; }
    static FileResult failure(FileError kind, FileAction action, const QString& path,
                              const QString& reason = QString())
    {
        return {kind, action, path, reason};
    }
};

// A path as messages show it: in the platform's own separators.
inline QString shownPath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}
