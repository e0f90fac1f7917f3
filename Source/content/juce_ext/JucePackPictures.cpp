#include "Source/content/juce_ext/JucePackPictures.h"

#include "framework/application/PluginProperties.h"

std::shared_ptr<const PackPicture> JucePackPictureDecoder::decode(const Ostrum::File& file) const
{
    juce::FileInputStream stream(file.toJuceFile());
    if (!stream.openedOk())
        return nullptr;
    // Tries every registered format in turn, rewinding the stream after each test.
    const juce::Image image = juce::ImageFileFormat::loadFrom(stream);
    if (!image.isValid())
        return nullptr;
    return std::make_shared<JucePackPicture>(image);
}

juce::Image getPackImage(const RigvaleProfilesManager::ProgramBankReference& reference)
{
    const auto* picture = dynamic_cast<const JucePackPicture*>(reference.picture.get());
    return picture != nullptr ? picture->image : juce::Image();
}

RigvaleProfilesManager& RigvaleProfilesManager::getInstance()
{
    static const JucePackPictureDecoder decoder;
    static RigvaleProfilesManager instance(PluginProperties::getTracesFolder(), PluginProperties::getReferenceTracesFolder(),
                                           Ostrum::String::fromUTF8("rvt"), Ostrum::String::fromUTF8("rvl"),
                                           Ostrum::String::fromUTF8("rvp"), Ostrum::String::fromUTF8("rvi"), &decoder,
                                           PluginProperties::getInstance().getVersionNumber());
    return instance;
}
