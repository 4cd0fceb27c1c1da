#include "app/english_file_message.h"

#include "songdata/files/file_error_wording.h"

QString englishFileMessage(const FileResult& r)
{
    const FileErrorWording& wording = wordingOf(r.kind);
    QString line = QStringLiteral("%1: %2").arg(
        shownPath(r.path), QString::fromUtf8(r.action == FileAction::Read ? wording.englishRead
                                                                          : wording.englishWrite));
    // The kind already says what the system's reason would; only a failure
    // of no known kind needs its words.
    if (r.kind == FileError::Failed && !r.reason.isEmpty())
        line += QStringLiteral(" (%1)").arg(r.reason);
    return line;
}
