#pragma once

#include "songdata/tables/difficulty_table.h"
#include "songdata/tables/table_error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// The three documents a difficulty table is published as: an HTML page that
// names its header in <meta name="bmstable" content="header.json">, the
// header (a JSON object with name, symbol, data_url and optionally
// level_order) and the data (a JSON array of entries). Any of them may be
// what the user gives; a table given by its data alone has no name.

struct TableHeader
{
    QString name;
    QString symbol;
    QString dataAddress;    // as written, to be resolved against the header's own address
    QStringList levelOrder; // numbers written as their decimal text
};

enum class DocumentKind { Page, Header, Data };

struct TableDocument
{
    DocumentKind kind = DocumentKind::Page;
    TableError error = TableError::None;
    QString headerAddress; // a page's header, as written
    TableHeader header;
    std::vector<TableEntry> entries; // the data's entries, in its order, duplicates kept
};

// Reads one document, whichever of the three it is, as its text is written
// (documentUtf8: charset is what the server named, if anything): spaces
// before it are skipped; one that starts with { is a header, with [ the
// data, anything else a page.
TableDocument readTableDocument(const QByteArray& bytes, QByteArrayView charset = {});

// The table of a header and its data: levels in level_order first, the
// levels it does not list after them in natural order ("2" before "10");
// without level_order, in the order they first appear. A chart listed twice
// (the same MD5, or SHA-256, or the same level, title and artist where it
// has neither) is kept where it first appears.
DifficultyTable assembleTable(const TableHeader& header, std::vector<TableEntry> entries);

// Orders two level names as people count them: runs of digits by their
// value, the rest by character. Negative, equal or positive like compare.
int compareNaturally(const QString& a, const QString& b);
