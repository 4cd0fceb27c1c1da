#pragma once

#include "settings/settings_file.h"

// The settings of a typical saved session: black background, light yellow
// text, the start font and widths.
inline SettingsValues savedSettings(int save, int highlight, int reopen, const QString& file)
{
    SettingsValues v;
    v.saveSettings = save;
    v.highlightMarked = highlight;
    v.reopenLast = reopen;
    v.backColor = 0;
    v.foreColor = 8454143;
    v.fontName = QStringLiteral("ＭＳ Ｐゴシック");
    v.fontSize = 12;
    v.columnWidths = {130, 100, 100, 50, 20, 21, 25, 12, 12, 12};
    v.currentFile = file;
    return v;
}
