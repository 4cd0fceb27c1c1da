#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// One chart of a difficulty table, its texts as the table gives them with
// HTML entities decoded and spaces at either end trimmed. md5 and sha256 are
// lower-case hex digits, or empty where the table gives none that is valid.
struct TableEntry
{
    QString level;
    QString title;
    QString artist;
    QString md5;
    QString sha256;
    QString url;
    QString urlDiff;
};

// A difficulty table: its name and symbol ("★", "sl"), its levels in the
// order the table shows them, and its entries in the table's order, each
// chart once.
struct DifficultyTable
{
    QString name;
    QString symbol;
    QStringList levels;
    std::vector<TableEntry> entries;

    // The entries of a level, in the table's order.
    std::vector<std::size_t> entriesOfLevel(const QString& level) const;
};
