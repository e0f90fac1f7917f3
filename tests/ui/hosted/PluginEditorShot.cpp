// Loads a built plug-in bundle as a host does (JUCE's VST3 or LV2 hosting), sets its theme through
// its state, opens its editor in a window on the display and writes what the display shows of
// that window as a PNG:
//
//   plugin-editor-shot vst3|lv2 BUNDLE Dark|Light OUT.png
//
// It fails (status 1) when the bundle does not load, the plug-in has no editor, or the editor is
// not the product's window at its opening size (1116 x 783). It needs a display (Xvfb).

#include "host/PluginLoading.h"
#include "tests/ui/harness/DisplayPixels.h"
#include "tests/ui/harness/GuiTestEnvironment.h"
#include "tests/ui/harness/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace
{
int fail(const juce::String& message)
{
    std::fprintf(stderr, "plugin-editor-shot: %s\n", message.toRawUTF8());
    return 1;
}

/** The product's state chunk (JSON text and a NUL) with its session's theme replaced; the bytes
    after the chunk (the plug-in wrapper's own data) are kept. False when it is no such chunk. */
bool replaceTheme(juce::MemoryBlock& bytes, const juce::String& theme)
{
    const auto* data = static_cast<const char*>(bytes.getData());
    const size_t end = std::find(data, data + bytes.getSize(), '\0') - data;
    juce::var json = juce::JSON::parse(juce::String::fromUTF8(data, static_cast<int>(end)));
    auto* object = json.getDynamicObject();
    if (object == nullptr || end == bytes.getSize())
        return false;
    juce::var session = object->getProperty("Session Metadata");
    if (!session.isObject())
        session = juce::var(new juce::DynamicObject());
    session.getDynamicObject()->setProperty("GUITheme", theme);
    object->setProperty("Session Metadata", session);
    const juce::String text = juce::JSON::toString(json, true);
    juce::MemoryBlock replaced(text.toRawUTF8(), text.getNumBytesAsUTF8());
    replaced.append(data + end, bytes.getSize() - end);
    bytes = replaced;
    return true;
}

/** Sets the theme through the plug-in's state. The VST3 host keeps the component's chunk in base64
    inside its own XML ("IComponent"); the LV2 host's state is Turtle text in which the chunk is the
    plug-in's "StateString" literal, in the toolkit's base64. False when neither holds a chunk. */
bool setTheme(juce::AudioProcessor& processor, const juce::String& theme)
{
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    juce::MemoryBlock chunk;
    if (std::unique_ptr<juce::XmlElement> xml = juce::AudioProcessor::getXmlFromBinary(state.getData(), static_cast<int>(state.getSize())))
    {
        juce::XmlElement* component = xml->getChildByName("IComponent");
        if (component == nullptr || !chunk.fromBase64Encoding(component->getAllSubText()) || !replaceTheme(chunk, theme))
            return false;
        component->deleteAllTextElements();
        component->addTextElement(chunk.toBase64Encoding());
        juce::MemoryBlock replaced;
        juce::AudioProcessor::copyXmlToBinary(*xml, replaced);
        processor.setStateInformation(replaced.getData(), static_cast<int>(replaced.getSize()));
        return true;
    }
    const juce::String text = state.toString();
    const int start = text.indexOf(":StateString> \"");
    if (start < 0)
        return false;
    const int begin = start + juce::String(":StateString> \"").length();
    const int end = text.indexOfChar(begin, '"');
    if (end < 0 || !chunk.fromBase64Encoding(text.substring(begin, end)) || !replaceTheme(chunk, theme))
        return false;
    const juce::String replaced = text.substring(0, begin) + chunk.toBase64Encoding() + text.substring(end);
    processor.setStateInformation(replaced.toRawUTF8(), static_cast<int>(replaced.getNumBytesAsUTF8()));
    return true;
}

/** The mean brightness, 0..1, of the sidebar's column (light in the light theme, dark in the dark
    one; the main area's well is black in both). */
float brightness(const juce::Image& picture)
{
    double sum = 0.0;
    int count = 0;
    for (int y = picture.getHeight() / 3; y < picture.getHeight() * 2 / 3; y += 4)
        for (int x = 10; x < picture.getWidth() / 8; x += 4, ++count)
            sum += picture.getPixelAt(x, y).getBrightness();
    return count > 0 ? static_cast<float>(sum / count) : 0.0f;
}

/** The toolkit's LV2 host holds the plug-in's window in an embedding window of its own, which it
    sizes only when its editor is resized. A plug-in window that arrives after the host's editor
    took its final size (the plug-in's editor is built while the host's window already shows, and
    building takes longer with a restored state or more views) stays in an embedding window of
    1 x 1 pixels: the window is there, painted, and shows nothing. Resizing the host's editor to its
    own size again (one pixel off and back) sizes the embedding window to it. */
void refitEmbeddedWindow(juce::Component& editor)
{
    editor.setSize(editor.getWidth(), editor.getHeight() + 1);
    editor.setSize(editor.getWidth(), editor.getHeight() - 1);
}

int run(const juce::String& kind, const juce::File& bundle, const juce::String& theme, const juce::File& out)
{
    rigvale_host::LoadedProcessor loaded =
        kind == "vst3" ? rigvale_host::loadVst3(bundle, {}, 48000.0, 256) : rigvale_host::loadLv2(bundle, {}, 48000.0, 256);
    juce::AudioProcessor& processor = *loaded.processor;
    processor.prepareToPlay(48000.0, 256);
    const bool themed = theme == "Dark" || setTheme(processor, theme);

    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
    if (editor == nullptr)
        return fail("the plug-in opened no editor");
    if (editor->getWidth() != 1116 || editor->getHeight() != 783)
        return fail("the editor opened at " + juce::String(editor->getWidth()) + " x " + juce::String(editor->getHeight()));
    editor->addToDesktop(juce::ComponentPeer::windowIsTemporary);
    editor->setTopLeftPosition(0, 0);
    editor->setVisible(true);
    // The plug-in's window maps and paints in its own time (an LV2 window takes seconds, far more on a
    // loaded machine): grab until it shows something, for at most a minute. A window that never
    // painted stays black.
    juce::Image picture;
    float light = 0.0f;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (light < 0.02f && std::chrono::steady_clock::now() < deadline)
    {
        UiHarness::pumpFor(std::chrono::milliseconds(500));
        picture = UiHarness::grabWindowPixels(*editor);
        light = picture.isValid() ? brightness(picture) : 0.0f;
        if (light < 0.02f)
            refitEmbeddedWindow(*editor);
    }
    if (!picture.isValid())
        return fail("nothing to grab from the display");
    out.getParentDirectory().createDirectory();
    out.deleteFile();
    juce::FileOutputStream stream(out);
    juce::PNGImageFormat png;
    if (!stream.openedOk() || !png.writeImageToStream(picture, stream))
        return fail("cannot write " + out.getFullPathName());
    editor = nullptr;
    processor.releaseResources();
    std::printf("plugin-editor-shot: %s editor %dx%d, brightness %.2f -> %s\n", kind.toRawUTF8(), picture.getWidth(), picture.getHeight(),
                static_cast<double>(light), out.getFullPathName().toRawUTF8());
    if (!themed)
        return fail("the " + kind + " host's state holds no product chunk to set the theme in");
    if (light < 0.02f)
        return fail("the editor's window shows nothing");
    if ((theme == "Dark") != (light < 0.5f))
        return fail("the editor does not show the " + theme + " theme");
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
        return fail("usage: plugin-editor-shot vst3|lv2 BUNDLE Dark|Light OUT.png");
    UiHarness::GuiToolkit toolkit; // with the window-manager atoms a bare virtual display lacks
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    try
    {
        return run(argv[1], cwd.getChildFile(argv[2]), argv[3], cwd.getChildFile(argv[4]));
    }
    catch (const rigvale_host::Failure& failure)
    {
        return fail(failure.message);
    }
}
