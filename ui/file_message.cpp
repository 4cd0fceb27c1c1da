#include "ui/file_message.h"

#include "songdata/files/file_error_wording.h"

QString fileMessage(const FileResult& r)
{
    const FileErrorWording& wording = wordingOf(r.kind);
    const QString text = QString::fromUtf16(r.action == FileAction::Read ? wording.japaneseRead
                                                                         : wording.japaneseWrite);
    // One pass over both: a name with "%2" in it must stay as it is.
    if (r.kind == FileError::Failed)
        return text.arg(shownPath(r.path),
                        r.reason.isEmpty() ? QStringLiteral("原因不明") : r.reason);
    return text.arg(shownPath(r.path));
}
