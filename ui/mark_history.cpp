/*
 * Mark changes as undoable steps: pushing a command runs its redo() at once, and that is what
 * flips the marks in the model. The clean point is kept both by the stack and as a list of the
 * rows marked then.
 */
#include "ui/mark_history.h"

#include "songdata/list/song_list.h"
#include "ui/song_list_model.h"

#include <QUndoCommand>

namespace {

// Toggling is its own inverse, so undo and redo do the same.
class MarkToggle final : public QUndoCommand
{
public:
    MarkToggle(SongListModel& model, std::vector<LoadIndex> loadIndexes)
        : m_model(model), m_loadIndexes(std::move(loadIndexes))
    {}

    void redo() override { m_model.toggleMarksOfLoaded(m_loadIndexes); }
    void undo() override { m_model.toggleMarksOfLoaded(m_loadIndexes); }

private:
    SongListModel& m_model;
    const std::vector<LoadIndex> m_loadIndexes;
};

} // namespace

MarkHistory::MarkHistory(SongListModel& model, QObject* parent)
    : QObject(parent), m_model(model), m_stack(this)
{}

void MarkHistory::toggle(std::vector<LoadIndex> loadIndexes)
{
    // An empty step would still take a place in the history and drop the steps waiting to be
    // redone.
    if (!loadIndexes.empty())
        m_stack.push(new MarkToggle(m_model, std::move(loadIndexes)));
}

void MarkHistory::clear()
{
    m_stack.clear();
    m_markedWhenClean.clear();
}

void MarkHistory::setClean()
{
    m_stack.setClean();
    m_markedWhenClean = markedRows();
}

bool MarkHistory::isClean() const
{
    return m_stack.isClean() || markedRows() == m_markedWhenClean;
}

std::vector<LoadIndex> MarkHistory::markedRows() const
{
    const SongList& songs = m_model.songs();
    std::vector<LoadIndex> marked;
    // Stored rows are walked in ascending order whatever the sort, so equal sets of marks give
    // equal lists for isClean().
    for (std::size_t stored = 0; stored < songs.recordCount(); ++stored) {
        if (songs.isMarked(SongList::Stored{stored}))
            marked.push_back(LoadIndex{std::uint32_t(stored)});
    }
    return marked;
}
