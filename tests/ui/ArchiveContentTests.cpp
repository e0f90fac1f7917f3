// The resource archive the build drew: every entry the views ask for, under its exact name, with
// the frame count the views read it with and the proportions their layouts assume; nothing else.
#include "Source/content/RigvaleResourceLoader.h"

#include "framework/core/FileStreams.h"
#include "framework/core/ZipFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

namespace
{
// Checks the resource archive against one table of expected names, kinds and frame counts. The
// names are compared in both directions with the zip's own directory, and string literals found in
// the sources are looked up there too. The pictures and icons are then decoded through the
// product's resource loader, which shows that they can be read, split into frames and fitted to
// the layouts. An entry that is added, removed or given another number of frames needs the same
// change in the table.
enum class Kind
{
    strip,   // a film strip: frames stacked vertically, all of one size
    picture, // one picture
    jpeg,    // one picture in JPEG
    icon     // an SVG drawing in opaque black
};

// The frame count is used as a divisor, so it must be at least 1; pictures and icons use exactly
// 1.
struct Expected
{
    Kind kind;
    int frames;
};

/** Every entry of the views, with what they read it as. */
std::map<std::string, Expected> expectedEntries()
{
    // Entries are keyed by full file name with extension. Naming one twice would silently keep the
    // later kind and frame count.
    std::map<std::string, Expected> e;
    auto strip = [&e](const std::string& name, int frames) { e[name] = { Kind::strip, frames }; };
    auto picture = [&e](const std::string& name) { e[name] = { Kind::picture, 1 }; };
    // Entries that exist once per theme carry the theme's name before the extension, as in
    // KnobFooterDarkMode.png and KnobFooterLightMode.png.
    for (const char* theme : { "DarkMode", "LightMode" })
    {
        const std::string t = theme;
        strip("KnobFooter" + t + ".png", 111);
        for (const char* button : { "ButtonStompsViewSelector", "ButtonAmpCabViewSelector", "ButtonEqViewSelector", "ButtonFxViewSelector",
                                    "ButtonMidi", "ButtonTuner" })
            strip(button + t + ".png", 2);
        strip("ButtonThreeWayToggle" + t + ".png", 3);
        picture("SolaLogo" + t + ".png");
        // Here the face follows the theme, as in Amp&CabViewDarkModeNeuralMimeon2.png, the form
        // that the amplifier page's backgroundEntry returns.
        for (const char* face : { "", "NeuralMimeon", "NeuralMimeon2" })
            picture("Amp&CabView" + t + face + ".png");
    }
    // The dark background is a JPEG and the light one a PNG, so the pair cannot come from the
    // themed loop above.
    e["BackgroundDarkMode.jpg"] = { Kind::jpeg, 1 };
    e["DefaultPack.jpg"] = { Kind::jpeg, 1 };
    for (const char* name : { "BackgroundLightMode.png",
                              "MimeonAmpImage.png",
                              "PostEqViewOn.png",
                              "PostEqViewOff.png",
                              "TunerView.png",
                              "CabSpeakerFull.png",
                              "MimeonCabSettingsBackground.png",
                              "PedalCompressor.png",
                              "PedalOD1.png",
                              "PedalOD2.png",
                              "PedalOD3.png",
                              "PedalOD4.png",
                              "PedalOD5.png",
                              "PedalOD6.png",
                              "PedalGraphicEQ.png",
                              "PedalOctaver.png",
                              "PedalVolume.png",
                              "PedalWah.png",
                              "PedalDelay.png",
                              "PedalReverb.png",
                              "PedalZuzederuv.png",
                              "PedalChorus.png",
                              "PedalFlanger.png",
                              "PedalPhaser.png",
                              "PedalTremolo.png",
                              "PedalDoubler.png",
                              "PedalMimeon3Knobs.png",
                              "PedalMimeon5Knobs.png",
                              "MimeonHardwareSetupAmp.png",
                              "MimeonHardwareSetupAmpCab.png",
                              "MimeonHardwareSetupStomp.png",
                              "MimeonHardwareSetupStompAmp.png",
                              "MimeonHardwareSetupStompAmpCab.png" })
        picture(name);
    // A strip of a single frame: it has no second frame to differ from, so the comparison of first
    // and last frame passes over it.
    strip("FaderBoost.png", 1);
    strip("AnimationLoading.png", 24);
    for (const char* name :
         { "ButtonFootswitchV2.png", "IndicatorRedLed.png", "ButtonMetalToggleVertical.png", "ButtonMetalToggleHorizontal.png",
           "ButtonFootswitchVolWahV2.png", "IndicatorRedLedVolWah.png", "ButtonMetalToggleVolWahV2.png", "ButtonEqV2.png" })
        strip(name, 2);
    for (const char* name : { "KnobPedalV2.png", "KnobOctaverShiftContinuousV2.png", "KnobEqV2.png", "KnobCabV2.png" })
        strip(name, 111);
    strip("KnobPedal6StepsV2.png", 6);
    strip("KnobPedal2StepsV2.png", 2);
    strip("KnobOctaverShiftSteppedV2.png", 13);
    strip("KnobPedalVolume.png", 10);
    strip("KnobPedalWah.png", 10);
    // The 129 frames must agree with the frame count that the amplifier page's knobs report in
    // their own test.
    for (const char* knob : { "Gain", "Bass", "Mids", "Treble", "Master", "Resonance", "Presence", "Level", "Bias", "Sag" })
        strip(std::string("KnobAmp") + knob + "V2.png", 129);
    strip("KnobTuner.png", 129);
    strip("KnobMicrophone.png", 16);
    // The microphone's name goes between the base name and the extension, as in
    // KnobMicrophonePointerU87.png.
    for (const char* mic : { "", "SM57Tilted", "U87", "R121", "MD421Tilted", "KM184Tilted", "D112" })
        strip(std::string("KnobMicrophonePointer") + mic + ".png", 45);
    // The names are listed without extension and get .svg below. Spelling, case and spaces count,
    // as in "Artist Pack Icon".
    for (const char* icon : { "IconDropDown",
                              "IconPower",
                              "IconTunerMuteOff",
                              "IconTunerMuteOn",
                              "IconNull",
                              "IconArrowLeft",
                              "IconArrowRight",
                              "IconAddFolder",
                              "IconAddFile",
                              "IconSave",
                              "IconFile",
                              "IconFolder",
                              "IconFolderOpen",
                              "IconReset",
                              "IconSearch",
                              "IconClose",
                              "IconDice",
                              "IconBrowserFilter",
                              "IconResetArrow",
                              "IconStar",
                              "IconSpeaker",
                              "IconArtist",
                              "IconResize",
                              "IconInputLevelListener",
                              "IconLock2Open",
                              "IconLock2Closed",
                              "IconPowerButton",
                              "IconFolderStack",
                              "IconNeuralMimeon",
                              "IconSwapdeck",
                              "IconGear",
                              "IconUpdate",
                              "IconLock",
                              "IconTraceTypeAmp",
                              "IconTraceTypeAmpCab",
                              "IconTraceTypeStomp",
                              "IconTraceTypeStompAmp",
                              "IconTraceTypeStompAmpCab",
                              "IconTraceModeDefault",
                              "IconTraceModeAdvanced",
                              "IconInfo",
                              "IconWarning",
                              "checked",
                              "down-arrow",
                              "trash-can",
                              "IconHeartFilled",
                              "IconHeartEmpty",
                              "IconLocalLibrary",
                              "Artist Pack Icon" })
        e[std::string(icon) + ".svg"] = { Kind::icon, 1 };
    return e;
}

// Reads the names straight from the zip rather than through the resource loader, so surplus
// entries show up as well. Being a set, the result holds a name once even if the archive has it
// twice.
std::set<std::string> archiveNames()
{
    const Ostrum::File file(Ostrum::String::fromUTF8(RIGVALE_RESOURCE_ARCHIVE));
    Ostrum::HeapBlock<unsigned char> bytes;
    Ostrum::FileInputStream in(file);
    // The read is tried only if the file opened. A failure is recorded, but the function goes on
    // and returns whatever names it finds.
    EXPECT_TRUE(in.openedOk() && in.readIntoBlock(bytes, 1 << 20));
    Ostrum::ZipFile zip;
    zip.openFromMemory(bytes.getData(), static_cast<uint64_t>(bytes.getSize()));
    std::set<std::string> names;
    // The names are copied into standard strings, so the set stays valid after the zip and its
    // bytes are gone.
    for (int i = 0; i < zip.getEntries().getCount(); ++i)
        names.insert(zip.getEntries()[i]->name.toStdString());
    return names;
}

// Frames lie from top to bottom, counted from 0: in a strip 200 high with 2 frames, frame 1 starts
// at 100. The height should be a multiple of the frame count, as the division drops any remainder.
juce::Image frameOf(const juce::Image& strip, int frames, int index)
{
    const int h = strip.getHeight() / frames;
    return strip.getClippedImage({ 0, index * h, strip.getWidth(), h });
}

// Looks at every second pixel of every second row, a quarter of the image, to save time. A
// difference on the skipped pixels alone goes unseen. The second image must be at least as large
// as the first, which holds for two frames of one strip.
bool samePixels(const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); y += 2)
        for (int x = 0; x < a.getWidth(); x += 2)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

