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

bool AbstractUndoRedoHandler::canUndo() const { return position >= 0; }

bool AbstractUndoRedoHandler::canRedo() const { return !history.isEmpty() && position < history.getCount() - 1; }

bool AbstractUndoRedoHandler::stepBack(Action& action)
{
    // The history's own answers, not an owner's override (which may take a lock around them).
    if (!AbstractUndoRedoHandler::canUndo())
        return false;

    --position;
    // A copy: replaying runs the owner's setters, which must not be handed a reference into a
    // list that they could change.
    action = history.get(position + 1);
    return true;
}

bool AbstractUndoRedoHandler::stepForward(Action& action)
{
    if (!AbstractUndoRedoHandler::canRedo())
        return false;

    ++position;
    action = history.get(position);
    return true;
}

bool AbstractUndoRedoHandler::undo()
{
    Action action;
    if (!stepBack(action))
        return false;
    undoAction(action);
    return true;
}

bool AbstractUndoRedoHandler::redo()
{
    Action action;
    if (!stepForward(action))
        return false;
    redoAction(action);
    return true;
}

void AbstractUndoRedoHandler::clear()
{
    history.clear();
    position = -1;
}

} // namespace Ostrum
