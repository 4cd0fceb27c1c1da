// Opens the window on a database offscreen, clicks the headers a user
// clicks first (曲, then BPM, then 場所, then 曲 again), and prints the
// peak resident memory of the process beside the file's size after each.
//
//   bench_window_peak_memory [DB]   (default: the generated million rows)
#include "bench/database_generator.h"
#include "bench/no_dialogs.h"
#include "songdata/parallel/thread_memory.h"
#include "ui/form1.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

double peakMegabytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return double(std::stol(line.substr(6))) * 1024 / 1e6;
    }
    return -1;
}

} // namespace

int main(int argc, char* argv[])
{
    // The heap as the program has it (app/main.cpp): one for every thread.
    // Without it each parallel step's threads kept freed memory of their own
    // and the peaks read 4-10 % of the file higher than the program's.
    boundThreadMemory();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : generatedDatabase(1000000);
    const double fileMb = double(QFileInfo(path).size()) / 1e6;
    const double before = peakMegabytes();
    NoDialogs dialogs;
    Form1 window(dialogs);
    window.Form_Load(path);
    window.timer().stop();
    window.show();
    QApplication::processEvents();
    const auto report = [&](const char* step) {
        const double peak = peakMegabytes();
        std::printf("%-24s peak resident %6.1f MB, %.2f x file (%.1f MB file, %.1f MB before "
                    "loading)\n",
                    step, peak, peak / fileMb, fileMb, before);
    };
    report("shown");
    for (const auto& [column, name] :
         {std::pair{1, "title click"}, std::pair{7, "BPM click"}, std::pair{4, "location click"},
          std::pair{1, "title again"}}) {
        window.ListView1_ColumnClick(column);
        window.listView().viewport()->repaint();
        report(name);
    }
    return 0;
}
