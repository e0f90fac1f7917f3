#include "framework/application/ApplicationUndoHandler.h"

#include "framework/application/AudioApplicationCore.h"

#include <cmath>

namespace Ostrum
{

namespace
{
const String& parameterType()
{
    static const String type = String::fromUTF8("Parameter");
    return type;
}

const String& metadataType()
{
    static const String type = String::fromUTF8("Metadata");
    return type;
}
} // namespace

ApplicationUndoRedoHandler::ApplicationUndoRedoHandler(AudioApplicationCore& owner) : application(&owner) {}

ApplicationUndoRedoHandler::~ApplicationUndoRedoHandler() = default;

void ApplicationUndoRedoHandler::push(const Action& action)
{
    const std::lock_guard<std::mutex> lock(historyLock);
    AbstractUndoRedoHandler::push(action);
}

bool ApplicationUndoRedoHandler::canUndo() const
{
    const std::lock_guard<std::mutex> lock(historyLock);
    return AbstractUndoRedoHandler::canUndo();
}

bool ApplicationUndoRedoHandler::canRedo() const
{
    const std::lock_guard<std::mutex> lock(historyLock);
    return AbstractUndoRedoHandler::canRedo();
}

bool ApplicationUndoRedoHandler::undo() { return replayStep(true); }

bool ApplicationUndoRedoHandler::redo() { return replayStep(false); }

bool ApplicationUndoRedoHandler::replayStep(bool back)
{
    // The step is taken under the history's lock, the replay outside it (under the state lock
    // only), so that the lock a gesture takes is never held while the host hears of a change.
    const std::lock_guard<ApplicationStateLock> state(application->getStateLock());
    Action action;
    {
        const std::lock_guard<std::mutex> lock(historyLock);
        if (!(back ? stepBack(action) : stepForward(action)))
            return false;
    }
    if (back)
        undoAction(action);
    else
        redoAction(action);
    return true;
}

void ApplicationUndoRedoHandler::clear()
{
    const std::lock_guard<std::mutex> lock(historyLock);
    AbstractUndoRedoHandler::clear();
}

void ApplicationUndoRedoHandler::beginParameterGesture(int index)
{
    Action action;
    action.type = Variant::fromString(parameterType());
    action.subject = Variant(static_cast<int32_t>(index));
    action.oldValue = Variant::fromDouble(application->getHostParameterValue(index));
    action.newValue = Variant::fromDouble(0.0);
    const std::lock_guard<std::mutex> lock(historyLock);
    openGestures.set(index, action);
}

void ApplicationUndoRedoHandler::endParameterGesture(int index)
{
    const double newValue = application->getHostParameterValue(index);
    const std::lock_guard<std::mutex> lock(historyLock);
    Action* open = openGestures.get(index);
    if (open == nullptr)
        return;
    Action action = *open;
    openGestures.remove(index);
    action.newValue = Variant::fromDouble(newValue);
    AbstractUndoRedoHandler::push(action);
}

void ApplicationUndoRedoHandler::pushMetadataChange(const String& key, const Variant& oldValue, const Variant& newValue)
{
    Action action;
    action.type = Variant::fromString(metadataType());
    action.subject = Variant::fromString(key);
    action.oldValue = oldValue;
    action.newValue = newValue;
    push(action);
}

int ApplicationUndoRedoHandler::getOpenGestureCount() const
{
    const std::lock_guard<std::mutex> lock(historyLock);
    return openGestures.getCount();
}

void ApplicationUndoRedoHandler::replay(const Action& action, const Variant& value)
{
    if (action.type.isString() && action.type.getString() == parameterType())
    {
        const int index = action.subject.getInt();
        if (action.subject.isInt() && index >= 0 && index < application->getHostParameterCount())
        {
            const double v = value.isDouble() ? value.getDouble() : static_cast<double>(value.getInt());
            if (std::isfinite(v))
                application->setHostParameterValueNotifyingHost(index, static_cast<float>(v));
        }
    }
    else if (action.type.isString() && action.type.getString() == metadataType())
    {
        application->setProgramMetadata(action.subject.getString(), value);
    }
}

void ApplicationUndoRedoHandler::undoAction(const Action& action) { replay(action, action.oldValue); }

void ApplicationUndoRedoHandler::redoAction(const Action& action) { replay(action, action.newValue); }

} // namespace Ostrum
