#include "ui/guarded_application.h"

#include <QTest>
#include <QTimer>
#include <new>

namespace {

// Runs out of memory in its handler whenever it is sent a user event.
class FailingReceiver : public QObject
{
protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            throw std::bad_alloc();
        return QObject::event(e);
    }
};

} // namespace

class TestGuardedApplication : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void outOfMemoryInAHandlerIsReportedOnceAndEndsWithStatusOne();
};

void TestGuardedApplication::outOfMemoryInAHandlerIsReportedOnceAndEndsWithStatusOne()
{
    auto* app = static_cast<GuardedApplication*>(QCoreApplication::instance());
    int reports = 0;
    app->setOutOfMemoryReport([&reports] { ++reports; });
    FailingReceiver receiver;
    bool laterEventRan = false;
    QTimer::singleShot(0, [&] {
        // Two failing events: the second, while the first is being reported,
        // is dropped without a second message.
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
        QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    });
    QTimer::singleShot(5000, [&] {
        laterEventRan = true;
        QCoreApplication::exit(0);
    });
    const int status = QCoreApplication::exec();
    QCOMPARE(status, 1);
    QCOMPARE(reports, 1);
    QVERIFY(!laterEventRan);
}

int main(int argc, char** argv)
{
    GuardedApplication app(argc, argv);
    TestGuardedApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_guarded_application.moc"