/** A picture's size in the design units of a view that shows it at the scale. */
juce::Point<int> designSize(const juce::Image& image, float scale, int frames = 1)
{
    // Both sizes are cut down to whole units, not rounded: 898 pixels at 0.37 are 332.26 and give
    // 332. The height is first divided into frames, and only then scaled.
    return { static_cast<int>(static_cast<float>(image.getWidth()) * scale),
             static_cast<int>(static_cast<float>(image.getHeight() / frames) * scale) };
}

// Built at the first call and then shared by the tests that decode pictures. It is given the
// folder that holds the archive, not the path of the archive itself.
RigvaleResourceLoader& loader()
{
    static RigvaleResourceLoader archive(
        Ostrum::File(Ostrum::String::fromUTF8(std::filesystem::path(RIGVALE_RESOURCE_ARCHIVE).parent_path().string().c_str())));
    return archive;
}
} // namespace

TEST(ArchiveContent, HoldsExactlyTheEntriesOfTheViews)
{
    const auto expected = expectedEntries();
    const auto names = archiveNames();
    // EXPECT rather than ASSERT in both loops, so one run lists every missing and every surplus
    // name.
    for (const auto& [name, what] : expected)
        EXPECT_TRUE(names.count(name)) << "missing " << name;
    for (const auto& name : names)
        EXPECT_TRUE(expected.count(name)) << "not asked for by any view: " << name;
}

