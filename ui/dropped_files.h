#pragma once

#include <QString>
#include <QStringList>

class QMimeData;

// The local files of a drop, by what their names say they are.
struct DroppedFiles
{
    QStringList databases; // .sdb
    QStringList lists;     // .zjl
    QStringList others;

    bool isEmpty() const { return databases.isEmpty() && lists.isEmpty() && others.isEmpty(); }
};

// Empty unless the drop holds local files only.
DroppedFiles droppedFiles(const QMimeData* data);

bool isDatabaseName(const QString& path);
bool isJukeboxListName(const QString& path);

// The one line that says why a drop is not taken: empty when it is taken
// (one database alone, or jukebox lists alone).
QString refusedDropMessage(const DroppedFiles& files);
