#pragma once

#include <QString>
#include <QtGlobal>
#include <cstddef>

// What continuing one or more saved lists did, for the one message that
// says so.
struct ContinuedLists
{
    std::size_t lists = 0;
    std::size_t records = 0;       // every copy of every list
    std::size_t newlyMarked = 0;   // rows whose mark it turned on
    std::size_t alreadyMarked = 0; // rows it holds that were marked before
    std::size_t notFound = 0;      // copies without an equal row here
    qint64 cutBytes = 0;           // of last records that are not complete
};

// One message in the window's Japanese; a count of nothing is not said.
QString continuedMessage(const ContinuedLists& done);
