#pragma once

#include "songdata/text/display_decoding.h"

#include <QString>

// The window's keys for the display encoding, and the line that says what
// the list now shows. The choice lasts for the run only.

// Code page 932 alone → CP949 → GBK → code page 932 alone again.
DisplayEncoding nextForeignEncoding(DisplayEncoding shown);
// UTF-8 recognised or not; the foreign encoding stays.
DisplayEncoding withUtf8Toggled(DisplayEncoding shown);
// The encodings tried, in order, for the find bar's line.
QString displayEncodingLine(DisplayEncoding shown);
