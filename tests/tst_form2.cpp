/*
 * Exercises form2, the modal settings dialog, against a real Form1 window and its list view.
 * Before a case, init builds a window on a small database in a temporary folder, and cases then
 * open form2 on that window, drive its boxes and buttons and read the outcome back from the list
 * or the window. Colour and font choosers are answered by ScriptedDialogs, which also logs the
 * requests; one case uses the real Qt font chooser instead. cmdOK_Click(0) applies and closes,
 * while cmdOK_Click(1) applies and leaves the dialog open.
 */
#include "tests/record_fixture.h"
#include "tests/scripted_dialogs.h"
#include "ui/flag_check_box.h"
#include "ui/form1.h"
#include "ui/form2.h"
#include "ui/qt_dialog_services.h"
#include "ui/twips.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <map>
#include <memory>

// Rows and columns are numbered differently: Check1(i) and Text1(i) count from 0, while
// columnWidth1 counts from 1, so row 3 edits list column 4. The ten rows cover columns 1 to 10;
// column 11 has no row in the dialog.
class TestForm2 : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Must outlive m_window, which is constructed on a reference to it. Declaring it first makes
    // the implicit destruction order right as well.
    std::unique_ptr<ScriptedDialogs> m_dialogs;
    std::unique_ptr<Form1> m_window;
    QString m_startDir;

    // Valid only between init and cleanup, because m_window is null outside that span.
    Form1& window() { return *m_window; }
    ListView1& list() { return m_window->listView(); }

    static QStringList widthTexts(const form2& d)
    {
        QStringList texts;
        for (int i = 0; i < 10; ++i)
            texts << d.Text1(i)->text();
        return texts;
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again for each data row, so logs, widths
    // and flags start afresh in a row of a data-driven case too.
    void init()
    {
        // The assignment deletes the previous case's folder. That folder is no longer the current
        // directory by then, because cleanup has switched back to m_startDir.
        m_dir = std::make_unique<QTemporaryDir>();
        m_startDir = QDir::currentPath();
        QDir::setCurrent(m_dir->path());
        const QString db = m_dir->filePath(QStringLiteral("db.sdb"));
        QVERIFY(writeFile(db, song(QStringLiteral("曲")).bytes));
        m_dialogs = std::make_unique<ScriptedDialogs>();
        m_window = std::make_unique<Form1>(*m_dialogs);
        m_window->Form_Load(db);
        // Fixes the two flags that later cases rely on: Check2 opens at 0 and Check3 at 1,
        // whatever the load left behind.
        m_window->setSaveSettings(0);
        m_window->setHighlightMarked(1);
    }

    void cleanup()
    {
        // The window goes first, while the dialogs it refers to and the folder holding its
        // database still exist.
        m_window.reset();
        QDir::setCurrent(m_startDir);
    }

    void opensWithTheListsValues()
    {
        form2 d(window());
        QCOMPARE(d.windowTitle(), QStringLiteral("設定"));
        QCOMPARE(widthTexts(d),
                 QStringList({"130", "100", "100", "50", "20", "21", "25", "12", "12", "12"}));
        for (int i = 0; i < 10; ++i) {
            QVERIFY(d.Check1(i)->isChecked());
            QVERIFY(d.Text1(i)->isEnabled());
        }
        QCOMPARE(d.Check1(0)->text(), QStringLiteral("曲名"));
        QCOMPARE(d.Check1(9)->text(), QStringLiteral("チェック"));
        QCOMPARE(d.Label6()->text(), QStringLiteral("ＭＳ Ｐゴシック"));
        QCOMPARE(d.Label7()->text(), QStringLiteral("12"));
        QCOMPARE(d.command1Colour(), list().backColor());
        QCOMPARE(d.command2Colour(), list().foreColor());
        QCOMPARE(d.previewBackColour(), list().backColor());
        // Five line breaks, so the preview text has six lines, separated by carriage return plus
        // line feed.
        QCOMPARE(d.text2()->text().count(QStringLiteral("\r\n")), 5);
        QVERIFY(d.text2()->text().contains(QStringLiteral("0123456789!\"#$%&'(=")));
        QCOMPARE(d.Check2()->state(), 0);
        QCOMPARE(d.Check3()->state(), 1);
        // Enabled on opening although Check2 is 0: the link between the two boxes takes effect
        // when Check2 is clicked, as savingEnablesReopening shows.
        QVERIFY(d.Check4()->isEnabled());
    }

    void layoutInTwips()
    {
        form2 d(window());
        // Expected values go through the same conversion as the dialog, so the case holds at other
        // screen resolutions. At 96 dots per inch a pixel is 15 twips, and 5370 by 4290 becomes
        // 358 by 286.
        const auto px = [&](int twips) { return twipsToPixels(twips, d); };
        QCOMPARE(d.size(), QSize(px(5370), px(4290)));
        QCOMPARE(d.cmdOK(1)->geometry(), QRect(px(4440), px(3840), px(855), px(375)));
        QCOMPARE(d.Text1(9)->geometry(), QRect(px(1320), px(480 + 3240), px(855), px(270)));
        // Equal minimum and maximum sizes mean the user cannot resize the dialog.
        QCOMPARE(d.minimumSize(), d.maximumSize());
    }

    void zeroWidthColumnOpensUnchecked()
    {
        list().setColumnWidth1(4, 0);
        {
            // The inner block destroys this dialog before a second one is opened on the same list.
            form2 d(window());
            QVERIFY(!d.Check1(3)->isChecked());
            QVERIFY(!d.Text1(3)->isEnabled());
            QCOMPARE(d.Text1(3)->text(), QStringLiteral("0"));
            // Ticking the box enables the width field but leaves its text at "0". OK therefore
            // applies 0 again, the column stays hidden, and the next dialog opens with the row
            // unticked.
            d.Check1(3)->click();
            QVERIFY(d.Text1(3)->isEnabled());
            QCOMPARE(d.Text1(3)->palette().color(QPalette::Base), QColor(Qt::white));
            d.cmdOK_Click(0);
            QCOMPARE(d.result(), int(QDialog::Accepted));
        }
        QCOMPARE(list().columnWidth1(4), 0.0);
        form2 again(window());
        QVERIFY(!again.Check1(3)->isChecked());
    }

    // The width text is read leniently: spaces are skipped, digits are taken up to the first other
    // character, and text without leading digits gives 0. So "1 20" gives 120, "75px" gives 75 and
    // "abc" hides the column. An unticked row gives 0 whatever its text says.
    void widthsFromTheBoxes_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("checked");
        QTest::addColumn<double>("width");
        QTest::newRow("80") << 3 << "80" << true << 80.0;
        QTest::newRow("abc hides") << 2 << "abc" << true << 0.0;
        QTest::newRow("unchecked hides") << 0 << "130" << false << 0.0;
        QTest::newRow("digits first") << 1 << "75px" << true << 75.0;
        QTest::newRow("spaces inside") << 1 << "1 20" << true << 120.0;
    }

    void widthsFromTheBoxes()
    {
        QFETCH(int, row);
        QFETCH(QString, text);
        QFETCH(bool, checked);
        QFETCH(double, width);
        form2 d(window());
        d.Text1(row)->setText(text);
        d.Check1(row)->setChecked(checked);
        d.cmdOK_Click(1);
        QCOMPARE(list().columnWidth1(row + 1), width);
        QCOMPARE(d.result(), 0); // still open
        d.cmdCancel_Click();
        QCOMPARE(list().columnWidth1(row + 1), width); // a cancel undoes nothing
        // Column 11 lies beyond the ten rows, so applying must leave its width at 0.
        QCOMPARE(list().columnWidth1(11), 0.0);
    }

    // Widths are applied row by row and the first refused one ends the run without a rollback. Row
    // 0 has already set column 1 to 90 when "-5" in row 5 is refused; column 6 keeps 21, and
    // column 7 keeps 25 because row 6 is not reached.
    void refusedWidthStopsAndSaysWhich()
    {
        form2 d(window());
        d.Text1(0)->setText(QStringLiteral("90"));
        d.Text1(5)->setText(QStringLiteral("-5"));
        d.Text1(6)->setText(QStringLiteral("40"));
        d.Check3()->setState(0);
        d.cmdOK_Click(0);
        QCOMPARE(d.result(), 0);
        QVERIFY(m_dialogs->log.last().contains(QStringLiteral("ランク")));
        QCOMPARE(list().columnWidth1(1), 90.0);
        QCOMPARE(list().columnWidth1(6), 21.0);
        QCOMPARE(list().columnWidth1(7), 25.0);
        // Check3 was set to 0, which would stop the timer. It still runs because the refused width
        // ended the apply step before the flags were written.
        QVERIFY(window().timer().isActive()); // the flags come later
    }

    void cancelledColourChooserShowsTheListsColour()
    {
        const std::int32_t back = list().backColor();
        form2 d(window());
        // Answers are used in order: the first click picks a colour, the second is cancelled.
        m_dialogs->colorAnswers = {0x00112233, std::nullopt};
        d.Command1_Click();
        QCOMPARE(d.command1Colour(), 0x00112233);
        QCOMPARE(d.previewBackColour(), 0x00112233);
        d.Command1_Click();
        // The second chooser is started on the list's colour, not on the 0x00112233 just picked.
        // Cancelling it then drops the earlier pick, so OK writes the original colour back.
        QCOMPARE(m_dialogs->log.last(), QStringLiteral("color:%1").arg(back));
        QCOMPARE(d.command1Colour(), back);
        QCOMPARE(d.previewBackColour(), back);
        d.cmdOK_Click(0);
        QCOMPARE(list().backColor(), back);

        form2 e(window());
        m_dialogs->colorAnswers = {0x00445566};
        e.Command2_Click();
        e.cmdOK_Click(0);
        QCOMPARE(list().foreColor(), 0x00445566);
    }

    void fontChooser()
    {
        form2 d(window());
        // Unlike the colour choosers, a cancelled font chooser leaves the captions as they were.
        m_dialogs->fontAnswers = {std::nullopt};
        d.Command3_Click();
        QCOMPARE(d.Label6()->text(), QStringLiteral("ＭＳ Ｐゴシック"));
        QCOMPARE(d.Label7()->text(), QStringLiteral("12"));
        m_dialogs->fontAnswers = {std::pair{QStringLiteral("Noto Sans CJK JP"), 9.75}};
        d.Command3_Click();
        QCOMPARE(d.Label6()->text(), QStringLiteral("Noto Sans CJK JP"));
        QCOMPARE(d.Label7()->text(), QStringLiteral("9.75"));
        QCOMPARE(d.previewFontSize(), 9.75);
        d.Command3_Click(); // starts on the last font confirmed
        QCOMPARE(m_dialogs->log.last(), QStringLiteral("font:Noto Sans CJK JP:9.75"));
        d.cmdOK_Click(0);
        QCOMPARE(list().fontName(), QStringLiteral("Noto Sans CJK JP"));
        QCOMPARE(list().fontSize(), 9.75);

        // OK has already given the list the new font, so a new dialog starting from the list logs
        // the same name and size.
        form2 fresh(window()); // the chooser starts afresh at each opening
        fresh.Command3_Click();
        QCOMPARE(m_dialogs->log.last(), QStringLiteral("font:Noto Sans CJK JP:9.75"));
    }

    void savingEnablesReopening()
    {
        form2 d(window());
        QVERIFY(d.Check4()->isEnabled());
        d.Check2()->click();
        QCOMPARE(d.Check2()->state(), 1);
        QVERIFY(d.Check4()->isEnabled());
        d.Check4()->click();
        // The second click brings Check2 back to 0 and disables Check4, whose tick stays in place
        // and is still written by OK.
        d.Check2()->click();
        QCOMPARE(d.Check2()->state(), 0);
        QVERIFY(!d.Check4()->isEnabled());
        d.cmdOK_Click(0);
        QCOMPARE(window().reopenLast(), 1); // a disabled box still passes its value
        QCOMPARE(window().saveSettings(), 0);
    }

    void grayedFlagsPassThrough()
    {
        // State 2 is the grayed third state. It must survive an open and apply unchanged, and in
        // Check2 it counts as set enough to keep Check4 enabled.
        window().setSaveSettings(2);
        window().setReopenLast(2);
        form2 d(window());
        QCOMPARE(d.Check2()->state(), 2);
        QVERIFY(d.Check4()->isEnabled());
        d.Check3()->click(); // a click gives 0 or 1, never 2
        QCOMPARE(d.Check3()->state(), 0);
        d.cmdOK_Click(1);
        QCOMPARE(window().saveSettings(), 2);
        QCOMPARE(window().reopenLast(), 2);
        QCOMPARE(window().highlightMarked(), 0);
    }

    void theTimerFollowsTheHighlightBox()
    {
        form2 d(window());
        d.Check3()->setState(0);
        // Index 1 keeps the dialog open, so one instance can switch the timer off and on again.
        d.cmdOK_Click(1);
        QVERIFY(!window().timer().isActive());
        d.Check3()->setState(1);
        d.cmdOK_Click(1);
        QVERIFY(window().timer().isActive());
    }

    void enterAtOncePressesOk()
    {
        // The highlight flag is still 1 while the timer is stopped. OK has to start the timer from
        // the flag even though Check3 was not changed.
        window().setTimerEnabled(false); // out of step with the flag
        form2 d(window());
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(QApplication::focusWidget(), d.cmdOK(0));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(window().timer().isActive());
        QCOMPARE(list().columnWidth1(1), 130.0);
    }

    void enterPressesOnlyAFocusedButton_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("result"); // of the dialog; 0 while it is open
        // Needed beside the result because QDialog::Rejected is 0, the same value an open dialog
        // reports. Only visibility tells the cancel row from the rows that stay open.
        QTest::addColumn<bool>("open");
        QTest::addColumn<double>("width"); // of list column 4 afterwards
        QTest::addColumn<int>("fontChoosers");
        const int accepted = QDialog::Accepted;
        const int rejected = QDialog::Rejected;
        QTest::newRow("OK") << "OK" << accepted << false << 80.0 << 0;
        QTest::newRow("更新") << "更新" << 0 << true << 80.0 << 0;
        QTest::newRow("ｷｬﾝｾﾙ") << "ｷｬﾝｾﾙ" << rejected << false << 50.0 << 0;
        QTest::newRow("フォント") << "フォント" << 0 << true << 50.0 << 1;
        QTest::newRow("width box") << "width" << 0 << true << 50.0 << 0;
        QTest::newRow("column box") << "column" << 0 << true << 50.0 << 0;
        QTest::newRow("flag box") << "flag" << 0 << true << 50.0 << 0;
    }

    void enterPressesOnlyAFocusedButton()
    {
        QFETCH(QString, focus);
        QFETCH(int, result);
        QFETCH(bool, open);
        QFETCH(double, width);
        QFETCH(int, fontChoosers);
        form2 d(window());
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // Qt makes push buttons in a dialog auto-default unless told otherwise, and Enter in a
        // text field would then press one of them. With both properties off, Enter acts only on a
        // button that has the focus.
        for (QPushButton* button : d.findChildren<QPushButton*>())
            QVERIFY2(!button->autoDefault() && !button->isDefault(), qPrintable(button->text()));
        // Typed in the box, as a user would, before moving on.
        QTest::keyClick(d.cmdOK(0), Qt::Key_Tab, Qt::ShiftModifier);
        d.Text1(3)->setFocus();
        // Selecting first makes the typed "80" replace the "50" already there instead of being
        // inserted into it.
        d.Text1(3)->selectAll();
        QTest::keyClicks(d.Text1(3), QStringLiteral("80"));
        // Keys must match the focus column of the data rows exactly; at() throws for an unknown
        // one.
        const std::map<QString, QWidget*> targets = {
            {QStringLiteral("OK"), d.cmdOK(0)},       {QStringLiteral("更新"), d.cmdOK(1)},
            {QStringLiteral("ｷｬﾝｾﾙ"), d.cmdCancel()}, {QStringLiteral("フォント"), d.Command3()},
            {QStringLiteral("width"), d.Text1(3)},    {QStringLiteral("column"), d.Check1(5)},
            {QStringLiteral("flag"), d.Check2()}};
        QWidget* target = targets.at(focus);
        target->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), target);
        QTest::keyClick(target, Qt::Key_Return);
        QCOMPARE(d.result(), result);
        QCOMPARE(d.isVisible(), open);
        QCOMPARE(list().columnWidth1(4), width);
        QCOMPARE(m_dialogs->count(QStringLiteral("font:")), fontChoosers);
        QCOMPARE(d.Text1(3)->text(), QStringLiteral("80"));
    }

    void centredByTheOuterEdge()
    {
        form2 d(window());
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        const QRect screen = d.screen()->geometry();
        // Frame margins arrive from the window system some time after the window is shown, so this
        // polls until outer and inner sizes differ. Reading the outer size earlier would give a
        // wrong expected position.
        QTRY_VERIFY(d.frameGeometry().size() != d.size()); // the frame is known
        const QSize outer = d.frameGeometry().size();
        QTRY_COMPARE(d.frameGeometry().topLeft(),
                     QPoint(screen.x() + (screen.width() - outer.width()) / 2,
                            screen.y() + (screen.height() - outer.height()) / 2));
    }

    void fontSizeCaptionFits_data()
    {
        QTest::addColumn<double>("size");
        QTest::addColumn<QString>("shown");
        QTest::newRow("12") << 12.0 << "12";
        QTest::newRow("9.75") << 9.75 << "9.75";
        QTest::newRow("10.5") << 10.5 << "10.5";
        QTest::newRow("1638") << 1638.0 << "1638";
        QTest::newRow("72.25") << 72.25 << "72.25";
    }

    void fontSizeCaptionFits()
    {
        QFETCH(double, size);
        QFETCH(QString, shown);
        form2 d(window());
        // The first answer shows "9.75" and the second the size under test, so the label is
        // measured after a change of caption and not just from its initial state.
        m_dialogs->fontAnswers = {std::pair{QStringLiteral("Noto Sans CJK JP"), 9.75},
                                  std::pair{QStringLiteral("Noto Sans CJK JP"), size}};
        d.Command3_Click(); // a longer caption first: a shorter one gets its room back
        d.Command3_Click();
        QCOMPARE(d.Label7()->text(), shown);
        QVERIFY2(d.Label7()->sizeHint().width() <= d.Label7()->width(),
                 qPrintable(QStringLiteral("%1 > %2")
                                .arg(d.Label7()->sizeHint().width())
                                .arg(d.Label7()->width())));
    }

    void accessibleNames()
    {
        form2 d(window());
        QSet<QString> names;
        for (int i = 0; i < 10; ++i) {
            const QString name = d.Text1(i)->accessibleName();
            QVERIFY(name.contains(d.Check1(i)->text()));
            names << name;
        }
        // A set drops duplicates, so ten entries prove that the names differ from each other.
        QCOMPARE(names.size(), 10);
        QCOMPARE(d.Command1()->accessibleName(), QStringLiteral("背景色"));
        QCOMPARE(d.Command2()->accessibleName(), QStringLiteral("文字色"));

        QSet<QString> headers;
        for (int c = 0; c < 11; ++c)
            headers
                << list().model()->headerData(c, Qt::Horizontal, Qt::AccessibleTextRole).toString();
        // Removing the empty string makes a column without a name show up as a count below 11.
        headers.remove(QString());
        QCOMPARE(headers.size(), 11);
        // Model sections count from 0, so section 9 is list column 10, the one edited by row 9.
        QCOMPARE(list().model()->headerData(9, Qt::Horizontal, Qt::AccessibleTextRole).toString(),
                 QStringLiteral("チェック"));
        QVERIFY(!list().accessibleName().isEmpty());
    }

    void qtFontChooserStartsOnTheListsFont_data()
    {
        QTest::addColumn<bool>("change"); // pick another family
        QTest::newRow("confirmed as it opened") << false;
        QTest::newRow("another family") << true;
    }

    void qtFontChooserStartsOnTheListsFont()
    {
        QFETCH(bool, change);
        // The family Qt really draws with, which differs from the list's font name when that font
        // is not installed.
        const QString drawnBy = QFontInfo(list().font()).family();
        QString opened;
        QString other;
        // Queued beforehand because showFont blocks in its own event loop; the lambda runs inside
        // that loop, once the chooser is the active modal widget.
        QTimer::singleShot(0, this, [&] {
            auto* chooser = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            QVERIFY(chooser);
            opened = chooser->currentFont().family();
            if (change) {
                for (const QString& family : QFontDatabase::families()) {
                    if (family != drawnBy && !QFontDatabase::isPrivateFamily(family)) {
                        other = family;
                        break;
                    }
                }
                chooser->setCurrentFont(QFont(other));
                // Read back from the chooser, since it may settle on a different family name from
                // the one requested.
                other = chooser->currentFont().family();
            }
            chooser->accept();
        });
        QtDialogServices services;
        FontDialogState state{list().fontName(), list().fontSize(), 3};
        services.showFont(state, nullptr);
        QCOMPARE(opened, drawnBy);
        // Confirming without a change must keep the stored name and not replace it with the
        // substitute family used for drawing.
        QCOMPARE(state.fontName, change ? other : QStringLiteral("ＭＳ Ｐゴシック"));
        QCOMPARE(state.fontSize, 12.0);
    }

    void escapeAppliesNothing()
    {
        form2 d(window());
        d.Text1(0)->setText(QStringLiteral("10"));
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QTest::keyClick(&d, Qt::Key_Escape);
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QCOMPARE(list().columnWidth1(1), 130.0);
    }

    void tabOrder()
    {
        form2 d(window());
        QList<QWidget*> chain{d.cmdOK(0)};
        // Eight steps from OK give the nine widgets compared below.
        for (int i = 0; i < 8; ++i)
            chain << chain.last()->nextInFocusChain();
        QList<QWidget*> expected{d.cmdOK(0), d.cmdCancel(), d.cmdOK(1),   d.Check4(),  d.Check3(),
                                 d.Check2(), d.Command3(),  d.Command2(), d.Command1()};
        QCOMPARE(chain, expected);
        // After the buttons and flags the order runs backwards through the rows: the width boxes
        // from row 9, then the column boxes from row 9. Only the joins between these groups are
        // checked.
        QCOMPARE(d.Command1()->nextInFocusChain(), d.Text1(9));
        QCOMPARE(d.Text1(0)->nextInFocusChain(), d.Check1(9));
    }

    void openedFromTheMenu()
    {
        // sett_Click does not return until the dialog closes, so the code that fills it in and
        // presses OK has to be queued before the call.
        QTimer::singleShot(0, this, [] {
            auto* d = qobject_cast<form2*>(QApplication::activeModalWidget());
            QVERIFY(d);
            d->Text1(3)->setText(QStringLiteral("66"));
            d->cmdOK_Click(0);
        });
        window().sett_Click();
        QCOMPARE(list().columnWidth1(4), 66.0);
    }
};

// Supplies main with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestForm2)
#include "tst_form2.moc"
