// Any "option.ini": the reader must stop cleanly wherever the text goes wrong.
#include "settings/settings_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>

namespace {

// Takes what a window takes: states 0 to 2, any finite size and width.
class Target final : public SettingsTarget
{
public:
    bool setSaveSettings(int s) override { return s >= 0 && s <= 2; }
    bool setHighlightMarked(int s) override { return s >= 0 && s <= 2; }
    bool setTimerEnabled(bool) override { return true; }
    bool setReopenLast(int s) override { return s >= 0 && s <= 2; }
    bool setBackColor(std::int32_t) override { return true; }
    bool setForeColor(std::int32_t) override { return true; }
    // The length counts UTF-16 units, so 255 pass and 256 are refused.
    bool setFontName(const QString& n) override { return n.size() < 256; }
    bool setFontSize(double p) override { return std::isfinite(p) && p > 0; }
    bool setColumnWidth(int c, double w) override
    {
        // Columns count from 1. A width of 0 is accepted, unlike a font size of 0; NaN and
        // infinity fail isfinite.
        return c >= 1 && c <= 10 && std::isfinite(w) && w >= 0;
    }
    bool setCurrentFile(const QString&) override { return true; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    // Static, so one directory serves all runs of the process and each input overwrites the same
    // file.
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("option.ini"));
    {
        // The inner scope closes the file, flushing its buffer, before the reader opens it by
        // path. Truncate keeps the tail of a longer earlier input out of this one.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    // The result of the read is dropped, since a refused text is an ordinary outcome here.
    Target target;
    SettingsFile::read(target, path);
    return 0;
}
