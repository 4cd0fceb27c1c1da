// Loads a database, then prints the peak resident memory of the process
// beside the file's size: what holding the loaded list costs.
#include "bench/database_generator.h"
#include "songdata/files/database_loader.h"

#include <QFileInfo>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// Reads the process's high-water mark from Linux's /proc; the number is in units of 1024 bytes,
// and stol skips the blanks before it and stops at the unit. Gives -1 where no such line can be
// read.
long peakKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

} // namespace

int main(int argc, char* argv[])
{
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : generatedDatabase(1000000);
    // Taken before loading because the mark never falls: memory used to generate the database also
    // counts in the later figure.
    const long before = peakKilobytes();
    SongList list;
    const FileResult result = loadDatabase(path, list, MissingDatabase::Fail);
    if (!result.ok()) {
        std::fprintf(stderr, "%s: cannot load (%s)\n", qPrintable(shownPath(path)),
                     qPrintable(result.reason));
        return 1;
    }
    const double fileMb = double(QFileInfo(path).size()) / 1e6;
    // Turned into millions of bytes to match the file's size: 500000 becomes 512.0 MB.
    const double peakMb = double(peakKilobytes()) * 1024 / 1e6;
    std::printf("rows %zu, file %.1f MB, peak resident %.1f MB (%.2f x file; %.1f MB before "
                "loading)\n",
                list.recordCount(), fileMb, peakMb, peakMb / fileMb, double(before) * 1024 / 1e6);
    return 0;
}
