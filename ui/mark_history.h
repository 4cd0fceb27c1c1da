#pragma once

#include "ui/row_numbers.h"

#include <QObject>
#include <QUndoStack>
#include <cstdint>
#include <vector>

class SongListModel;

// The undo history of marks. A step toggles the marks of some rows, named
// by their load index so that it still finds them after any sort, and its
// undo toggles them back; nothing in it ever touches a file.
class MarkHistory final : public QObject
{
    Q_OBJECT

public:
    MarkHistory(SongListModel& model, QObject* parent);

    // Toggles the marks of these rows as one step.
    void toggle(std::vector<LoadIndex> loadIndexes);
    void undo() { m_stack.undo(); }
    void redo() { m_stack.redo(); }
    // A new list starts a new history, with no marks.
    void clear();
    // Clean: the marks are as the last load or jukebox list left them,
    // also when they went back there by other steps (a row marked and
    // unmarked again, a double click on it) than undoing.
    bool isClean() const;
    void setClean();
    const QUndoStack& stack() const { return m_stack; }

private:
    // The rows marked now, in load order.
    std::vector<LoadIndex> markedRows() const;

    SongListModel& m_model;
    QUndoStack m_stack;
    std::vector<LoadIndex> m_markedWhenClean; // at the clean point
};
