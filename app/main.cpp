#include "ui/form1.h"
#include "ui/qt_dialog_services.h"
#include "ui/qt_translations.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("torvin"));
    QApplication::setApplicationVersion(QStringLiteral(TORVIN_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("torvin"));
    if (!loadQtJapanese(app))
        qWarning("Qt's Japanese translation is not installed: its dialogs stay in English.");

    QtDialogServices dialogs;
    Form1 window(dialogs);
    window.Form_Load(argumentPath(QApplication::arguments()));
    if (window.ended())
        return window.exitCode();
    window.show();
    const int status = QApplication::exec();
    return window.ended() ? window.exitCode() : status;
}
