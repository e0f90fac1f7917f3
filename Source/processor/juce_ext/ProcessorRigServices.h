/*
 * Carries the calls that pack preset loading and the trace slots make back into the processor, so
 * neither needs to know the processor itself. Apart from a reference to the processor it holds no
 * state: each call reads or changes the processor's parameters, metadata, units or suspension at
 * that moment. The router, rig, preview player and trace manager must therefore exist before a
 * call that uses them arrives.
 */
#pragma once

// The processor's side of the trace slots and of pack preset loading: host parameters through the
// toolkit's parameter objects (so the host, the current program and the units follow), metadata
// through the application's setters, the chain and the preview player through their units, and
// the rig's suspension. Included by the processor's own source only.

#include "Source/processor/juce_ext/RigvaleProfilerAudioProcessor.h"

#include "Source/neural_mimeon/training/juce_ext/NeuralTraceManager.h"

#include <mutex>

class RigvaleProfilerAudioProcessor::RigServices : public RigvalePackPresets::Host
{
public:
    explicit RigServices(RigvaleProfilerAudioProcessor& p) : processor(p) {}

    float getHostParameterValue(int index) const override { return processor.getHostParameterValue(index); }

    float getHostParameterDefault(int index) const override
    {
        // An index without a parameter reads as 0. Otherwise the default is the toolkit's
        // normalised value from 0 to 1, not one in the parameter's own units.
        const juce::AudioProcessorParameter* parameter = processor.getHostParameter(index);
        return parameter != nullptr ? parameter->getDefaultValue() : 0.0f;
    }

    void setHostParameterNotifyingHost(int index, float value) override
    {
        if (juce::AudioProcessorParameter* parameter = processor.getHostParameter(index))
            parameter->setValueNotifyingHost(value);
    }

    void beginHostParameterGesture(int index) override
    {
        // Each begin needs an end for the same index, with the value changes between them, so that
        // the host sees one gesture.
        if (juce::AudioProcessorParameter* parameter = processor.getHostParameter(index))
            parameter->beginChangeGesture();
    }

    void endHostParameterGesture(int index) override
    {
        if (juce::AudioProcessorParameter* parameter = processor.getHostParameter(index))
            parameter->endChangeGesture();
    }

    const Ostrum::Variant& getProgramMetadata(const Ostrum::String& key) override { return processor.getProgramMetadata(key); }

    Ostrum::Result setProgramMetadataUndoable(const Ostrum::String& key, const Ostrum::Variant& value) override
    {
        return processor.setProgramMetadataUndoable(key, value);
    }

    void setProgramMetadataQuietly(const Ostrum::String& key, const Ostrum::Variant& value) override
    {
        // The lock spans both the lookup and the write, so the program is found and changed under
        // one hold. This path skips the undoable setter, and without an active program nothing is
        // written.
        const std::lock_guard<Ostrum::ApplicationStateLock> lock(processor.getStateLock());
        if (Ostrum::Program* program = processor.getActiveProgram())
            program->setMetadataValue(key, value);
    }

    const Ostrum::Variant& getSessionMetadata(const Ostrum::String& key) override { return processor.getSessionMetadata(key); }

    Ostrum::Result setSessionMetadata(const Ostrum::String& key, const Ostrum::Variant& value) override
    {
        return processor.setSessionMetadata(key, value);
    }

    void putSessionMetadata(const Ostrum::String& key, const Ostrum::Variant& value) override { processor.putSessionMetadata(key, value); }

    void setChainMetadata(const Ostrum::String& key, const Ostrum::Variant& value) override { processor.rig->setMetadata(key, value); }

    // The index counts in the rig's own parameter numbering, not in that of the host parameters.
    void setChainParameter(int index, float value) override { processor.rig->setParameter(index, value); }

    // False picks the chain and true the preview player; the processor makes the same call when
    // the amplifier kind changes.
    void fadeChain() override { processor.startUnitFadeOut(false); }

    void setPreviewMetadata(const Ostrum::String& key, const Ostrum::Variant& value) override
    {
        processor.previewPlayer->setMetadata(key, value);
    }

    void fadePreview() override { processor.startUnitFadeOut(true); }

    // A trace is loaded by its folder and name: the user's traces are scanned first if the
    // editor has not had them scanned yet.
    const Ostrum::ProgramBankAggregator* getUserTraceBanks() override
    {
        processor.traceManager->registerUserTraces();
        // The trace manager keeps ownership of the banks, and the pointer is never null.
        return &processor.traceManager->getTraceBanks();
    }

    void suspendProcessing(bool suspend) override
    {
        // While suspended, blocks fade the old sound out and then stay silent; resuming fades the
        // new one in.
        if (suspend)
            processor.suspension.suspend();
        else
            processor.suspension.resume();
    }

    // Relaxed order makes only the flag itself atomic: a thread that sees it set may not conclude
    // that other writes are visible too.
    void setLoadingPackPreset(bool loading) override { processor.router->loadingPackPreset.store(loading, std::memory_order_relaxed); }

    // Resets 19 units, or 12 when the seven delays and reverbs keep their tails. The tuner and the
    // preview player are in none of the lists. A new unit is reset only if it is added to one.
    void resetUnitsAfterPackPreset(bool keepTails) override
    {
        const RigvaleUnits u = processor.wiredUnits();
        const RigvaleUnit RigvaleUnits::*always[] = { &RigvaleUnits::noiseGateLeft, &RigvaleUnits::noiseGateRight, &RigvaleUnits::rig };
        const RigvaleUnit RigvaleUnits::*tails[] = { &RigvaleUnits::preDelayLeft,  &RigvaleUnits::preDelayRight,  &RigvaleUnits::postDelay,
                                                     &RigvaleUnits::preReverbLeft, &RigvaleUnits::preReverbRight, &RigvaleUnits::postReverb,
                                                     &RigvaleUnits::spaceReverb };
        const RigvaleUnit RigvaleUnits::*modulation[] = { &RigvaleUnits::chorusLeft,  &RigvaleUnits::chorusRight,
                                                          &RigvaleUnits::flangerLeft, &RigvaleUnits::flangerRight,
                                                          &RigvaleUnits::phaserLeft,  &RigvaleUnits::phaserRight,
                                                          &RigvaleUnits::tremoloLeft, &RigvaleUnits::tremoloRight,
                                                          &RigvaleUnits::doubler };
        // Member pointers let one lambda serve all three lists; a unit without a processing part
        // is skipped.
        auto reset = [&u](const RigvaleUnit RigvaleUnits::*member) {
            if (Ostrum::AudioProcessor* unit = (u.*member).processing)
                unit->reset();
        };
        for (auto member : always)
            reset(member);
        if (!keepTails)
            for (auto member : tails)
                reset(member);
        for (auto member : modulation)
            reset(member);
    }

private:
    // Not owned: the processor owns this object and must outlive it.
    RigvaleProfilerAudioProcessor& processor;
};
