#include "ui/input_given_while_busy.h"

#include <QCoreApplication>
#include <QEvent>
#include <QInputMethodEvent>
#include <QThread>

namespace {

class InputDiscarder final : public QObject
{
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Something that waited may open a dialog of its own (an event
        // loop inside this round): what the user gives it is for it.
        if (QThread::currentThread()->loopLevel() > m_loopLevel)
            return QObject::eventFilter(watched, event);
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
        // A drop would be taken inside the work's caller, before it is
        // done (a list dropped during a write would count as written).
        // Only the widgets' events are taken, so that the window's own
        // note of the drag ends with the drop.
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return watched->isWidgetType();
        case QEvent::InputMethod:
            // Text an input method hands over is typed (its space marks a
            // row as Space does); what it is composing still shows.
            static_cast<QInputMethodEvent*>(event)->setCommitString(QString());
            return QObject::eventFilter(watched, event);
        case QEvent::Close:
            // The close box clicked meanwhile; the program's own closes are
            // not the window system's.
            return event->spontaneous();
        default:
            return QObject::eventFilter(watched, event);
        }
    }

private:
    const int m_loopLevel = QThread::currentThread()->loopLevel();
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
