// Loads a built plug-in bundle as a host does (JUCE's VST3 or LV2 hosting), sets its theme through
// its state, opens its editor in a window on the display and writes what the display shows of
// that window as a PNG:
//
//   plugin-editor-shot vst3|lv2 BUNDLE Dark|Light OUT.png
//
// It fails (status 1) when the bundle does not load, the plug-in has no editor, or the editor is
// not the product's window at its opening size (1116 x 783). It needs a display (Xvfb).

#include "host/PluginLoading.h"
#include "tests/ui/harness/MessagePump.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>

namespace
{
int fail(const juce::String& message)
{
    std::fprintf(stderr, "plugin-editor-shot: %s\n", message.toRawUTF8());
    return 1;
}

/** The plug-in's state with its session's theme replaced. */
void setTheme(juce::AudioProcessor& processor, const juce::String& theme)
{
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    juce::var json = juce::JSON::parse(state.toString());
    if (auto* object = json.getDynamicObject())
    {
        juce::var session = object->getProperty("Session Metadata");
        if (!session.isObject())
            session = juce::var(new juce::DynamicObject());
        session.getDynamicObject()->setProperty("GUITheme", theme);
        object->setProperty("Session Metadata", session);
    }
    const juce::String text = juce::JSON::toString(json, true);
    juce::MemoryBlock chunk(text.toRawUTF8(), text.getNumBytesAsUTF8());
    chunk.append("", 1);
    processor.setStateInformation(chunk.getData(), static_cast<int>(chunk.getSize()));
}

/** What the display shows of the window (its own pixels and those of the plug-in's window in it). */
juce::Image grab(juce::Component& window)
{
    auto* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return {};
    const auto handle = reinterpret_cast<::Window>(window.getWindowHandle());
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, handle, &attributes);
    XImage* pixels = XGetImage(display, handle, 0, 0, static_cast<unsigned>(attributes.width), static_cast<unsigned>(attributes.height),
                               AllPlanes, ZPixmap);
    juce::Image picture;
    if (pixels != nullptr)
    {
        picture = juce::Image(juce::Image::RGB, attributes.width, attributes.height, false);
        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x)
                picture.setPixelAt(x, y, juce::Colour(static_cast<juce::uint32>(XGetPixel(pixels, x, y)) | 0xff000000u));
        XDestroyImage(pixels);
    }
    XCloseDisplay(display);
    return picture;
}

int run(const juce::String& kind, const juce::File& bundle, const juce::String& theme, const juce::File& out)
{
    rigvale_host::LoadedProcessor loaded =
        kind == "vst3" ? rigvale_host::loadVst3(bundle, {}, 48000.0, 256) : rigvale_host::loadLv2(bundle, {}, 48000.0, 256);
    juce::AudioProcessor& processor = *loaded.processor;
    processor.prepareToPlay(48000.0, 256);
    setTheme(processor, theme);

    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
    if (editor == nullptr)
        return fail("the plug-in opened no editor");
    if (editor->getWidth() != 1116 || editor->getHeight() != 783)
        return fail("the editor opened at " + juce::String(editor->getWidth()) + " x " + juce::String(editor->getHeight()));
    editor->addToDesktop(juce::ComponentPeer::windowIsTemporary);
    editor->setTopLeftPosition(0, 0);
    editor->setVisible(true);
    // Long enough for the plug-in's window to map and paint a few of its 33 ms ticks.
    UiHarness::pumpFor(std::chrono::milliseconds(1500));
    const juce::Image picture = grab(*editor);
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
    std::printf("plugin-editor-shot: %s editor %dx%d -> %s\n", kind.toRawUTF8(), picture.getWidth(), picture.getHeight(),
                out.getFullPathName().toRawUTF8());
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
        return fail("usage: plugin-editor-shot vst3|lv2 BUNDLE Dark|Light OUT.png");
    juce::ScopedJuceInitialiser_GUI toolkit;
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
