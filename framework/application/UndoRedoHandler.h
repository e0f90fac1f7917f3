#pragma once

#include "framework/core/LinkedList.h"
#include "framework/core/Variant.h"

#include <cstdint>

namespace Ostrum
{

/** One linear history of actions with a position, for undo and redo.

    Actions are numbered from 0 (the oldest) to count - 1 (the newest); position numbers the
    action that the next undo reverts, -1 when there is none (an empty history, or everything
    undone). Pushing an action after undos drops the undone ones. There is no limit on the number
    of actions.

    The history takes no lock; its owner decides which thread uses it. */
class AbstractUndoRedoHandler
{
public:
    /** One change: its type ("Parameter" or "Metadata"), its subject (a host parameter index as an
        int Variant, or a metadata key as a string Variant) and the values before and after. */
    struct Action
    {
        Variant type;
        Variant subject;
        Variant oldValue;
        Variant newValue;
    };

    AbstractUndoRedoHandler() = default;
    virtual ~AbstractUndoRedoHandler();

    AbstractUndoRedoHandler(const AbstractUndoRedoHandler&) = delete;
    AbstractUndoRedoHandler& operator=(const AbstractUndoRedoHandler&) = delete;

    /** Removes every action numbered above the position (the redo tail), newest first, appends a
        copy of action as the newest and moves the position onto it. */
    virtual void push(const Action& action);

    /** The position is 0 or more. */
    virtual bool canUndo() const;

    /** The history is not empty and the position is below count - 1. */
    virtual bool canRedo() const;

    /** False when there is nothing to undo. Otherwise the position moves back by one, then
        undoAction runs on the action it numbered before; true. */
    virtual bool undo();

    /** False when there is nothing to redo. Otherwise the position moves forward by one, then
        redoAction runs on the action it now numbers; true. */
    virtual bool redo();

    /** Removes every action; the position becomes -1. */
    virtual void clear();

    /** Reverts an action (sets its old value). */
    virtual void undoAction(const Action& action) = 0;

    /** Repeats an action (sets its new value). */
    virtual void redoAction(const Action& action) = 0;

    int32_t getPosition() const noexcept { return position; }
    int getActionCount() const noexcept { return history.getCount(); }

    /** The action numbered k (0 the oldest; k below getActionCount). */
    const Action& getAction(int k) const noexcept { return history.get(k); }

protected:
    /** The steps of undo and redo without the replay: when there is an action to revert (or to
        repeat), the position moves and the action is copied into action; false otherwise. */
    bool stepBack(Action& action);
    bool stepForward(Action& action);

    /** The newest action sits at the list's head. */
    LinkedList<Action> history;
    int32_t position = -1;
};

} // namespace Ostrum
