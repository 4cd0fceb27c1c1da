/*
 * Stands in for the user: each dialog call adds a line to log, and those that need an answer take
 * the next one from the queue for their kind. A test fills the queues before the action that opens
 * the dialogs, then checks log and the state left behind. No window is shown, so nothing waits for
 * input.
 */
#pragma once

#include "ui/dialog_services.h"

#include <QAction>
#include <QMenu>
#include <QStringList>
#include <deque>
#include <optional>

// Dialog services that answer from a script and log what was asked. An
// empty script cancels.
class ScriptedDialogs final : public DialogServices
{
public:
    std::deque<QString> openAnswers; // chosen path; empty cancels
    std::deque<QString> saveAnswers;
    // An entry without a value cancels that one dialog, so a later entry can still answer the
    // next.
    std::deque<std::optional<std::int32_t>> colorAnswers;
    std::deque<std::optional<std::pair<QString, double>>> fontAnswers;
    std::deque<QString> popupChoices; // caption of the item to choose; empty dismisses
    std::deque<UnsavedMarks> unsavedAnswers;

    QStringList log;
    QStringList lastPopupItems;
    QPoint lastPopupAt;
    bool ended = false;

    void showOpen(FileDialogState& d, QWidget*) override
    {
        answerFile(QStringLiteral("open"), d, openAnswers);
    }
    void showSave(FileDialogState& d, QWidget*) override
    {
        answerFile(QStringLiteral("save"), d, saveAnswers);
    }

    void showColor(ColorDialogState& d, QWidget*) override
    {
        // Logged before the answer is applied, so the line shows the colour the dialog was opened
        // with.
        log << QStringLiteral("color:%1").arg(d.color);
        if (!colorAnswers.empty()) {
            if (colorAnswers.front())
                d.color = *colorAnswers.front();
            // A cancelling entry is used up too, while the colour stays unchanged.
            colorAnswers.pop_front();
        }
    }

    void showFont(FontDialogState& d, QWidget*) override
    {
        log << QStringLiteral("font:%1:%2").arg(d.fontName).arg(d.fontSize);
        if (!fontAnswers.empty()) {
            if (fontAnswers.front()) {
                d.fontName = fontAnswers.front()->first;
                d.fontSize = fontAnswers.front()->second;
            }
            fontAnswers.pop_front();
        }
    }

    void messageBox(const QString& prompt, int style, const QString& title, QWidget*) override
    {
        // Title and prompt are filled in by one call, so a %3 inside the title is not replaced by
        // the prompt.
        log << QStringLiteral("message:%1:%2:%3").arg(style).arg(title, prompt);
    }

    UnsavedMarks askUnsavedMarks(const QString& prompt, QWidget*) override
    {
        log << QStringLiteral("ask:%1").arg(prompt);
        if (unsavedAnswers.empty())
            return UnsavedMarks::Cancel;
        const UnsavedMarks answer = unsavedAnswers.front();
        unsavedAnswers.pop_front();
        return answer;
    }

    void errorReport(const QString& message, QWidget*) override
    {
        log << QStringLiteral("error:%1").arg(message);
    }

    void popup(QMenu& menu, QPoint at) override
    {
        lastPopupAt = at;
        lastPopupItems.clear();
        for (QAction* action : menu.actions())
            lastPopupItems << (action->isSeparator() ? QStringLiteral("-") : action->text());
        log << QStringLiteral("popup");
        const QString choice = popupChoices.empty() ? QString() : popupChoices.front();
        // Removed before the action runs, so that a popup opened by that action takes the next
        // choice.
        if (!popupChoices.empty())
            popupChoices.pop_front();
        for (QAction* action : menu.actions()) {
            // The caption must match exactly, and only the menu's own items are searched, not
            // those of submenus.
            if (!choice.isEmpty() && action->text() == choice)
                action->trigger();
        }
    }

    void endProgram() override
    {
        // Only noted: the test program runs on.
        ended = true;
        log << QStringLiteral("end");
    }

    int count(const QString& prefix) const
    {
        // Counts by the start of the line, so "message:" finds every message box whatever its
        // text.
        int n = 0;
        for (const QString& line : log)
            n += line.startsWith(prefix) ? 1 : 0;
        return n;
    }

private:
    void answerFile(const QString& kind, FileDialogState& d, std::deque<QString>& answers)
    {
        log << QStringLiteral("%1:%2").arg(kind, d.fileName);
        // With no answer left, the name is emptied, which is how a cancelled dialog is told.
        d.fileName = answers.empty() ? QString() : answers.front();
        if (!answers.empty())
            answers.pop_front();
    }
};
