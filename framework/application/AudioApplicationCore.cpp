#include "framework/application/AudioApplicationCore.h"

#include "framework/application/ProgramFiles.h"
#include "framework/application/StateChunk.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace Ostrum
{

namespace
{
Result success() { return Result(true, "OK"); }
} // namespace

// ---- fixed names ----------------------------------------------------------------------------------

const String& AudioApplicationCore::sessionMetadataMemberName() { return StateChunk::sessionMetadataMemberName(); }

const String& AudioApplicationCore::midiBindingsKey()
{
    static const String key = String::fromUTF8("MIDI Bindings");
    return key;
}

const String& AudioApplicationCore::tempoKey()
{
    static const String key = String::fromUTF8("TempoBpm");
    return key;
}

bool AudioApplicationCore::fileHasExtension(const File& file, const String& extension)
{
    return ProgramFiles::fileHasExtension(file, extension);
}

String AudioApplicationCore::cleanLegacyName(const String& name) { return ProgramFiles::cleanLegacyName(name); }

// ---- construction ------------------------------------------------------------------------------------

AudioApplicationCore::AudioApplicationCore(const AudioApplicationDescriptor* applicationDescriptor)
    : descriptor(applicationDescriptor), programs(applicationDescriptor), undoHandler(*this), midi(*this)
{
}

AudioApplicationCore::~AudioApplicationCore() = default;

// ---- host parameters ----------------------------------------------------------------------------------

void AudioApplicationCore::hostParametersCreated(int count)
{
    const ScopedStateLock lock(stateLock);
    changedParameters.resize(count);
}

void AudioApplicationCore::hostParameterChanged(int index, float value)
{
    changedParameters.mark(index);
    applyHostParameter(index, value);
}

void AudioApplicationCore::hostParameterGestureChanged(int index, bool starting)
{
    if (starting)
        undoHandler.beginParameterGesture(index);
    else
        undoHandler.endParameterGesture(index);
}

void AudioApplicationCore::synchroniseWithHost()
{
    const ScopedStateLock lock(stateLock);
    Program* program = programs.getCurrentProgram();
    const int hostCount = std::min(changedParameters.size(), getHostParameterCount());
    changedParameters.takeMarked([&](int index) {
        if (program != nullptr && index < hostCount && index < program->getParameterCount())
            program->setValue(index, getHostParameterValue(index));
    });
    midi.writePendingProgramBindings(program);
}

ProgramBank* AudioApplicationCore::getActiveBank()
{
    const ScopedStateLock lock(stateLock);
    synchroniseWithHost();
    return programs.getCurrentBank();
}

Program* AudioApplicationCore::getActiveProgram()
{
    const ScopedStateLock lock(stateLock);
    synchroniseWithHost();
    return programs.getCurrentProgram();
}

// ---- programs and banks ----------------------------------------------------------------------------------

void AudioApplicationCore::selectProgramByName(const String& name, bool force)
{
    const ScopedStateLock lock(stateLock);
    ProgramBank* bank = getActiveBank();
    if (bank == nullptr)
        return;
    const int index = bank->indexOfProgram(name);
    if (index >= 0)
        selectProgram(index, force);
}

void AudioApplicationCore::selectProgram(int index, bool force)
{
    const ScopedStateLock lock(stateLock);
    synchroniseWithHost();
    if (programs.makeProgramCurrent(index, force))
        currentProgramMoved();
}

void AudioApplicationCore::currentProgramMoved()
{
    if (deferProgramLoads)
    {
        programLoadDeferred = true;
        return;
    }
    applyCurrentProgram();
    currentProgramChanged();
}

void AudioApplicationCore::selectBankByName(const String& name, bool apply)
{
    const ScopedStateLock lock(stateLock);
    const int index = programs.getBanks().indexOfBank(name);
    if (index >= 0)
        selectBank(index, apply);
}

void AudioApplicationCore::selectBank(int index, bool apply)
{
    const ScopedStateLock lock(stateLock);
    synchroniseWithHost();
    if (!programs.makeBankCurrent(index))
        return;
    if (apply)
        applyCurrentProgram();
    currentProgramChanged();
}

ProgramBankAggregator& AudioApplicationCore::getBankAggregator() { return programs.getBanks(); }

Result AudioApplicationCore::upgradeProgram(Program& program) { return migrateProgram(program); }

Result AudioApplicationCore::upgradeBank(ProgramBank& bank) { return migrateBank(bank); }

Program::UnmatchedHandler* AudioApplicationCore::getUnknownParameterHandler() { return nullptr; }

void AudioApplicationCore::resetProcessing() { resetUnits(); }

void AudioApplicationCore::upgradeAllBanks()
{
    const ScopedStateLock lock(stateLock);
    synchroniseWithHost();
    ProgramBankAggregator& banks = programs.getBanks();
    for (int i = 0; i < banks.banks.getCount(); ++i)
        upgradeBank(banks.banks[i]);
}

void AudioApplicationCore::applyCurrentProgram()
{
    const ScopedStateLock lock(stateLock);
    Program* program = getActiveProgram();
    if (program == nullptr)
        return;

    const int count = std::min(program->getParameterCount(), getHostParameterCount());
    for (int i = 0; i < count; ++i)
    {
        const float value = program->getParameter(i).value;
        if (!std::isfinite(value))
            continue;
        // The mark goes first: a host change that arrives after the value was set marks the
        // parameter again, so the program follows the host's latest value.
        changedParameters.clear(i);
        setHostParameterValue(i, value);
        applyHostParameter(i, value);
    }

    // The hooks see a copy of the entries, so that one of them may change the program's metadata.
    std::vector<std::pair<String, Variant>> entries;
    program->forEachMetadata([&entries](const ParametricComponent::Metadata& m) { entries.emplace_back(m.key, m.value); });
    for (const auto& [key, value] : entries)
        if (checkProgramMetadata(key, value).ok)
            programMetadataChanged(key, value);

    midi.applyProgramBindings(*program);
    undoHandler.clear();
}

void AudioApplicationCore::storeProgram(Program& program)
{
    const ScopedStateLock lock(stateLock);
    synchroniseWithHost();
    programs.store(program);
}

void AudioApplicationCore::loadBankFiles(const String& folder, const String& extension, const String& defaultBankName,
                                         const Program& defaultProgram)
{
    const ScopedStateLock lock(stateLock);
    synchroniseWithHost();
    ProgramFiles(programs, getUnknownParameterHandler()).loadBankFiles(folder, extension, defaultBankName, defaultProgram);
}

void AudioApplicationCore::loadProgramFiles(const String& folder, const String& extension, const String& defaultBankName,
                                            const Program& defaultProgram)
{
    const ScopedStateLock lock(stateLock);
    synchroniseWithHost();
    ProgramFiles(programs, getUnknownParameterHandler()).loadProgramFiles(folder, extension, defaultBankName, defaultProgram);
}

Result AudioApplicationCore::convertBankFilesToProgramFiles(const String& bankFolder, const String& bankExtension,
                                                            const String& programFolder, const String& programExtension,
                                                            const Program& defaultProgram)
{
    const ScopedStateLock lock(stateLock);
    synchroniseWithHost();
    return ProgramFiles(programs, getUnknownParameterHandler())
        .convertBankFilesToProgramFiles(bankFolder, bankExtension, programFolder, programExtension, defaultProgram);
}

// ---- metadata -----------------------------------------------------------------------------------------------

void AudioApplicationCore::putSessionMetadata(const String& key, const Variant& value)
{
    const ScopedStateLock lock(stateLock);
    sessionMetadata.put(key, value);
}

void AudioApplicationCore::putGlobalMetadata(const String& key, const Variant& value)
{
    const ScopedStateLock lock(stateLock);
    globalMetadata.put(key, value);
}

const Variant& AudioApplicationCore::getProgramMetadata(const String& key)
{
    const ScopedStateLock lock(stateLock);
    Program* program = getActiveProgram();
    return program != nullptr ? program->metadataValue(key) : Variant::nullValue;
}

Result AudioApplicationCore::setProgramMetadata(const String& key, const Variant& value)
{
    const ScopedStateLock lock(stateLock);
    Result checked = checkProgramMetadata(key, value);
    if (!checked.ok)
        return checked;
    if (Program* program = getActiveProgram())
        program->setMetadataValue(key, value);
    programMetadataChanged(key, value);
    return checked;
}

Result AudioApplicationCore::setProgramMetadataUndoable(const String& key, const Variant& value)
{
    const ScopedStateLock lock(stateLock);
    const Variant oldValue = getProgramMetadata(key);
    Result result = setProgramMetadata(key, value);
    if (result.ok)
        undoHandler.pushMetadataChange(key, oldValue, value);
    return result;
}

Result AudioApplicationCore::setCheckedEntry(MetadataStore& store, const String& key, const Variant& value,
                                             Result (AudioApplicationCore::*check)(const String&, const Variant&),
                                             void (AudioApplicationCore::*changed)(const String&, const Variant&))
{
    const ScopedStateLock lock(stateLock);
    return store.set(
        key, value, [this, check](const String& k, const Variant& v) { return (this->*check)(k, v); },
        [this, changed](const String& k, const Variant& v) { (this->*changed)(k, v); });
}

const Variant& AudioApplicationCore::getSessionMetadata(const String& key)
{
    const ScopedStateLock lock(stateLock);
    return sessionMetadata.get(key);
}

Result AudioApplicationCore::setSessionMetadata(const String& key, const Variant& value)
{
    return setCheckedEntry(sessionMetadata, key, value, &AudioApplicationCore::checkSessionMetadata,
                           &AudioApplicationCore::sessionMetadataChanged);
}

const Variant& AudioApplicationCore::getGlobalMetadata(const String& key)
{
    const ScopedStateLock lock(stateLock);
    return globalMetadata.get(key);
}

Result AudioApplicationCore::setGlobalMetadata(const String& key, const Variant& value)
{
    return setCheckedEntry(globalMetadata, key, value, &AudioApplicationCore::checkGlobalMetadata,
                           &AudioApplicationCore::globalMetadataChanged);
}

// ---- state ----------------------------------------------------------------------------------------------------

String AudioApplicationCore::createStateText()
{
    const ScopedStateLock lock(stateLock);
    return StateChunk::writeText(getActiveProgram(), sessionMetadata);
}

std::vector<char> AudioApplicationCore::createStateChunk() { return StateChunk::frame(createStateText()); }

Result AudioApplicationCore::readStateProgram(const Variant& json, Program& program)
{
    const Result read = program.fromJson(json, getUnknownParameterHandler());
    if (!read.ok)
        return read;
    return upgradeProgram(program);
}

Result AudioApplicationCore::restoreState(const void* data, size_t size)
{
    Variant json;
    const Result parsed = StateChunk::read(data, size, json);
    if (!parsed.ok)
        return parsed;

    const ScopedStateLock lock(stateLock);
    ProgramBank* bank = getActiveBank();
    if (bank == nullptr)
        return Result(false, "State refused: there is no bank to restore into.");

    // The whole chunk is checked before anything changes: a chunk whose program is refused leaves
    // the session entries as they were too.
    Program program(bank->templateProgram);
    const Result read = readStateProgram(json, program);
    if (!read.ok)
        return read;

    if (const NamedVariantArray* members = StateChunk::sessionEntries(json))
        for (int i = 0; i < members->getCount(); ++i)
            setSessionMetadata((*members)[i].name, (*members)[i].value);

    storeProgram(program);
    restoringState = true;
    applyCurrentProgram();
    restoringState = false;
    return success();
}

// ---- MIDI -----------------------------------------------------------------------------------------------------

void AudioApplicationCore::dispatchMidiMessage(uint8_t status, uint8_t data1, uint8_t data2) { midi.dispatch(status, data1, data2); }

void AudioApplicationCore::handleControlChange(int number, int value) { midi.controlChange(number, value); }

void AudioApplicationCore::handleProgramChange(int number) { midi.programChange(number); }

void AudioApplicationCore::performGlobalAction(const MidiBinding& binding)
{
    PostedJob job;
    job.kind = PostedJob::GlobalAction;
    job.target = binding.target;
    job.scope = binding.scope;
    job.messageKind = binding.kind;
    job.number = binding.number;
    postJob(job);
}

void AudioApplicationCore::handleTap(const MidiBinding& binding)
{
    PostedJob job;
    job.kind = PostedJob::BindingTap;
    job.target = binding.target;
    job.scope = binding.scope;
    job.messageKind = binding.kind;
    job.number = binding.number;
    job.min = binding.min;
    job.max = binding.max;
    job.timeMs = currentTimeMillis();
    postJob(job);
}

bool AudioApplicationCore::postTapTempoJob(int64_t timeMs) noexcept
{
    PostedJob job;
    job.kind = PostedJob::TempoTap;
    job.target = TapTempo;
    job.timeMs = timeMs;
    return postJob(job);
}

int64_t AudioApplicationCore::currentTimeMillis() noexcept
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void AudioApplicationCore::armMidiLearn(int32_t scope, int32_t target, float min, float max, const Variant& data, bool tap,
                                        std::optional<MidiBindingMessage> sourceMessage)
{
    midi.arm(scope, target, min, max, data, tap, sourceMessage);
}

void AudioApplicationCore::midiLearnRequested(const MidiLearnRequest& request)
{
    if (request.scope != 0 && request.scope != 1)
        return;
    armMidiLearn(request.scope, request.target, request.min, request.max, request.data, request.tap);
}

void AudioApplicationCore::programBindingChanged(MidiLearnHandler& handler, const MidiBinding&, int32_t)
{
    if (&handler != midi.getHandler())
        return;
    midi.markProgramBindingsChanged();

    // The handler calls this under its own lock. The write-back needs the state lock, which a
    // restore on another thread may hold while it waits for the handler: only take it when it is
    // free; otherwise the next control-thread operation writes the bindings back.
    if (stateLock.try_lock())
    {
        midi.writeProgramBindings(programs.getCurrentProgram());
        stateLock.unlock();
    }
}

void AudioApplicationCore::setMidiLearnHandler(std::unique_ptr<MidiLearnHandler> handler)
{
    const ScopedStateLock lock(stateLock);
    midi.setHandler(std::move(handler), this);
}

// ---- jobs ------------------------------------------------------------------------------------------------------

bool AudioApplicationCore::postJob(const PostedJob& job) noexcept { return jobs.post(job); }

int AudioApplicationCore::dispatchPendingJobs()
{
    // A host thread that saves or restores a state may hold the lock for a while: this tick then
    // leaves everything to the next one instead of blocking the message thread.
    {
        const std::unique_lock<ApplicationStateLock> lock(stateLock, std::try_to_lock);
        if (!lock.owns_lock())
            return 0;
        midi.finishCapturedLearn();
        synchroniseWithHost();
    }
    return jobs.runTurn(stateLock, [this](const PostedJob& job, int repeats) { runJob(job, repeats); });
}

void AudioApplicationCore::runJob(const PostedJob& job, int repeats)
{
    switch (job.kind)
    {
        case PostedJob::GlobalAction:
        {
            const Variant data = midi.bindingData(job.scope, job.messageKind, job.target, job.number);
            if (repeats <= 1)
            {
                globalActionJob(job.target, data);
                break;
            }
            // Every step of the run moves the current program as it would alone; only the program
            // the run ends on is loaded.
            deferProgramLoads = true;
            for (int i = 0; i < repeats; ++i)
                globalActionJob(job.target, data);
            deferProgramLoads = false;
            if (std::exchange(programLoadDeferred, false))
                currentProgramMoved();
            break;
        }
        case PostedJob::BindingTap: bindingTapJob(job.timeMs, job.min, job.max, job.target); break;
        case PostedJob::TempoTap: tapTempoJob(job.timeMs); break;
        case PostedJob::HostParameterOn: hostParameterOnJob(job.target); break;
        default: break;
    }
}

void AudioApplicationCore::hostParameterOnJob(int32_t index)
{
    if (index >= 0 && index < getHostParameterCount())
        setHostParameterValueNotifyingHost(index, 1.0f);
}

void AudioApplicationCore::globalActionJob(int32_t target, const Variant& data)
{
    const ScopedStateLock lock(stateLock);
    switch (target)
    {
        case PresetNext: stepPreset(1); break;
        case PresetPrevious: stepPreset(-1); break;
        case PresetUserSelected: selectUserPreset(data); break;
        default: break;
    }
}

void AudioApplicationCore::stepPreset(int direction)
{
    synchroniseWithHost();
    const std::optional<int> index = programs.presetStep(direction);
    if (!index)
        return;
    if (Program* current = programs.getCurrentProgram())
        current->resetToDefaults(false);
    selectProgram(*index, false);
}

void AudioApplicationCore::selectUserPreset(const Variant& data)
{
    synchroniseWithHost();
    const std::optional<ProgramStore::Location> location = programs.findUserPreset(data);
    if (!location)
        return;
    if (Program* current = programs.getCurrentProgram())
        current->resetToDefaults(false);
    programs.getBanks().defaultBankIndex = location->bank;
    selectProgram(location->program, true);
}

void AudioApplicationCore::bindingTapJob(int64_t timeMs, float min, float max, int32_t target)
{
    if (!bindingTapDetector.addTap(timeMs))
        return;
    const std::optional<float> value = bindingTapDetector.intervalValue(min, max);
    if (value && target >= 0 && target < getHostParameterCount())
        setHostParameterValueNotifyingHost(target, *value);
}

void AudioApplicationCore::tapTempoJob(int64_t timeMs)
{
    if (tempoTapDetector.addTap(timeMs))
        setProgramMetadataUndoable(tempoKey(), Variant::fromDouble(tempoTapDetector.tempoBpm()));
}

// ---- hooks ----------------------------------------------------------------------------------------------------

void AudioApplicationCore::applyHostParameter(int, float) {}

Result AudioApplicationCore::checkProgramMetadata(const String&, const Variant&) { return success(); }

Result AudioApplicationCore::checkSessionMetadata(const String&, const Variant&) { return success(); }

Result AudioApplicationCore::checkGlobalMetadata(const String&, const Variant&) { return success(); }

void AudioApplicationCore::programMetadataChanged(const String&, const Variant&) {}
void AudioApplicationCore::sessionMetadataChanged(const String&, const Variant&) {}
void AudioApplicationCore::globalMetadataChanged(const String&, const Variant&) {}
void AudioApplicationCore::currentProgramChanged() {}
void AudioApplicationCore::resetUnits() {}
void AudioApplicationCore::sampleRateChanged(float) {}
void AudioApplicationCore::blockSizeChanged(int) {}
void AudioApplicationCore::releaseUnits() {}

Result AudioApplicationCore::migrateProgram(Program&) { return success(); }

Result AudioApplicationCore::migrateBank(ProgramBank&) { return success(); }

Result AudioApplicationCore::handleEvent(const Event& event)
{
    return Result(false, String::fromUTF8("Unsupported event").concatenate(String::fromUTF8(event.getName())));
}

} // namespace Ostrum
