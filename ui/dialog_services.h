#pragma once

#include <QPoint>
#include <QString>
#include <cstdint>

class QMenu;
class QWidget;

// The properties of a file dialog, kept from one use to the next by the
// window that owns it. Filter is "description|pattern".
struct FileDialogState
{
    QString filter;
    QString fileName;
    int flags = 0;
    // Added to a name typed without one, so that the filter shows the file.
    QString defaultSuffix;
};

// What to do with marks that no jukebox list holds yet.
enum class UnsavedMarks { Write, Discard, Cancel };

struct ColorDialogState
{
    std::int32_t color = 0; // a colour value, 0x00BBGGRR
    int flags = 0;
};

struct FontDialogState
{
    QString fontName;
    double fontSize = 0;
    int flags = 0;
};

// Everything the windows need of the platform's dialogs and of ending the
// program. The windows reach these only through this interface, so tests
// can answer every dialog from a script.
class DialogServices
{
public:
    virtual ~DialogServices() = default;

    // On confirmation fileName becomes the chosen path, on cancel empty.
    virtual void showOpen(FileDialogState& dialog, QWidget* parent) = 0;
    virtual void showSave(FileDialogState& dialog, QWidget* parent) = 0;
    // On confirmation the chosen value; unchanged on cancel.
    virtual void showColor(ColorDialogState& dialog, QWidget* parent) = 0;
    virtual void showFont(FontDialogState& dialog, QWidget* parent) = 0;

    // A modal message with one OK button and an information (style 64) or
    // warning (style 48) icon.
    virtual void messageBox(const QString& prompt, int style, const QString& title,
                            QWidget* parent) = 0;
    // Asks whether to write marks before they are lost: Write, Discard or
    // Cancel (closing the question cancels).
    virtual UnsavedMarks askUnsavedMarks(const QString& prompt, QWidget* parent) = 0;
    // A modal message naming a failure that the program cannot go on from;
    // the caller ends the program afterwards.
    virtual void errorReport(const QString& message, QWidget* parent) = 0;
    // Shows menu at the pointer; a chosen item triggers its action.
    virtual void popup(QMenu& menu, QPoint globalPosition) = 0;
    // Ends the program at once: no other window handler runs.
    virtual void endProgram() = 0;
};
