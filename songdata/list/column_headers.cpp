/*
 * Builds the caption list on the first call and hands out the same one from then on.
 */
#include "songdata/list/column_headers.h"

const QStringList& columnHeaders()
{
    // The empty entry holds index 9, so that PLAYER stays at 10.
    static const QStringList list = {QStringLiteral("曲"),       QStringLiteral("ｱｰﾃｨｽﾄ"),
                                     QStringLiteral("ジャンル"), QStringLiteral("場所"),
                                     QStringLiteral("LV"),       QStringLiteral("ﾗﾝｸ"),
                                     QStringLiteral("BPM"),      QStringLiteral("絵"),
                                     QStringLiteral("MIDI"),     QString(),
                                     QStringLiteral("PLAYER")};
    return list;
}
