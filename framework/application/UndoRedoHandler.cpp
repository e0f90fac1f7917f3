#include "framework/application/UndoRedoHandler.h"

namespace Ostrum
{

AbstractUndoRedoHandler::~AbstractUndoRedoHandler() = default;

void AbstractUndoRedoHandler::push(const Action& action)
{
    // The list numbers its values like the history does: index 0 is the oldest, the head the
    // newest, so the redo tail is removed from the head.
    while (history.getCount() - 1 > position)
        history.remove(history.getCount() - 1);

    history.add(action);
    ++position;
}

bool AbstractUndoRedoHandler::canUndo() const
{
    return position >= 0;
}

bool AbstractUndoRedoHandler::canRedo() const
{
    return !history.isEmpty() && position < history.getCount() - 1;
}

bool AbstractUndoRedoHandler::undo()
{
    if (!canUndo())
        return false;

    --position;
    // A copy: replaying runs the owner's setters, which must not be handed a reference into a
    // list that they could change.
    const Action action = history.get(position + 1);
    undoAction(action);
    return true;
}

bool AbstractUndoRedoHandler::redo()
{
    if (!canRedo())
        return false;

    ++position;
    const Action action = history.get(position);
    redoAction(action);
    return true;
}

void AbstractUndoRedoHandler::clear()
{
    history.clear();
    position = -1;
}

} // namespace Ostrum
