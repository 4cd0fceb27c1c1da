// The entry point of the window benchmarks: Google Benchmark's runner inside
// a QApplication on the offscreen platform, so that no display is needed.
// Threads share one heap, as they do in the program.
#include "songdata/parallel/thread_memory.h"

#include <QApplication>
#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    boundThreadMemory();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
