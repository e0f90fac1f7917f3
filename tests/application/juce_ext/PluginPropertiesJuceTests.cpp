// The product descriptor's toolkit getters.
#include "framework/application/PluginProperties.h"

// The same temporary Documents and data roots as the JUCE-free application tests.
#include "tests/application/TemporaryRoots.cpp"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

TEST(PluginPropertiesJuce, ToolkitFilesMatchThePathTexts)
{
    const std::string documents = testing_roots::documentsRoot() + "/Korvane/Rigvale Sola";
    const std::string data = testing_roots::dataRoot() + "/Korvane/Rigvale Sola";

    EXPECT_EQ(PluginProperties::getUserPresetsFolder().getFullPathName().toStdString(), documents + "/User Presets");
    EXPECT_EQ(PluginProperties::getUserTracesFolder().getFullPathName().toStdString(), documents + "/User Traces");
    EXPECT_EQ(PluginProperties::getCabinetsFolder().getFullPathName().toStdString(), data + "/Resources/Cabinets");
    EXPECT_EQ(PluginProperties::getMimeonToneFile().getFullPathName().toStdString(), data + "/Audio/MimeonTone.wav");
    EXPECT_EQ(PluginProperties::getWhiteNoiseFile().getFullPathName().toStdString(), data + "/Audio/WhiteNoise.wav");
    EXPECT_FALSE(PluginProperties::getUserPresetsFolder().exists());
}

TEST(PluginPropertiesJuce, FixedTexts)
{
    EXPECT_EQ(PluginProperties::getUserPresetExtension(), juce::String("rvup"));
    EXPECT_EQ(PluginProperties::getTraceExtension(), juce::String("kvntrc"));
    EXPECT_EQ(PluginProperties::getCabinetExtension(), juce::String("rvc"));
    EXPECT_EQ(PluginProperties::getCoreBankName(), juce::String("Rigvale Sola Core"));
    EXPECT_TRUE(PluginProperties::getProductWebPage().startsWith("https://"));
}
