#pragma once

#include "framework/application/UndoRedoHandler.h"
#include "framework/core/HashMap.h"
#include "framework/core/Variant.h"

#include <mutex>

namespace Ostrum
{

class AudioApplicationCore;

/** The plug-in application's undo history (AudioApplicationCore::UndoRedoHandler): host parameter
    gestures become "Parameter" actions, accepted program metadata changes "Metadata" actions, and
    undo and redo replay them through the application's normal paths.

    The history and the open gestures have a lock of their own, held only while they are read or
    changed (nothing is called under it). Gestures take only that lock: the toolkit reports a
    gesture while it holds the parameter's listener lock, which the audio thread takes too when
    MIDI sets that parameter, so a gesture must never wait for the state lock (a restore on the
    host's thread may hold that for a while). Undo and redo replay under the state lock, so that
    they do not interleave with a restore or a program change. */
class ApplicationUndoRedoHandler : public AbstractUndoRedoHandler
{
public:
    explicit ApplicationUndoRedoHandler(AudioApplicationCore& owner);
    ~ApplicationUndoRedoHandler() override;

    void push(const Action& action) override;
    bool canUndo() const override;
    bool canRedo() const override;
    bool undo() override;
    bool redo() override;
    void clear() override;

    /** Opens (or reopens) the gesture of a host parameter: an action ("Parameter", index, the host
        parameter's current value, 0.0). */
    void beginParameterGesture(int index);

    /** Closes the gesture: its new value becomes the host parameter's current value and the action
        is pushed. Nothing without an open gesture for index. */
    void endParameterGesture(int index);

    /** "Parameter": the host parameter takes the old value, notifying the host. "Metadata":
        setProgramMetadata of the key and the old value. Other types do nothing. */
    void undoAction(const Action& action) override;
    void redoAction(const Action& action) override;

    /** Records an accepted change of a program metadata value. */
    void pushMetadataChange(const String& key, const Variant& oldValue, const Variant& newValue);

    /** The number of gestures in progress. */
    int getOpenGestureCount() const;

private:
    bool replayStep(bool back);
    void replay(const Action& action, const Variant& value);

    AudioApplicationCore* application;
    HashMap<int, Action> openGestures;
    mutable std::mutex historyLock;
};

} // namespace Ostrum
