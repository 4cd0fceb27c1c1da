#pragma once

#include <QStringView>

// Reads the longest number at the start of text, after dropping every space,
// tab and line feed: "1 30" is 130, "&H1F" is 31, "12abc" is 12 and a text
// without leading digits is 0. Hexadecimal and octal numbers are never
// negative, however many digits they have.
double parseLeadingNumber(QStringView text);
