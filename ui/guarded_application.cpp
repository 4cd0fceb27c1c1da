#include "ui/guarded_application.h"

#include <cstdio>
#include <new>

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void GuardedApplication::setOutOfMemoryReport(std::function<void()> report)
{
    m_report = std::move(report);
}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        outOfMemory();
        return false;
    }
}

void GuardedApplication::outOfMemory()
{
    if (m_ending)
        return;
    m_ending = true;
    // The message itself needs memory; if even that fails, the line on the
    // standard error stream still says why the program ends.
    std::fputs("torvin: out of memory\n", stderr);
    try {
        if (m_report)
            m_report();
    } catch (const std::bad_alloc&) {
    }
    exit(1);
}