TEST(ArchiveContent, EveryPictureNameInTheSourcesIsInTheArchive)
{
    // The views ask for their pictures by name in the product's sources: every string literal
    // that ends in a picture's extension.
    const auto names = archiveNames();
    int found = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(RIGVALE_SOURCE_DIR) + "/Source"))
    {
        const auto extension = entry.path().extension();
        // Only C++ sources and headers are read; folders and other files are passed over.
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h"))
            continue;
        std::ifstream in(entry.path());
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The closing quote is part of the search text, so an extension in the middle of a literal
        // does not match.
        for (const char* extension : { ".png\"", ".jpg\"", ".svg\"" })
            for (size_t end = text.find(extension); end != std::string::npos; end = text.find(extension, end + 1))
            {
                // Searches back from the dot to the opening quote. With the quote at 10 and the
                // dot at 12, as in "a.png", the name starts at 11 and is 12 + 3 - 10 = 5
                // characters long.
                const size_t start = text.rfind('"', end);
                // A line break between the quote and the extension means that the quote belongs to
                // an earlier line and does not open this literal.
                if (start == std::string::npos || text.find('\n', start) < end)
                    continue;
                const std::string name = text.substr(start + 1, end + 3 - start);
                if (name.find_first_of("*;/\\") != std::string::npos)
                    continue; // a file pattern or a path, not an entry
                if (name.size() == 4)
                    continue; // a bare extension, appended to a themed base name
                ++found;
                EXPECT_TRUE(names.count(name)) << name << " in " << entry.path();
            }
    }
    // The number of names looked up goes into the test report as a property.
    RecordProperty("names", found);
}

TEST(ArchiveContent, StripsHoldTheirFramesAndPicturesDecode)
{
    for (const auto& [name, what] : expectedEntries())
    {
        if (what.kind == Kind::icon)
        {
            auto drawing = loader().findDrawable(juce::String(name));
            // ASSERT, because the pointer is used right below; the first drawing that cannot be
            // loaded ends the whole test.
            ASSERT_NE(drawing, nullptr) << name;
            // The views recolour opaque black; the sharing browser's two header icons are grey.
            const bool grey = name == "IconLocalLibrary.svg" || name == "Artist Pack Icon.svg";
            // replaceColour returns true only if it found the colour, so this proves that the icon
            // contains the exact shade to be recoloured. Red is just a colour that differs from
            // both.
            EXPECT_TRUE(drawing->replaceColour(grey ? juce::Colour(0xffdbdbdb) : juce::Colours::black, juce::Colours::red)) << name;
            EXPECT_NE(dynamic_cast<juce::DrawableComposite*>(drawing.get()), nullptr) << name;
            continue;
        }
        const juce::Image image = loader().findImage(juce::String(name));
        ASSERT_TRUE(image.isValid()) << name;
        EXPECT_EQ(image.getHeight() % what.frames, 0) << name << " is no whole number of frames";
        // With one frame, first and last would be the same picture and the check would always
        // fail.
        if (what.kind == Kind::strip && what.frames > 1)
        {
            EXPECT_FALSE(samePixels(frameOf(image, what.frames, 0), frameOf(image, what.frames, what.frames - 1)))
                << name << ": first and last frame alike";
        }
        const juce::String n(name);
        // Knob frames must be square, apart from KnobMicrophone, KnobPedalVolume and KnobPedalWah.
        // The extension in "Microphone.png" matters: without it the microphone pointer strips
        // would be exempt too.
        if (what.kind == Kind::strip && n.startsWith("Knob") && !n.contains("Microphone.png") && !n.contains("PedalVolume")
            && !n.contains("PedalWah"))
        {
            EXPECT_EQ(image.getWidth(), image.getHeight() / what.frames) << name << ": a knob's frames are square";
        }
    }
}

