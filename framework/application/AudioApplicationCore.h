#pragma once

#include "framework/application/ApplicationDescriptor.h"
#include "framework/application/ApplicationJobQueue.h"
#include "framework/application/ApplicationStateLock.h"
#include "framework/application/ApplicationUndoHandler.h"
#include "framework/application/HostParameterMarks.h"
#include "framework/application/MetadataStore.h"
#include "framework/application/MidiBinding.h"
#include "framework/application/MidiDispatcher.h"
#include "framework/application/MidiLearnHandler.h"
#include "framework/application/ProgramBank.h"
#include "framework/application/ProgramStore.h"
#include "framework/application/TapTempoDetector.h"
#include "framework/application/units/Program.h"
#include "framework/application/units/ProgrammableComponent.h"
#include "framework/application/units/TempoDivisions.h"
#include "framework/core/Event.h"
#include "framework/core/File.h"
#include "framework/core/HashMap.h"
#include "framework/core/Result.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Ostrum
{

/** The toolkit-free part of the plug-in processor base (juce_ext::AudioApplication): the
    operations and hooks through which the host and the product reach the application's programs,
    banks, metadata, saved state, undo history, MIDI and jobs. The JUCE side adds the host
    parameters, the audio entry and the answers to the host; it reaches host parameters through
    the four host operations below, so everything here can also run (and be tested) without the
    toolkit.

    The work is done by parts with one job each, which this class wires to the product's hooks:
    the program store (bank set, current program, storing), the program files (banks and
    programs on disk), two metadata stores (session and global), the state chunk, the undo
    history, the MIDI dispatcher (bindings and learn), the host parameter marks and the job queue.

    Threads
    - Programs, banks, metadata and the undo history are changed only by control threads: the
      message thread, or the host's thread while it saves or restores a state. Every operation
      that touches them holds the application's state lock (a recursive lock; getStateLock), which
      the audio thread never takes. Hooks called under it must not wait for another thread that
      may want it.
    - A host parameter change from any thread (automation, audio, MIDI) reaches the product at once
      through applyHostParameter and only marks the parameter; the current program takes the host
      parameter's value on the next control-thread operation (synchroniseWithHost). No object
      another thread reads is replaced by the audio or automation thread.
    - MIDI is matched on the audio thread against the learn handler's published tables; global
      actions and taps become jobs that the application's own message-thread timer runs in short
      turns (dispatchPendingJobs). A job never outlives its application: the queue is part of it. */
class AudioApplicationCore : public MidiLearnListener, public MidiBindingChangeListener
{
public:
    using UndoRedoHandler = ApplicationUndoRedoHandler;
    using PostedJob = Ostrum::PostedJob;

    /** The capacity of the job queue; jobs beyond it are dropped (and counted). */
    static constexpr int jobQueueCapacity = ApplicationJobQueue::capacity;

    explicit AudioApplicationCore(const AudioApplicationDescriptor* applicationDescriptor);
    ~AudioApplicationCore() override;

    AudioApplicationCore(const AudioApplicationCore&) = delete;
    AudioApplicationCore& operator=(const AudioApplicationCore&) = delete;

    // ---- the host side (implemented by the JUCE processor, or by a test double) ---------------

    virtual int getHostParameterCount() const = 0;

    /** The host parameter's current normalised value. */
    virtual float getHostParameterValue(int index) const = 0;

    /** Sets the host parameter without telling the host or the listener. */
    virtual void setHostParameterValue(int index, float value) = 0;

    /** Sets the host parameter and tells the host; the parameter listener (hostParameterChanged)
        runs on the calling thread. */
    virtual void setHostParameterValueNotifyingHost(int index, float value) = 0;

    // ---- the product's main component ------------------------------------------------------------

    /** The component whose "Default" program declares the host parameters. */
    virtual ProgrammableComponent* getMainComponent() = 0;

    // ---- programs and banks (control threads) ----------------------------------------------------

    /** Nothing when force is false and index is already the current bank's current program (or
        when index names no program); otherwise the program becomes current, applyCurrentProgram
        runs, then currentProgramChanged. */
    virtual void selectProgramByName(const String& name, bool force);
    virtual void selectProgram(int index, bool force);

    /** Nothing when index is the current bank already (or names no bank); otherwise the bank
        becomes current, its current program is applied when apply is true, then
        currentProgramChanged. */
    virtual void selectBankByName(const String& name, bool apply);
    virtual void selectBank(int index, bool apply);

    virtual ProgramBankAggregator& getBankAggregator();

    /** migrateProgram / migrateBank. */
    virtual Result upgradeProgram(Program& program);
    virtual Result upgradeBank(ProgramBank& bank);

    /** Receives what programs and banks read from files or from the state do not hold; none by
        default. */
    virtual Program::UnmatchedHandler* getUnknownParameterHandler();

    /** resetUnits. */
    virtual void resetProcessing();

    /** Fills the bank set from files that each hold one bank. */
    virtual void loadBankFiles(const String& folder, const String& extension, const String& defaultBankName, const Program& defaultProgram);

    /** Fills the bank set from a folder of banks: one bank per sub-folder, one program per file. */
    virtual void loadProgramFiles(const String& folder, const String& extension, const String& defaultBankName,
                                  const Program& defaultProgram);

    /** Turns legacy bank files into the folder-per-bank layout of loadProgramFiles. Returns a
        failure as soon as a program file cannot be written (the conversion stops there, what was
        written stays); the caller moves the legacy folder away only on success. */
    virtual Result convertBankFilesToProgramFiles(const String& bankFolder, const String& bankExtension, const String& programFolder,
                                                  const String& programExtension, const Program& defaultProgram);

    /** Stores without check and without hook. */
    virtual void putSessionMetadata(const String& key, const Variant& value);
    virtual void putGlobalMetadata(const String& key, const Variant& value);

    /** Takes ownership of the handler (a different previous one is deleted) and listens to its
        binding changes. A null handler changes nothing. */
    virtual void setMidiLearnHandler(std::unique_ptr<MidiLearnHandler> handler);

    /** checkProgramMetadata first; on success the current program stores the value and
        programMetadataChanged runs. Returns the check's Result. */
    virtual Result setProgramMetadata(const String& key, const Variant& value);

    /** upgradeBank of every bank (Results dropped). */
    virtual void upgradeAllBanks();

    /** Pushes the current program to the host parameters and the product: every parameter (set
        without notification, then applyHostParameter), every metadata entry (check, then
        programMetadataChanged), the program's "MIDI Bindings", and clears the undo history. */
    virtual void applyCurrentProgram();

    /** Puts a program that came from outside (the state, a manager) into its bank, or into the
        current bank, as the current program; it is not applied here. The program's names and
        flags change in place. */
    virtual void storeProgram(Program& program);

    // ---- metadata (control threads) ----------------------------------------------------------------

    /** The current program's value of key, or Variant::nullValue. The reference is valid until
        the next change of programs; read it on the message thread. */
    virtual const Variant& getProgramMetadata(const String& key);

    /** setProgramMetadata; when it succeeds a "Metadata" action with the old and new value is
        pushed. */
    virtual Result setProgramMetadataUndoable(const String& key, const Variant& value);

    virtual const Variant& getSessionMetadata(const String& key);
    virtual Result setSessionMetadata(const String& key, const Variant& value);
    virtual const Variant& getGlobalMetadata(const String& key);
    virtual Result setGlobalMetadata(const String& key, const Variant& value);

    // ---- the saved state (control threads) ------------------------------------------------------------

    /** The JSON text of the current program plus "Session Metadata" (only when that map holds an
        entry). The state chunk is this text's UTF-8 bytes followed by one NUL byte. */
    String createStateText();

    /** The state chunk: createStateText's bytes and one NUL byte. */
    std::vector<char> createStateChunk();

    /** Restores a state chunk. It is taken only when it is at least 2 bytes long, begins with '{',
        ends with '}' and one NUL, is well-formed UTF-8, parses as JSON and holds a program that
        the current bank's template can read and the product can upgrade; then its session
        entries go through setSessionMetadata, the program is stored (storeProgram) and applied
        (applyCurrentProgram). Any other chunk is refused with a failure and changes nothing. */
    Result restoreState(const void* data, size_t size);

    /** True while restoreState applies the program it restored: a product whose program changes
        reset session values can leave those alone that the state has just brought back. */
    bool isRestoringState() const noexcept { return restoringState; }

    // ---- MIDI ---------------------------------------------------------------------------------------

    /** Audio thread: one MIDI message as its status byte and two data bytes. A control change or
        program change goes to MIDI learn while it is armed (and no further); otherwise it is
        matched against the bindings (see handleControlChange). Other messages are ignored. */
    void dispatchMidiMessage(uint8_t status, uint8_t data1, uint8_t data2);

    /** Audio thread: the bindings of a controller number (the program-scope ones when there are
        any, else the global ones), in set order: a global action posts its job, a tap binding its
        tap, any other sets its host parameter to min + (max - min) * value / 127, notifying the
        host. */
    void handleControlChange(int number, int value);

    /** Audio thread: the bindings of a program number: actions and taps as above; any other
        toggles its host parameter between the binding's two bounds. */
    void handleProgramChange(int number);

    /** Audio thread: posts a global action job (the message thread runs globalActionJob). */
    virtual void performGlobalAction(const MidiBinding& binding);

    /** Audio thread: posts a tap job with the time of now (the message thread runs
        bindingTapJob). */
    virtual void handleTap(const MidiBinding& binding);

    /** Arms MIDI learn on the handler (nothing without one): the binding to learn, and the
        message of a binding being learned again (or none). */
    virtual void armMidiLearn(int32_t scope, int32_t target, float min, float max, const Variant& data, bool tap,
                              std::optional<MidiBindingMessage> sourceMessage = std::nullopt);

    /** Scope 0 or 1: armMidiLearn without a source message; other scopes are ignored. */
    void midiLearnRequested(const MidiLearnRequest& request) override;

    /** Writes the program-scope bindings into the current program's "MIDI Bindings" entry (when
        the program holds that entry). */
    void programBindingChanged(MidiLearnHandler& handler, const MidiBinding& binding, int32_t code) override;

    MidiLearnHandler* getMidiLearnHandler() const noexcept { return midi.getHandler(); }

    // ---- jobs --------------------------------------------------------------------------------------------

    /** Any thread, never blocks or allocates: queues a job for the message thread. False when the
        queue is full (the job is dropped). */
    bool postJob(const PostedJob& job) noexcept;

    /** Audio thread: queues the processor's tap-tempo job for a tap at timeMs. */
    bool postTapTempoJob(int64_t timeMs) noexcept;

    /** Message thread, once per timer tick: finishes a MIDI learn whose message the audio thread
        kept, then runs one turn of the queued jobs in order (ApplicationJobQueue: at most the jobs
        waiting now and for a bounded time, the state lock given up between jobs and to any thread
        that waits for it; a run of "Preset - Next" or "Preset - Previous" jobs loads the program
        it reaches once). Returns the number of jobs run. */
    int dispatchPendingJobs();

    /** The number of jobs dropped because the queue was full. */
    uint32_t getDroppedJobCount() const noexcept { return jobs.getDroppedCount(); }

    /** Message thread: how long one turn of dispatchPendingJobs may go on starting jobs. */
    void setJobTurnBudget(std::chrono::milliseconds budget) noexcept { jobs.setTurnBudget(budget); }

    /** The message-thread side of a global action: PresetNext, PresetPrevious and
        PresetUserSelected select programs; TunerShowHide and TapTempo do nothing here. */
    virtual void globalActionJob(int32_t target, const Variant& data);

    /** The message-thread side of a tap on a bound parameter: with the mean tap interval I, the
        host parameter becomes 1 above max, 0 below min, (I - min) / (max - min) between. */
    virtual void bindingTapJob(int64_t timeMs, float min, float max, int32_t target);

    /** The processor's tap-tempo job: the mean tap interval becomes "TempoBpm" (2 to 960 BPM, one
        decimal) through setProgramMetadataUndoable. */
    virtual void tapTempoJob(int64_t timeMs);

    /** The message-thread side of a host parameter the product switched on from the audio thread:
        the parameter becomes 1, and the host is told. */
    virtual void hostParameterOnJob(int32_t index);

    TapTempoDetector& getBindingTapDetector() noexcept { return bindingTapDetector; }
    TapTempoDetector& getTempoTapDetector() noexcept { return tempoTapDetector; }

    /** The wall-clock time in milliseconds that taps are stamped with. */
    static int64_t currentTimeMillis() noexcept;

    // ---- host parameter listener ------------------------------------------------------------------

    /** Any thread: a host parameter took a value (the JUCE listener calls this). The product hears
        it at once through applyHostParameter; the current program takes it on the next
        control-thread operation. */
    void hostParameterChanged(int index, float value);

    /** A gesture on a host parameter starts or ends (undo). */
    void hostParameterGestureChanged(int index, bool starting);

    /** Control thread: sizes the change marks for the host parameters (called once they exist). */
    void hostParametersCreated(int count);

    /** Control thread: the current program takes the values of the host parameters changed since
        the last call, and a pending write-back of program-scope bindings is done. Every operation
        here that reads or writes programs starts with it. */
    void synchroniseWithHost();

    // ---- access ----------------------------------------------------------------------------------------

    const AudioApplicationDescriptor* getDescriptor() const noexcept { return descriptor; }
    UndoRedoHandler& getUndoHandler() noexcept { return undoHandler; }

    /** The current bank and program, or null when there is none (after synchroniseWithHost). */
    ProgramBank* getActiveBank();
    Program* getActiveProgram();

    /** The application's state lock (recursive; see ApplicationStateLock). */
    ApplicationStateLock& getStateLock() const noexcept { return stateLock; }

    const HashMap<String, Variant>& getSessionMetadataMap() const noexcept { return sessionMetadata.getEntries(); }
    const HashMap<String, Variant>& getGlobalMetadataMap() const noexcept { return globalMetadata.getEntries(); }

    // ---- hooks (the product overrides what it needs) ------------------------------------------------

    virtual void applyHostParameter(int index, float value);
    virtual Result checkProgramMetadata(const String& key, const Variant& value);
    virtual Result checkSessionMetadata(const String& key, const Variant& value);
    virtual Result checkGlobalMetadata(const String& key, const Variant& value);
    virtual void programMetadataChanged(const String& key, const Variant& value);
    virtual void sessionMetadataChanged(const String& key, const Variant& value);
    virtual void globalMetadataChanged(const String& key, const Variant& value);
    virtual void currentProgramChanged();
    virtual void resetUnits();
    virtual void sampleRateChanged(float sampleRate);
    virtual void blockSizeChanged(int maximumBlockSize);
    virtual void releaseUnits();
    virtual Result migrateProgram(Program& program);
    virtual Result migrateBank(ProgramBank& bank);

    /** A failure "Unsupported event" followed by the event's name. */
    virtual Result handleEvent(const Event& event);

    // ---- fixed names --------------------------------------------------------------------------------------

    /** "Session Metadata", "MIDI Bindings", "TempoBpm". */
    static const String& sessionMetadataMemberName();
    static const String& midiBindingsKey();
    static const String& tempoKey();

    /** The extension and legacy name rules of the program files (ProgramFiles). */
    static bool fileHasExtension(const File& file, const String& extension);
    static String cleanLegacyName(const String& name);

private:
    using ScopedStateLock = std::lock_guard<ApplicationStateLock>;

    /** After the current program changed: applyCurrentProgram, then currentProgramChanged, or,
        during a merged run of jobs, only a note that the run's end must do so. */
    void currentProgramMoved();

    /** Runs one job of the queue (repeats: the length of a merged run). */
    void runJob(const PostedJob& job, int repeats);

    void stepPreset(int direction);
    void selectUserPreset(const Variant& data);
    Result readStateProgram(const Variant& json, Program& program);

    /** Tells a metadata store's checked setter to use this application's hooks. */
    Result setCheckedEntry(MetadataStore& store, const String& key, const Variant& value,
                           Result (AudioApplicationCore::*check)(const String&, const Variant&),
                           void (AudioApplicationCore::*changed)(const String&, const Variant&));

    const AudioApplicationDescriptor* descriptor;
    mutable ApplicationStateLock stateLock;
    ProgramStore programs;
    UndoRedoHandler undoHandler;
    MidiDispatcher midi;
    MetadataStore sessionMetadata;
    MetadataStore globalMetadata;
    HostParameterMarks changedParameters;
    ApplicationJobQueue jobs;

    TapTempoDetector bindingTapDetector;
    TapTempoDetector tempoTapDetector;

    // A merged run of "Next" or "Previous" jobs moves the current program at every step and loads
    // it once, at the end of the run.
    bool deferProgramLoads = false;
    bool programLoadDeferred = false;
    bool restoringState = false;
};

} // namespace Ostrum
