#pragma once

#include "songdata/files/file_result.h"

#include <QString>

// Why a difficulty table could not be read. Each kind is worded by the
// interface that shows it (the window in Japanese, the command line in
// English); detail carries what the message names (an address, a status).
enum class TableError {
    None,
    NoTableInPage,     // an HTML page without <meta name="bmstable">
    NotJson,           // a header or data document that is not JSON
    NotAHeader,        // JSON, but neither a header (no data_url) nor entries
    NotEntries,        // the data document is not an array of entries
    TooLarge,          // a document beyond its size limit
    UnsupportedScheme, // an address that is not http, https or a local file
    NoHost,            // a web address that names no host ("http://")
    HostNotFound,      // the name of the host is not known
    HttpStatus,        // the server answered with an error status
    TimedOut,          // no answer within the time limit
    TooManyRedirects,  // more redirects than allowed
    CannotUnpack,      // a compressed body that is damaged or unpacks to far more
    NetworkFailed,     // any other network failure; detail says what
    FileFailed,        // a local file that cannot be read; file says why
    Cancelled,         // the user stopped the fetch
};

// How many kinds there are, None included.
inline constexpr int tableErrorKinds = int(TableError::Cancelled) + 1;

struct TableProblem
{
    TableError kind = TableError::None;
    QString address; // the document concerned
    QString detail;  // an HTTP status, the system's words …
    FileResult file; // FileFailed: the failed read, for the file messages

    bool ok() const { return kind == TableError::None; }
};
