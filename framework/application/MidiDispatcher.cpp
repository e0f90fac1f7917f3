#include "framework/application/MidiDispatcher.h"

#include "framework/application/AudioApplicationCore.h"
#include "framework/core/JsonMembers.h"

#include <algorithm>
#include <cmath>

namespace Ostrum
{

namespace
{
const String& ccMember()
{
    static const String name = String::fromUTF8("CC");
    return name;
}

const String& pcMember()
{
    static const String name = String::fromUTF8("PC");
    return name;
}

float clampUnit(float v) { return std::clamp(v, 0.0f, 1.0f); }
} // namespace

MidiDispatcher::MidiDispatcher(AudioApplicationCore& owner) : application(owner) {}

MidiDispatcher::~MidiDispatcher() = default;

void MidiDispatcher::setHandler(std::unique_ptr<MidiLearnHandler> newHandler, MidiBindingChangeListener* listener)
{
    if (newHandler == nullptr)
        return;
    if (handler != nullptr)
        handler->removeListener(listener);
    handler = std::move(newHandler);
    handler->addListener(listener);
}

// ---- audio thread ---------------------------------------------------------------------------------

void MidiDispatcher::dispatch(uint8_t status, uint8_t data1, uint8_t data2)
{
    const int type = status & 0xF0;
    if (type != 0xB0 && type != 0xC0)
        return;
    const int32_t kind = type == 0xB0 ? MidiBinding::KindCC : MidiBinding::KindPC;
    if (handler != nullptr && handler->captureLearnMessage(kind, status & 0x0F, data1 & 0x7F, data2 & 0x7F))
        return;
    if (kind == MidiBinding::KindCC)
        application.handleControlChange(data1 & 0x7F, data2 & 0x7F);
    else
        application.handleProgramChange(data1 & 0x7F);
}

void MidiDispatcher::controlChange(int number, int value)
{
    if (handler == nullptr || number < 0 || number > 127)
        return;
    const MidiLearnHandler::BindingsReader reader(*handler);
    const auto n = static_cast<uint8_t>(number);
    if (!reader.hasCCBindings(n))
        return;

    const float v = clampUnit(static_cast<float>(value) / 127.0f);
    runBindings(reader.getCCBindings(n), [v](const MidiBinding& binding) { return binding.min + (binding.max - binding.min) * v; });
}

void MidiDispatcher::programChange(int number)
{
    if (handler == nullptr || number < 0 || number > 127)
        return;
    const MidiLearnHandler::BindingsReader reader(*handler);
    const auto n = static_cast<uint8_t>(number);
    if (!reader.hasPCBindings(n))
        return;

    runBindings(reader.getPCBindings(n), [this](const MidiBinding& binding) {
        const float hi = std::max(binding.min, binding.max);
        const float lo = std::min(binding.min, binding.max);
        // The host parameter holds the value the current program follows; the audio thread
        // reads it instead of the program, which only control threads touch.
        return application.getHostParameterValue(binding.target) >= hi ? lo : hi;
    });
}

template <typename ValueOf>
void MidiDispatcher::runBindings(const MidiBindingSet& bindings, ValueOf&& valueOf)
{
    for (int i = 0; i < bindings.getCount(); ++i)
    {
        const MidiBinding& binding = bindings[i];
        if (isGlobalMidiAction(binding.target))
            application.performGlobalAction(binding);
        else if (binding.tap)
            application.handleTap(binding);
        else if (binding.target >= 0 && binding.target < application.getHostParameterCount())
        {
            const float x = valueOf(binding);
            if (std::isfinite(x))
                application.setHostParameterValueNotifyingHost(binding.target, clampUnit(x));
        }
    }
}

// ---- control threads ------------------------------------------------------------------------------

void MidiDispatcher::arm(int32_t scope, int32_t target, float min, float max, const Variant& data, bool tap,
                         std::optional<MidiBindingMessage> sourceMessage)
{
    if (handler == nullptr)
        return;
    MidiBinding learn;
    learn.scope = scope;
    learn.target = target;
    learn.kind = MidiBinding::KindNone;
    learn.number = -1;
    learn.min = min;
    learn.max = max;
    learn.data = data;
    learn.tap = tap || target == TapTempo;

    MidiBinding replaced;
    replaced.target = sourceMessage ? target : -1;
    replaced.kind = sourceMessage ? sourceMessage->kind : MidiBinding::KindNone;
    replaced.number = sourceMessage ? sourceMessage->number : -1;
    handler->armLearn(learn, replaced);
}

void MidiDispatcher::finishCapturedLearn()
{
    if (handler != nullptr && handler->hasCapturedLearnMessage())
        handler->processCapturedLearn();
}

Variant MidiDispatcher::bindingData(int32_t scope, int32_t kind, int32_t target, int32_t number) const
{
    if (handler != nullptr)
        if (const std::optional<MidiBinding> binding = handler->getBinding(scope, kind, target, number))
            return binding->data;
    return {};
}

void MidiDispatcher::applyProgramBindings(const Program& program)
{
    if (handler == nullptr)
        return;
    const ParametricComponent::Metadata* entry = program.findMetadata(handler->getBindingsMetadataKey());
    if (entry == nullptr)
        return;

    const Variant& value = entry->value;
    // A program whose bindings were all removed carries an object without "CC" and "PC" (that is
    // what the handler writes for empty tables): it has no program-scope bindings, exactly like a
    // null value, instead of keeping the previous program's.
    const bool empty = value.isNull() || (value.isObject() && !hasJsonMember(value, ccMember()) && !hasJsonMember(value, pcMember()));
    if (!empty)
    {
        handler->fromJson(value, true);
        return;
    }
    Variant none = Variant::makeEmpty(Variant::objectKind);
    none.getObject()->setProperty(ccMember(), Variant::makeEmpty(Variant::arrayKind));
    none.getObject()->setProperty(pcMember(), Variant::makeEmpty(Variant::arrayKind));
    handler->fromJson(none, true);
}

void MidiDispatcher::writeProgramBindings(Program* program)
{
    programBindingsChanged.store(false, std::memory_order_release);
    if (handler == nullptr || program == nullptr)
        return;
    const String& key = handler->getBindingsMetadataKey();
    if (program->findMetadata(key) == nullptr)
        return;
    Variant object = Variant::makeEmpty(Variant::objectKind);
    handler->toJson(object, true);
    program->setMetadataValue(key, object);
}

void MidiDispatcher::writePendingProgramBindings(Program* program)
{
    if (programBindingsChanged.load(std::memory_order_acquire))
        writeProgramBindings(program);
}

} // namespace Ostrum
