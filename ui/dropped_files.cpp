/*
 * Sorts dropped local files by the ending of their names, without opening them, and words the
 * reason for refusing a drop. An empty DroppedFiles also gets an empty message, so only isEmpty()
 * tells that there is nothing to open.
 */
#include "ui/dropped_files.h"

#include "songdata/files/file_result.h"

#include <QMimeData>
#include <QUrl>

bool isDatabaseName(const QString& path)
{
    return path.endsWith(QStringLiteral(".sdb"), Qt::CaseInsensitive);
}

bool isJukeboxListName(const QString& path)
{
    return path.endsWith(QStringLiteral(".zjl"), Qt::CaseInsensitive);
}

DroppedFiles droppedFiles(const QMimeData* data)
{
    DroppedFiles files;
    if (data == nullptr || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        // One URL that is not local empties the whole result, including paths already sorted.
        if (!url.isLocalFile())
            return {};
        const QString path = url.toLocalFile();
        if (isDatabaseName(path))
            files.databases << path;
        else if (isJukeboxListName(path))
            files.lists << path;
        else
            files.others << path;
    }
    return files;
}

QString refusedDropMessage(const DroppedFiles& files)
{
    // Tested first, so an unknown file decides the message even beside two databases; only the
    // first is named.
    if (!files.others.isEmpty())
        return QStringLiteral("「%1」はデータベース (.sdb) でもジュークボックスリスト (.zjl) "
                              "でもないため開けません。")
            .arg(shownPath(files.others.front()));
    if (files.databases.size() > 1 || (!files.databases.isEmpty() && !files.lists.isEmpty()))
        return QStringLiteral("データベース (.sdb) は 1 つだけ、ジュークボックスリスト (.zjl) "
                              "とは別に落としてください。");
    return QString();
}
