#pragma once

#include "songdata/tables/difficulty_table.h"
#include "songdata/tables/table_error.h"

#include <QObject>
#include <QString>

// A difficulty table as fetched: the table, or what went wrong.
struct FetchedTable
{
    DifficultyTable table;
    TableProblem problem;
};

// Where the windows get difficulty tables from. The program's own source
// reads files and the network; tests put a script in its place.
class TableSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The documents of a table, in the order they are read.
    enum Document { Page = 0, Header = 1, Data = 2 };

    // Starts reading the table at address (a file path or an http or https
    // address); fetched() follows, never before this returns. A fetch
    // already running is cancelled first.
    virtual void fetch(const QString& address) = 0;
    // Stops the fetch; fetched() follows with TableError::Cancelled.
    virtual void cancel() = 0;
    virtual bool isFetching() const = 0;

Q_SIGNALS:
    // total is -1 while unknown.
    void progress(int document, qint64 received, qint64 total);
    void fetched(const FetchedTable& result);
};
