#include "ui/file_message.h"

namespace {

// The sentence with %1 for the file's name, for the kinds that say enough
// by themselves.
QString sentence(FileError kind, bool reading)
{
    switch (kind) {
    case FileError::None:
        return QString();
    case FileError::NotFound:
        return QStringLiteral("「%1」が見つかりません。");
    case FileError::FolderNotFound:
        return QStringLiteral("「%1」を入れるフォルダが見つかりません。");
    case FileError::IsFolder:
        return QStringLiteral("「%1」はファイルではなくフォルダです。");
    case FileError::NotOrdinary:
        return reading ? QStringLiteral("「%1」は通常のファイルではないため読み込めません。")
                       : QStringLiteral("「%1」は通常のファイルではないため書き込めません。");
    case FileError::NoReader:
        return QStringLiteral("「%1」は読み出すプログラムのないパイプのため書き込めません。");
    case FileError::LinkLoop:
        return QStringLiteral("「%1」のシンボリックリンクが循環しているため開けません。");
    case FileError::AccessDenied:
        return reading ? QStringLiteral("「%1」を読む権限がありません。")
                       : QStringLiteral("「%1」に書き込む権限がありません。");
    case FileError::DiskFull:
        return QStringLiteral("ディスクがいっぱいのため「%1」に書き込めませんでした。");
    case FileError::UnusableName:
        return QStringLiteral("「%1」という名前はこのシステムで使えない文字を含むため開けません。");
    case FileError::OutOfMemory:
        return QStringLiteral("メモリが足りないため「%1」を読み込めませんでした。");
    case FileError::Failed:
        break;
    }
    return reading ? QStringLiteral("「%1」を読み込めませんでした（%2）。")
                   : QStringLiteral("「%1」に書き込めませんでした（%2）。");
}

} // namespace

QString fileMessage(const FileResult& r)
{
    const QString text = sentence(r.kind, r.action == FileAction::Read);
    // One pass over both: a name with "%2" in it must stay as it is.
    if (r.kind == FileError::Failed)
        return text.arg(shownPath(r.path),
                        r.reason.isEmpty() ? QStringLiteral("原因不明") : r.reason);
    return text.arg(shownPath(r.path));
}
