/*
 * Changes the display encoding choice and words it for the user. The two changing functions work
 * on a copy, so the caller must keep what they return.
 */
#include "ui/display_encoding_choice.h"

#include <QStringList>

DisplayEncoding nextForeignEncoding(DisplayEncoding shown)
{
    switch (shown.foreign) {
    case ForeignEncoding::None:
        shown.foreign = ForeignEncoding::Cp949;
        break;
    case ForeignEncoding::Cp949:
        shown.foreign = ForeignEncoding::Gbk;
        break;
    case ForeignEncoding::Gbk:
        shown.foreign = ForeignEncoding::None;
        break;
    }
    return shown;
}

DisplayEncoding withUtf8Toggled(DisplayEncoding shown)
{
    shown.recogniseUtf8 = !shown.recogniseUtf8;
    return shown;
}

QString displayEncodingLine(DisplayEncoding shown)
{
    QStringList tried;
    if (shown.recogniseUtf8)
        tried << QStringLiteral("UTF-8");
    if (shown.foreign == ForeignEncoding::Cp949)
        tried << QStringLiteral("CP949 (韓国語)");
    if (shown.foreign == ForeignEncoding::Gbk)
        tried << QStringLiteral("GBK (簡体字中国語)");
    // Added in every case, so the joined list is never empty: UTF-8 recognised with Gbk gives
    // three names, None without UTF-8 gives this one alone.
    tried << QStringLiteral("CP932");
    return QStringLiteral("文字コード: ") + tried.join(QStringLiteral(" → "));
}
