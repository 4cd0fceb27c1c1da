#pragma once

#include <QFile>
#include <QString>
#include <optional>

// The first argument whose bytes do not survive the way into text (a file
// name from an archive in another encoding): opening its text would open
// another file, so such an argument must be refused. Always none where the
// system hands the program its arguments as text.
inline std::optional<QString> firstUnusableArgument(int argc, char* argv[])
{
#ifdef Q_OS_UNIX
    for (int i = 1; i < argc; ++i) {
        const QString text = QFile::decodeName(argv[i]);
        if (QFile::encodeName(text) != QByteArray(argv[i]))
            return text;
    }
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
#endif
    return std::nullopt;
}