TEST(ArchiveContent, PicturesHaveTheProportionsTheLayoutsAssume)
{
    struct Page
    {
        const char* name;
        int width, height;
    };
    // Pages stretched over the whole view keep its proportions.
    for (const Page& p : { Page{ "BackgroundDarkMode.jpg", 1200, 843 }, Page{ "BackgroundLightMode.png", 1200, 843 },
                           Page{ "Amp&CabViewDarkMode.png", 980, 637 }, Page{ "Amp&CabViewLightModeNeuralMimeon2.png", 980, 637 },
                           Page{ "PostEqViewOn.png", 980, 637 }, Page{ "PostEqViewOff.png", 980, 637 }, Page{ "TunerView.png", 980, 637 } })
    {
        const juce::Image image = loader().findImage(p.name);
        // The cast avoids integer division. For a picture of 1960 by 1274, a height one pixel off
        // still passes with a difference of about 0.0012, while two pixels off give 0.0024 and
        // fail.
        EXPECT_NEAR(static_cast<double>(image.getWidth()) / image.getHeight(), static_cast<double>(p.width) / p.height, 0.002) << p.name;
        // At least two pixels for each unit of the view's width: a page 980 wide needs 1960.
        EXPECT_GE(image.getWidth(), p.width * 2) << p.name << " is not drawn for 125 %";
    }

    // The pedal faces fit the racks' cells (columns 244 apart, rows 308, the wide faces two
    // columns) at their design scale; the two capture faces are one size.
    struct Face
    {
        const char* name;
        float scale;
        int maxWidth, maxHeight;
    };
    // Each face is measured at its own scale. Volume and Wah use 0.285 and may be 318 high instead
    // of 308; Delay and Zuzederuv may take two columns, 2 x 244 = 488.
    for (const Face& f : { Face{ "PedalCompressor.png", 0.35f, 244, 308 }, Face{ "PedalOD6.png", 0.35f, 244, 308 },
                           Face{ "PedalDelay.png", 0.35f, 488, 308 }, Face{ "PedalZuzederuv.png", 0.35f, 488, 308 },
                           Face{ "PedalVolume.png", 0.285f, 244, 318 }, Face{ "PedalWah.png", 0.285f, 244, 318 },
                           Face{ "PedalMimeon3Knobs.png", 0.35f, 244, 308 } })
    {
        const auto size = designSize(loader().findImage(f.name), f.scale);
        EXPECT_GT(size.x, 100) << f.name;
        EXPECT_LE(size.x, f.maxWidth) << f.name;
        // The face must reach at least 256 units down, which leaves room below the footswitch's
        // position.
        EXPECT_GT(size.y, 245 + 10) << f.name << ": the footswitch sits at 245";
        EXPECT_LE(size.y, f.maxHeight) << f.name;
    }
    // The bounds of an image start at 0, 0, so equal bounds mean equal width and height.
    EXPECT_EQ(loader().findImage("PedalMimeon3Knobs.png").getBounds(), loader().findImage("PedalMimeon5Knobs.png").getBounds());

    // The speaker spans 332 units at the first cabinet view's scale; the settings page's panel
    // covers the microphone pad's visible part (215..728 x 232..396 around its centre 490, 310).
    const juce::Image speaker = loader().findImage("CabSpeakerFull.png");
    EXPECT_EQ(speaker.getWidth(), speaker.getHeight());
    // As designSize cuts off fractions, a speaker 898 or 899 pixels wide gives 332, while 897
    // gives 331 and 900 gives 333.
    EXPECT_EQ(designSize(speaker, 0.37f).x, 332);
    const auto panel = designSize(loader().findImage("MimeonCabSettingsBackground.png"), 0.37f);
    // The panel is centred, so it must reach the farther edge on each axis. Across, 490 - 215 =
    // 275 exceeds 728 - 490 = 238; down, 396 - 310 = 86 exceeds 310 - 232 = 78. That asks for at
    // least 550 by 172.
    EXPECT_GE(panel.x, 2 * (490 - 215));
    EXPECT_GE(panel.y, 2 * (396 - 310));

    // The footer's view buttons show at one size although the footer scales them by 0.35 or 0.4.
    const auto stomps = designSize(loader().findImage("ButtonStompsViewSelectorDarkMode.png"), 0.35f, 2);
    for (const char* name : { "ButtonEqViewSelectorDarkMode.png", "ButtonMidiLightMode.png", "ButtonTunerDarkMode.png" })
        EXPECT_NEAR(designSize(loader().findImage(name), 0.4f, 2).x, stomps.x, 1) << name;
}
