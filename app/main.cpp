#include "app/native_arguments.h"
#include "app/standard_streams.h"
#include "songdata/parallel/thread_memory.h"
#include "ui/file_message.h"
#include "ui/form1.h"
#include "ui/guarded_application.h"
#include "ui/pool_threads.h"
#include "ui/qt_dialog_services.h"
#include "ui/qt_threads.h"
#include "ui/qt_translations.h"

#include <QApplication>
#include <QThreadPool>
#include <cstdio>
#include <new>

namespace {

// Exactly one of these as the whole command line prints and ends; any other
// argument text, these words included, is the path of a database. Read
// from the raw arguments, so that they work where there is no display to
// start the application on.
std::optional<QString> startOptionText(int argc, char* argv[])
{
    if (argc != 2)
        return std::nullopt;
    const QLatin1String option(argv[1]);
    if (option == QLatin1String("--version"))
        return QStringLiteral("torvin %1\n").arg(QStringLiteral(TORVIN_VERSION));
    if (option == QLatin1String("--help") || option == QLatin1String("-h"))
        return QStringLiteral(
            "Usage: torvin [DATABASE]\n"
            "Shows the songs of a BMS song database (.sdb) and writes the marked ones to a\n"
            "jukebox list (.zjl). All of the argument text is the path of one database;\n"
            "without it an Open dialog asks for one.\n"
            "  -h, --help  Displays this help.\n"
            "  --version   Displays version information.\n");
    return std::nullopt;
}

} // namespace

int main(int argc, char* argv[])
{
    keepStandardStreamsOpen();
    boundThreadMemory();
    if (const auto text = startOptionText(argc, argv)) {
        std::fputs(qPrintable(*text), stdout);
        return 0;
    }
    // Qt starts the display connection's reader thread with the application,
    // and its other threads just after; where the system starts none (a
    // process limit on threads), the window would never be drawn nor answer.
    const auto noThreads = [] {
        std::fputs("torvin: the system starts no more threads for this user (a limit on "
                   "processes), which the window needs\n",
                   stderr);
        return 1;
    };
    if (!threadStarts())
        return noThreads();
    GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("torvin"));
    QApplication::setApplicationVersion(QStringLiteral(TORVIN_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("io.github.torvin.Torvin"));
    // Named first, as the accessibility bridge tells the name; then before
    // the list's own threads start, while the system still starts threads:
    // nothing Qt waits on may be a thread that could not start.
    if (!startQtThreads(*QThreadPool::globalInstance()))
        return noThreads();
    if (!loadQtJapanese(app))
        qWarning("Qt's Japanese translation is not installed: its dialogs stay in English.");

    QtDialogServices dialogs;
    if (const auto unusable = firstUnusableArgument(argc, argv)) {
        dialogs.errorReport(
            fileMessage(FileResult::failure(FileError::UnusableName, FileAction::Read, *unusable)),
            nullptr);
        return 1;
    }
    const auto reportOutOfMemory = [&dialogs] {
        dialogs.errorReport(QStringLiteral("メモリが足りなくなったため、終了します。"), nullptr);
    };
    app.setOutOfMemoryReport(reportOutOfMemory);
    Form1 window(dialogs);
    try {
        window.Form_Load(argumentPath(QApplication::arguments()));
    } catch (const std::bad_alloc&) {
        std::fputs("torvin: out of memory\n", stderr);
        reportOutOfMemory();
        return 1;
    }
    if (window.ended())
        return window.exitCode();
    window.show();
    const int status = QApplication::exec();
    return window.ended() ? window.exitCode() : status;
}
