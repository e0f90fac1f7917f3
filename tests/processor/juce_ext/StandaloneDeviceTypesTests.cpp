// The Standalone plays through the toolkit's audio devices: on Linux a guitarist runs JACK (or
// PipeWire's JACK) as often as ALSA, so both kinds must be offered in its audio settings.
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

TEST(StandaloneDeviceTypes, OfferJackBesideAlsa)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    juce::AudioDeviceManager devices;
    juce::StringArray names;
    for (auto* type : devices.getAvailableDeviceTypes())
        names.add(type->getTypeName());
    EXPECT_TRUE(names.contains("ALSA")) << names.joinIntoString(", ").toStdString();
    EXPECT_TRUE(names.contains("JACK")) << names.joinIntoString(", ").toStdString();
}
