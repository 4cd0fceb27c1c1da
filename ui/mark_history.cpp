#include "ui/mark_history.h"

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
    if (!loadIndexes.empty())
        m_stack.push(new MarkToggle(m_model, std::move(loadIndexes)));
}
