#include "app/position_source.h"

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

} // namespace

std::optional<QString> positionListText(const QString& value, QString& error)
{
    if (value != QLatin1String("-") && !value.startsWith(u'@'))
        return value;
    QFile file;
    bool opened = false;
    if (value == QLatin1String("-")) {
        opened = file.open(stdin, QIODevice::ReadOnly);
    } else {
        file.setFileName(value.mid(1));
        opened = file.open(QIODevice::ReadOnly);
    }
    if (!opened) {
        error = QStringLiteral("cannot open the position list %1: %2")
                    .arg(value == QLatin1String("-") ? QStringLiteral("on standard input")
                                                     : value.mid(1),
                         file.errorString());
        return std::nullopt;
    }
    const std::optional<QByteArray> text = readBounded(file, error);
    if (!text)
        return std::nullopt;
    return commaSeparated(*text);
}
