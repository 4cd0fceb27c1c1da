#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// The Japanese Gothic families that draw a font name this machine does not
// have ("ＭＳ Ｐゴシック" outside Windows), best first. They also draw the
// kana and kanji that a Latin font lacks, so that kanji keep their Japanese
// shapes whatever the locale prefers.
const QStringList& japaneseGothicFamilies();

// The font named name at points, falling back on japaneseGothicFamilies.
// The name stays what the user chose; only the drawing falls back.
QFont japaneseFont(const QString& name, double points);
