#pragma once

// Checks of host parameter texts that hold for every processor on the plug-in base, whatever its
// parameters: the application's own test processor and the products run them alike.

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

namespace parameter_text_checks
{

/** For every host parameter: value -> text -> value returns the value for every step its text
    can show (each item of a discrete parameter; for a continuous one, the value each of 4801
    evenly spread positions reads back as), and a text that names no value leaves the parameter
    where it was. */
inline void expectTextsReadBack(juce::AudioProcessor& processor)
{
    for (auto* p : processor.getParameters())
    {
        const juce::String name = p->getName(100);
        const int positions = p->getNumSteps() < 1000 ? p->getNumSteps() : 4801;
        for (int k = 0; k < positions; ++k)
        {
            const float step = p->getValueForText(p->getText(static_cast<float>(k) / static_cast<float>(positions - 1), 1024));
            const juce::String text = p->getText(step, 1024);
            ASSERT_EQ(p->getValueForText(text), step) << name << ": '" << text << "'";
        }

        for (const float current : { 0.0f, 1.0f })
        {
            p->setValue(current);
            EXPECT_NEAR(p->getValueForText("\x01 names no value"), p->getValue(), 1e-6f) << name;
        }
    }
}

} // namespace parameter_text_checks
