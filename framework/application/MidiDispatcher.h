#pragma once

#include "framework/application/MidiBinding.h"
#include "framework/application/MidiLearnHandler.h"
#include "framework/application/units/Program.h"
#include "framework/core/Variant.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

namespace Ostrum
{

class AudioApplicationCore;

/** What MIDI does on the plug-in application: it owns the MIDI learn handler, matches the audio
    thread's control and program changes against the handler's bindings, arms MIDI learn, and
    keeps the current program's "MIDI Bindings" entry in step with the program-scope tables.

    Threads. dispatch, controlChange and programChange run on the audio thread: they read the
    handler's published tables and set host parameters through the application; global actions
    and taps go to the application's performGlobalAction and handleTap, which only post jobs.
    Everything else runs on a control thread under the application's state lock. */
class MidiDispatcher
{
public:
    explicit MidiDispatcher(AudioApplicationCore& owner);
    ~MidiDispatcher();

    MidiDispatcher(const MidiDispatcher&) = delete;
    MidiDispatcher& operator=(const MidiDispatcher&) = delete;

    /** Takes ownership of the handler (a different previous one is deleted) and makes listener
        hear its binding changes. A null handler changes nothing. */
    void setHandler(std::unique_ptr<MidiLearnHandler> newHandler, MidiBindingChangeListener* listener);

    MidiLearnHandler* getHandler() const noexcept { return handler.get(); }

    // ---- audio thread -------------------------------------------------------------------------

    /** One message as its status byte and two data bytes: a control or program change goes to
        MIDI learn while it is armed (and no further), otherwise to controlChange or
        programChange. Other messages are ignored. */
    void dispatch(uint8_t status, uint8_t data1, uint8_t data2);

    /** The bindings of a controller number (the program-scope ones when there are any, else the
        global ones), in set order: a global action and a tap go to the application, any other
        sets its host parameter to min + (max - min) * value / 127, notifying the host. */
    void controlChange(int number, int value);

    /** The bindings of a program number: actions and taps as above; any other toggles its host
        parameter between the binding's two bounds. */
    void programChange(int number);

    // ---- control threads ----------------------------------------------------------------------

    /** Arms learn (nothing without a handler): the binding to learn (a "Tap Tempo" target always
        learns a tap), and the message of a binding being learned again, or none. */
    void arm(int32_t scope, int32_t target, float min, float max, const Variant& data, bool tap,
             std::optional<MidiBindingMessage> sourceMessage);

    /** Finishes a learn whose message the audio thread kept. */
    void finishCapturedLearn();

    /** The data of the binding a job came from (the null Variant when it is gone). */
    Variant bindingData(int32_t scope, int32_t kind, int32_t target, int32_t number) const;

    /** The program's "MIDI Bindings" become the program-scope bindings: a null value, or an
        object without "CC" and "PC", empties them; a program without the entry leaves them. */
    void applyProgramBindings(const Program& program);

    /** Any thread: the program-scope tables changed; the next writeProgramBindings (or
        writePendingProgramBindings) writes them into the current program. */
    void markProgramBindingsChanged() noexcept { programBindingsChanged.store(true, std::memory_order_release); }

    /** The program-scope tables become program's "MIDI Bindings" entry, when it has that entry. */
    void writeProgramBindings(Program* program);

    /** writeProgramBindings when a change is waiting. */
    void writePendingProgramBindings(Program* program);

private:
    /** The bindings of one message, in set order: a global action and a tap go to the
        application, any other binding sets its host parameter to valueOf (binding), notifying
        the host (a value that is not finite is dropped). */
    template <typename ValueOf>
    void runBindings(const MidiBindingSet& bindings, ValueOf&& valueOf);

    AudioApplicationCore& application;
    std::unique_ptr<MidiLearnHandler> handler;
    std::atomic<bool> programBindingsChanged{ false };
};

} // namespace Ostrum
