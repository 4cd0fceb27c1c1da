/*
 * Carries out the program's dialog requests with Qt widgets. The class adds no fields of its own:
 * what should last from one dialog to the next is in the state objects that the caller passes.
 */
#pragma once

#include "ui/dialog_services.h"

// The dialog services on Qt's own dialogs.
class QtDialogServices final : public DialogServices
{
public:
    // After a cancel the file name in dialog is empty, whatever it held before.
    void showOpen(FileDialogState& dialog, QWidget* parent) override;
    void showSave(FileDialogState& dialog, QWidget* parent) override;
    void showColor(ColorDialogState& dialog, QWidget* parent) override;
    void showFont(FontDialogState& dialog, QWidget* parent) override;
    void messageBox(const QString& prompt, int style, const QString& title,
                    QWidget* parent) override;
    UnsavedMarks askUnsavedMarks(const QString& prompt, QWidget* parent) override;
    void errorReport(const QString& message, QWidget* parent) override;
    void popup(QMenu& menu, QPoint globalPosition) override;
    void endProgram() override;
};

// "*.sdb(description)|*.sdb" as a Qt name filter: "*.sdb(description) (*.sdb)".
QString qtNameFilter(const QString& filter);
