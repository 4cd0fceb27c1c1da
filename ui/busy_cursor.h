#pragma once

#include "ui/input_given_while_busy.h"

#include <QGuiApplication>

// The wait cursor over the program while work runs on the window's thread
// (a sort, a load, continuing a list, an export): the window cannot answer
// meanwhile, and with a million rows that can take a moment. Messages are
// shown after it has gone, and what the user clicked or typed meanwhile is
// not taken for a click or a key on what the work has changed.
class BusyCursor
{
public:
    BusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor()
    {
        // Restored first: a dialog that what waited opens is not busy.
        QGuiApplication::restoreOverrideCursor();
        discardInputGivenWhileBusy();
    }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// What work returns, the work done under the wait cursor.
template <typename Work> auto underBusyCursor(const Work& work)
{
    const BusyCursor busy;
    return work();
}
