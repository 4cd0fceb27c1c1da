/*
 * Shows Qt's modal dialogs and hands back what the user chose. The file, colour and font calls
 * read their starting values from a state object and write the choice into the same object. A
 * cancelled file dialog empties the name, while a cancelled colour or font dialog leaves its state
 * untouched. These calls return once the dialog has closed, so the caller can read the result
 * straight away.
 */
#include "ui/qt_dialog_services.h"

#include "ui/fixed_texts.h"
#include "ui/japanese_font.h"
#include "ui/windows_colour.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

namespace {

void showFileDialog(FileDialogState& state, QWidget* parent, QFileDialog::AcceptMode mode)
{
    // Qt's dialogs never move the working directory, which "option.ini" is
    // resolved against.
    QFileDialog dialog(parent);
    dialog.setAcceptMode(mode);
    // AnyFile also accepts a name that does not exist, for opening as well as for saving.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // The description already names the pattern; Qt would add it again.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilter(qtNameFilter(state.filter));
    dialog.setDefaultSuffix(state.defaultSuffix);
    if (!state.fileName.isEmpty())
        dialog.selectFile(state.fileName);
    // The name is both input and result: empty afterwards means that nothing was chosen.
    state.fileName = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                         ? dialog.selectedFiles().constFirst()
                         : QString();
}

} // namespace

QString qtNameFilter(const QString& filter)
{
    // Only the first bar splits the text; a later one stays in the pattern part.
    const qsizetype bar = filter.indexOf(u'|');
    if (bar < 0)
        return filter;
    // Both parts go into one arg call, so a "%2" inside the description is not replaced by the
    // pattern.
    return QStringLiteral("%1 (%2)").arg(filter.left(bar), filter.mid(bar + 1));
}

void QtDialogServices::showOpen(FileDialogState& dialog, QWidget* parent)
{
    showFileDialog(dialog, parent, QFileDialog::AcceptOpen);
}

void QtDialogServices::showSave(FileDialogState& dialog, QWidget* parent)
{
    showFileDialog(dialog, parent, QFileDialog::AcceptSave);
}

void QtDialogServices::showColor(ColorDialogState& dialog, QWidget* parent)
{
    const QColor chosen =
        QColorDialog::getColor(windowsColourToQColor(dialog.color), parent, QString());
    // A cancelled chooser returns an invalid colour.
    if (chosen.isValid())
        dialog.color = qColorToWindowsColour(chosen);
}

void QtDialogServices::showFont(FontDialogState& dialog, QWidget* parent)
{
    // The chooser lists only installed families: it starts on the one that
    // draws the stored name, and a confirmation that keeps that family keeps
    // the stored name ("ＭＳ Ｐゴシック" stays so where it is drawn by another).
    const QString drawnBy = QFontInfo(japaneseFont(dialog.fontName, dialog.fontSize)).family();
    QFont start(drawnBy);
    // Qt takes only point sizes above zero; otherwise the chooser starts at the default size.
    if (dialog.fontSize > 0)
        start.setPointSizeF(dialog.fontSize);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, start, parent);
    if (!ok)
        return;
    if (chosen.family() != drawnBy)
        dialog.fontName = chosen.family();
    // The size is stored even when the family, and so the name, was kept.
    dialog.fontSize = chosen.pointSizeF();
}

void QtDialogServices::messageBox(const QString& prompt, int style, const QString& title,
                                  QWidget* parent)
{
    const QMessageBox::Icon icon = style == messageStyle::information ? QMessageBox::Information
                                   : style == messageStyle::warning   ? QMessageBox::Warning
                                                                      : QMessageBox::NoIcon;
    QMessageBox box(icon, title, prompt, QMessageBox::Ok, parent);
    box.exec();
}

UnsavedMarks QtDialogServices::askUnsavedMarks(const QString& prompt, QWidget* parent)
{
    QMessageBox box(QMessageBox::Question, fixedText::programTitle, prompt,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    // Only the labels change: exec() still returns the standard button values that the switch
    // tests.
    box.button(QMessageBox::Save)->setText(QStringLiteral("書き出す…"));
    box.button(QMessageBox::Discard)->setText(QStringLiteral("破棄"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("キャンセル"));
    box.setDefaultButton(QMessageBox::Save);
    // Escape and closing the box count as Cancel, which the default branch returns.
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        return UnsavedMarks::Write;
    case QMessageBox::Discard:
        return UnsavedMarks::Discard;
    default:
        return UnsavedMarks::Cancel;
    }
}

void QtDialogServices::errorReport(const QString& message, QWidget* parent)
{
    QMessageBox::critical(parent, fixedText::programTitle, message);
}

void QtDialogServices::popup(QMenu& menu, QPoint globalPosition)
{
    menu.exec(globalPosition);
}

void QtDialogServices::endProgram()
{
    // This only tells the event loop to end; the call returns and the caller's remaining code
    // still runs.
    QApplication::exit(0);
}
