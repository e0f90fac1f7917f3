// The decoding half of the resource loader: entries become toolkit pictures and drawings.

#include "Source/content/RigvaleResourceLoader.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <climits>

namespace
{
/** The entry's bytes as the toolkit takes them: null for a block without storage or one too large
    for the toolkit's int sizes. */
bool usable(const Ostrum::HeapBlock<unsigned char>* block)
{
    return block != nullptr && block->getData() != nullptr && block->getSize() > 0 && block->getSize() <= INT_MAX;
}
} // namespace

const Ostrum::HeapBlock<unsigned char>* RigvaleResourceLoader::findEditorEntry(const juce::String& entryName)
{
    const Archive& archive = loadArchive(editorArchiveName());
    return archive.find(Ostrum::String::fromUTF8(entryName.toRawUTF8()));
}

juce::Image RigvaleResourceLoader::findImage(const juce::String& entryName)
{
    const auto* block = findEditorEntry(entryName);
    if (!usable(block))
        return {};
    // The cache is keyed by the bytes' address, which stays valid until the process ends.
    return juce::ImageCache::getFromMemory(block->getData(), static_cast<int>(block->getSize()));
}

std::unique_ptr<juce::Drawable> RigvaleResourceLoader::findDrawable(const juce::String& entryName)
{
    const auto* block = findEditorEntry(entryName);
    if (!usable(block))
        return nullptr;
    return juce::Drawable::createFromImageData(block->getData(), static_cast<size_t>(block->getSize()));
}

juce::Image RigvaleResourceLoader::getImage(const juce::String& entryName) { return getInstance().findImage(entryName); }

std::unique_ptr<juce::Drawable> RigvaleResourceLoader::getDrawable(const juce::String& entryName)
{
    return getInstance().findDrawable(entryName);
}

const juce::AffineTransform& halfScaleTransform()
{
    static const juce::AffineTransform transform = juce::AffineTransform::scale(0.5f);
    return transform;
}
