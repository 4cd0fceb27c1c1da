/*
 * Puts the requested name ahead of a fixed family list built on first use, so Qt tries that name
 * first for each character.
 */
#include "ui/japanese_font.h"

const QStringList& japaneseGothicFamilies()
{
    static const QStringList families = {
        QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Source Han Sans JP"),
        QStringLiteral("IPAPGothic"),       QStringLiteral("IPAexGothic"),
        QStringLiteral("IPAGothic"),        QStringLiteral("TakaoPGothic"),
        QStringLiteral("VL PGothic"),       QStringLiteral("Hiragino Sans"),
        QStringLiteral("Yu Gothic"),        QStringLiteral("Meiryo")};
    return families;
}

QFont japaneseFont(const QString& name, double points)
{
    QFont font;
    font.setFamilies(QStringList{name} + japaneseGothicFamilies());
    // Zero, negative or NaN points keep QFont's default size, as setPointSizeF accepts only sizes
    // above zero.
    if (points > 0)
        font.setPointSizeF(points);
    return font;
}
