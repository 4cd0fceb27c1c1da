#pragma once

#include <QApplication>
#include <functional>

// The application, with one boundary for the failure no handler can cope
// with: memory that ran out in an event handler. Qt cannot carry an exception
// through its event loop (it would end the program with an abort and no
// word), so every event delivered is guarded here. The first such failure
// calls the report (a modal message in the program) and ends the event loop
// with status 1; events that fail while it is being reported are dropped.
// Failures that a step can recover from (a sort that cannot get its memory
// leaves the list as it was) are handled where they happen and never reach
// this.
class GuardedApplication : public QApplication
{
public:
    GuardedApplication(int& argc, char** argv);

    void setOutOfMemoryReport(std::function<void()> report);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    void outOfMemory();

    std::function<void()> m_report;
    bool m_ending = false;
};
