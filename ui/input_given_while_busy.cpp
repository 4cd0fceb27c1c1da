#include "ui/input_given_while_busy.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

class InputDiscarder final : public QObject
{
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        // A key the window's shortcuts take comes as these two instead.
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
            return true;
        case QEvent::Close:
            // The close box clicked meanwhile; the program's own closes are
            // not the window system's.
            return event->spontaneous();
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

} // namespace

void discardInputGivenWhileBusy()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr)
        return;
    InputDiscarder discarder;
    application->installEventFilter(&discarder);
    // The window system's events come in two stages (read, then handed to
    // the windows); a second round takes what the first one read.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    application->removeEventFilter(&discarder);
}
