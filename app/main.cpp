#include "ui/form1.h"
#include "ui/qt_dialog_services.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("torvin"));
    QApplication::setApplicationVersion(QStringLiteral(TORVIN_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("io.github.torvin.Torvin"));

    QtDialogServices dialogs;
    Form1 window(dialogs);
    window.Form_Load(argumentPath(QApplication::arguments()));
    if (window.ended())
        return window.exitCode();
    window.show();
    const int status = QApplication::exec();
    return window.ended() ? window.exitCode() : status;
}
