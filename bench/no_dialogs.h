/*
 * Answers each dialog request at once without showing anything, so a window can run with nobody
 * there: file dialogs come back with an empty name, and the question about unsaved marks gets
 * Discard.
 */
#pragma once

#include "ui/dialog_services.h"

#include <QMenu>

// Dialogs never answered: the window benchmarks open none.
class NoDialogs final : public DialogServices
{
public:
    void showOpen(FileDialogState& d, QWidget*) override { d.fileName.clear(); }
    void showSave(FileDialogState& d, QWidget*) override { d.fileName.clear(); }
    // The state stays as the caller filled it.
    void showColor(ColorDialogState&, QWidget*) override {}
    void showFont(FontDialogState&, QWidget*) override {}
    void messageBox(const QString&, int, const QString&, QWidget*) override {}
    UnsavedMarks askUnsavedMarks(const QString&, QWidget*) override
    {
        return UnsavedMarks::Discard;
    }
    void errorReport(const QString&, QWidget*) override {}
    void popup(QMenu&, QPoint) override {}
    void endProgram() override {}
};
