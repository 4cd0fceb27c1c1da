#pragma once

#include <QString>

// Texts the program shows in more than one place, and the styles of its
// message boxes, each named once.
namespace fixedText {

inline const QString programTitle = QStringLiteral("ＴＯＲＶＩＮ");
// The list's font as stored and shown; what draws it is listFontFamilies.
inline const QString listFont = QStringLiteral("ＭＳ Ｐゴシック");
// File dialog filters, "description|pattern".
inline const QString databaseFilter = QStringLiteral("*.sdb(ＢＭＳﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙ)|*.sdb");
inline const QString jukeboxFilter = QStringLiteral("*.zjl(ZQｼﾞｭｰｸﾘｽﾄﾌｧｲﾙ)|*.zjl");

} // namespace fixedText

// The style argument of DialogServices::messageBox.
namespace messageStyle {

constexpr int information = 64;
constexpr int warning = 48;

} // namespace messageStyle
