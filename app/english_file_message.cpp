#include "app/english_file_message.h"

namespace {

QString what(const FileResult& r)
{
    const bool reading = r.action == FileAction::Read;
    switch (r.kind) {
    case FileError::None:
        return QString();
    case FileError::NotFound:
        return QStringLiteral("no such file");
    case FileError::FolderNotFound:
        return QStringLiteral("its folder does not exist");
    case FileError::IsFolder:
        return QStringLiteral("is a folder");
    case FileError::NotOrdinary:
        return QStringLiteral("not a regular file");
    case FileError::NoReader:
        return QStringLiteral("a named pipe that no program is reading");
    case FileError::LinkLoop:
        return QStringLiteral("too many levels of symbolic links");
    case FileError::AccessDenied:
        return reading ? QStringLiteral("no permission to read it")
                       : QStringLiteral("no permission to write it");
    case FileError::DiskFull:
        return QStringLiteral("the disk is full");
    case FileError::UnusableName:
        return QStringLiteral("the name is not valid in this system's encoding and cannot be used");
    case FileError::OutOfMemory:
        return QStringLiteral("not enough memory to read it");
    case FileError::Failed:
        return reading ? QStringLiteral("cannot read it") : QStringLiteral("cannot write it");
    }
    return QString();
}

} // namespace

QString englishFileMessage(const FileResult& r)
{
    QString line = QStringLiteral("%1: %2").arg(shownPath(r.path), what(r));
    // The kind already says what the system's reason would; only a failure
    // of no known kind needs its words.
    if (r.kind == FileError::Failed && !r.reason.isEmpty())
        line += QStringLiteral(" (%1)").arg(r.reason);
    return line;
}
