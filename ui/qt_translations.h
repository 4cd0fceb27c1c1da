#pragma once

class QCoreApplication;

// Qt's own texts (the buttons and captions of its file, colour and font
// dialogs) in Japanese, like every other text of the program. Returns false
// when this machine has no Japanese translation of Qt; the texts then stay
// in English.
bool loadQtJapanese(QCoreApplication& application);
