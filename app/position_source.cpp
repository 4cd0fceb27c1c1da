#include "app/position_source.h"

#include "app/english_file_message.h"
#include "songdata/files/file_open.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <cstdio>

namespace {

// Reads to the end, but never more than the cap: the source may be a pipe
// or a device that never ends.
std::optional<QByteArray> readBounded(QFile& file, QString& error)
{
    QByteArray text;
    for (;;) {
        const QByteArray chunk = file.read(1 << 20);
        if (chunk.isEmpty()) {
            if (file.error() != QFileDevice::NoError) {
                error = QStringLiteral("cannot read the position list: %1").arg(file.errorString());
                return std::nullopt;
            }
            return text;
        }
        if (text.size() + chunk.size() > maxPositionListBytes) {
            error = QStringLiteral("the position list is longer than %1 MB")
                        .arg(maxPositionListBytes >> 20);
            return std::nullopt;
        }
        text += chunk;
    }
}

QString commaSeparated(const QByteArray& text)
{
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    return QString::fromLatin1(text).split(separators, Qt::SkipEmptyParts).join(u',');
}

// Standard input, or the ordinary file named after the "@": a list never
// comes from a pipe or a device that the program would wait on.
bool openPositionList(const QString& value, QFile& file, QString& error)
{
    if (value == QLatin1String("-")) {
        if (file.open(stdin, QIODevice::ReadOnly))
            return true;
        error = QStringLiteral("cannot open the position list on standard input: %1")
                    .arg(file.errorString());
        return false;
    }
    const QString path = value.mid(1);
    if (path.isEmpty()) {
        error = QStringLiteral("--mark @ wants the name of a file after the @");
        return false;
    }
    const FileResult opened = openForReading(file, path);
    if (!opened.ok())
        error = QStringLiteral("cannot open the position list: %1").arg(englishFileMessage(opened));
    return opened.ok();
}

} // namespace

std::optional<QString> positionListText(const QString& value, QString& error)
{
    if (value != QLatin1String("-") && !value.startsWith(u'@'))
        return value;
    QFile file;
    if (!openPositionList(value, file, error))
        return std::nullopt;
    const std::optional<QByteArray> text = readBounded(file, error);
    if (!text)
        return std::nullopt;
    return commaSeparated(*text);
}
