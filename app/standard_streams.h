#pragma once

#include <QString>

// A program started with a standard stream closed (`<&-`, `2>&-`) would
// give that stream's number to the next file it opens: Qt's own event
// counter, a database, the list being written. Reading standard input or
// writing a note to standard error would then read or write that file.
// keepStandardStreamsOpen, called first thing in main, opens the null
// device in the place of each closed stream and remembers which were.
void keepStandardStreamsOpen();

// Whether standard input was closed when the program started.
bool standardInputWasClosed();

// Whether standard output was closed when the program started (`>&-`): what
// a command prints there would go to the null device in its place, and the
// command must say so instead of ending as if it had been written.
bool standardOutputWasClosed();

// Whether standard output was closed when the program started and `path`,
// followed link by link, names it (/dev/stdout, /dev/fd/1, a link to one):
// what is written there would go to the null device in its place. The null
// device named as itself is not standard output.
bool namesClosedStandardOutput(const QString& path);
