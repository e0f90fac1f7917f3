/*
 * Shows a microphone in front of a speaker and lets it be dragged there. Values go round through
 * the host parameters: the mouse handlers write them, and refreshView reads them back and moves
 * the pictures, so dragging never moves a picture directly. mouseDown records the starting values
 * and picks one of three drag modes, mouseDrag works from those values, and mouseUp ends the mode.
 * A right click on the pointer without a drag opens the MIDI learn menu instead.
 */
#include "Source/ui/rig/juce_ext/CabinetV1View.h"

#include "Source/content/RigvaleResourceLoader.h"
#include "Source/processor/HostParameterTable.h"
#include "Source/ui/rig/juce_ext/HostParameterGesture.h"
#include "Source/ui/rig/juce_ext/RigPagePlacement.h"

#include <algorithm>
#include <cmath>

namespace
{
namespace hp = RigvaleHostParameters;

constexpr int designWidth = 980, designHeight = 637;
// The speaker face: 332 units across around (275, 590); X = 0 and 1 meet its left and right
// edges, Y = 0 its top. The side view moves 140 units over X and 71 down over the distance.
constexpr SpeakerFace face{ 109.0f, 424.0f, 332.0f };
// Design units. The side view's microphone has its centre at (692, 537) when X and distance are
// both 0.
constexpr float sideLeft = 692.0f, sideTop = 537.0f, sideTravel = 140.0f, distanceTravel = 71.0f;

// start and end are the read-out's range, with its decimals and unit; the parameter itself runs
// from 0 to 1. x and y are the knob's centre in design units.
struct KnobSpot
{
    int parameter;
    float start, end;
    int decimals;
    const char* unit;
    int x, y;
};
constexpr KnobSpot knobSpots[CabinetV1View::knobCount] = {
    { hp::cabMicZPosition, 0.0f, 100.0f, 0, "%", 637, 451 }, { hp::cabMicAngle, 0.0f, 45.0f, 0, "\xc2\xb0", 571, 451 },
    { hp::cabResonance, 0.0f, 100.0f, 0, "%", 604, 580 },    { hp::cabHpfFreq, 10.0f, 400.0f, 0, "Hz", 571, 516 },
    { hp::cabLpfFreq, 6.0f, 22.05f, 1, "KHz", 637, 516 },
};

// Tests the picture's rectangle, not its drawn shape. The bounds are in this view's coordinates,
// as are the mouse positions passed in.
bool hits(const juce::Component& picture, juce::Point<int> at) { return picture.getBoundsInParent().contains(at); }
} // namespace

juce::PopupMenu CabinetV1View::buildPositionLearnMenu()
{
    // positionLearnMenuFinished decodes these ids by number, so the two must change together.
    juce::PopupMenu menu;
    menu.addItem(1, "X Position MIDI Learn - Preset");
    menu.addItem(2, "X Position MIDI Learn - Global");
    menu.addSeparator();
    menu.addItem(3, "Y Position MIDI Learn - Preset");
    menu.addItem(4, "Y Position MIDI Learn - Global");
    return menu;
}

CabinetV1View::CabinetV1View(Ostrum::juce_ext::AudioApplication& processor) : AudioApplicationEditor(processor, "CabinetV1View")
{
    const juce::Image knobStrip = RigvaleResourceLoader::getImage("KnobCabV2.png");
    for (int i = 0; i < knobCount; ++i)
    {
        knobs[static_cast<size_t>(i)] = std::make_unique<FilmStripKnob>(knobStrip, 111, false, juce::String());
        labels[static_cast<size_t>(i)] = std::make_unique<KnobListeningValueLabel>();
    }
    microphoneImage = std::make_unique<FilmStripKnob>(RigvaleResourceLoader::getImage("KnobMicrophone.png"), 16, true, juce::String());
    microphonePointer =
        std::make_unique<FilmStripKnob>(RigvaleResourceLoader::getImage("KnobMicrophonePointer.png"), 45, false, juce::String());

    const juce::Image speaker = RigvaleResourceLoader::getImage("CabSpeakerFull.png");
    speakerImage.setImage(speaker, juce::RectanglePlacement(juce::RectanglePlacement::centred));
    speakerImage.setInterceptsMouseClicks(false, false);
    // Component size follows the picture at 0.37 of its pixels; layoutComponents then only needs
    // to give a centre.
    speakerImage.setSize(static_cast<int>(static_cast<float>(speaker.getWidth()) * 0.37f),
                         static_cast<int>(static_cast<float>(speaker.getHeight()) * 0.37f));
    addAndMakeVisible(speakerImage);

    for (int i = 0; i < knobCount; ++i)
    {
        const KnobSpot& spot = knobSpots[i];
        getKnob(i).attachValueLabel(&getValueLabel(i), Ostrum::ParameterTextToValueMapper(spot.start, spot.end, 0, spot.decimals,
                                                                                          Ostrum::String::fromUTF8(spot.unit)));
        attachKnobToParameter(&getKnob(i), spot.parameter, -1);
    }
    for (auto& label : labels)
        addChildComponent(*label);

    // Added after the speaker picture, so they are drawn over it. They are knobs used only as
    // pictures: with clicks turned off, the mouse reaches this view's own handlers.
    for (FilmStripKnob* picture : { microphoneImage.get(), microphonePointer.get() })
    {
        addAndMakeVisible(*picture);
        picture->setInterceptsMouseClicks(false, false);
    }
    for (int i = 0; i < knobCount; ++i)
        getKnob(i).setMidiLearnTarget(&processor, { knobSpots[i].parameter, 0.0f, 1.0f, {}, false });

    // The view leaves the page picture behind it visible.
    setOpaque(false);
    setDesignSize(designWidth, designHeight);
}

CabinetV1View::~CabinetV1View() = default;

float CabinetV1View::value(int index) const { return application.getHostParameterValue(index); }

// Screen pixels per design unit, or 1 while there is no resize helper.
double CabinetV1View::scale() const { return resizeHelper != nullptr ? resizeHelper->getScale() : 1.0; }

juce::Point<float> CabinetV1View::displayPosition() const
{
    return SpeakerFace::displayPosition(value(hp::cabMicXPosition), value(hp::cabMicYPosition));
}

// Needs a resize helper; both callers check for one first. With X and distance at 0.5 the side
// view's microphone lands at 0.5 * 140 + 692 = 762 and 0.5 * 71 + 537 = 572 (cut from 572.5), and
// the pointer is drawn at 0.4 + 0.09 = 0.49.
void CabinetV1View::placeMicrophone()
{
    const juce::Point<float> p = displayPosition();
    const float z = value(hp::cabMicZPosition);
    RigPage::placeCentred(*resizeHelper, *microphoneImage,
                          { static_cast<int>(p.x * sideTravel + sideLeft), static_cast<int>(z * distanceTravel + sideTop) }, 0.5f);
    // The pointer grows from 0.4 to 0.58 of its strip as the microphone moves away.
    RigPage::placeCentred(*resizeHelper, *microphonePointer, face.pointerCentre(p), 0.4f + 0.18f * z);
    // Remembered so that refreshView can skip placing when nothing has moved.
    lastX = p.x;
    lastY = p.y;
    lastZ = z;
}

void CabinetV1View::layoutComponents()
{
    if (resizeHelper == nullptr)
        return;
    RigPage::placeCentred(*resizeHelper, speakerImage, { 275, 590 });
    for (int i = 0; i < knobCount; ++i)
    {
        const KnobSpot& spot = knobSpots[i];
        RigPage::placeCentred(*resizeHelper, getKnob(i), { spot.x, spot.y }, 0.36f);
        RigPage::placeCentred(*resizeHelper, getValueLabel(i), { spot.x, spot.y - 34 });
    }
    // Placed even when the position is unchanged, because a new scale moves the pictures too.
    placeMicrophone();
}

void CabinetV1View::refreshView()
{
    // Set without notification, so showing a value does not write it back to the host.
    for (int i = 0; i < knobCount; ++i)
        getKnob(i).setValue(value(knobSpots[i].parameter), juce::dontSendNotification);
    const float angle = value(hp::cabMicAngle);
    microphoneImage->setValue(angle, juce::dontSendNotification);
    microphonePointer->setValue(angle, juce::dontSendNotification);
    const juce::Point<float> p = displayPosition();
    if (resizeHelper != nullptr && (p.x != lastX || p.y != lastY || value(hp::cabMicZPosition) != lastZ))
        placeMicrophone();
}

void CabinetV1View::write(int index, float newValue) { writeAsOneGesture(application, index, newValue); }

// Drags add the whole distance since the press to these values instead of adding step by step, so
// rounding does not build up and moving the mouse back restores the start.
void CabinetV1View::recordPress()
{
    pressX = value(hp::cabMicXPosition);
    pressY = value(hp::cabMicYPosition);
    pressZ = value(hp::cabMicZPosition);
    pressAngle = value(hp::cabMicAngle);
}

void CabinetV1View::mouseDown(const juce::MouseEvent& e)
{
    const juce::Point<int> at = e.getPosition();
    // Where the two pictures overlap, the pointer wins.
    const bool onPointer = hits(*microphonePointer, at);
    if (!onPointer && !hits(*microphoneImage, at))
        return;
    recordPress();
    if (e.mods.isLeftButtonDown())
        (onPointer ? pointerDragActive : imageDragActive) = true;
    else if (e.mods.isRightButtonDown())
        angleDragActive = true;
}

void CabinetV1View::mouseDrag(const juce::MouseEvent& e)
{
    const double s = scale();
    const double dx = juce::roundToInt(e.getDistanceFromDragStartX());
    const double dy = juce::roundToInt(e.getDistanceFromDragStartY());
    if (imageDragActive)
    {
        // The full range in screen pixels. At scale 1, a press at X 0.25 dragged 70 to the right
        // gives 0.25 + 70 / 140 = 0.75.
        const double k = sideTravel * s, m = distanceTravel * s;
        const auto x = static_cast<float>(std::clamp(pressX + std::clamp(dx, -k, k) / k, 0.0, 1.0));
        const auto z = static_cast<float>(std::clamp(pressZ + std::clamp(dy, -m, m) / m, 0.0, 1.0));
        write(hp::cabMicZPosition, z);
        // The microphone may not leave the speaker face sideways.
        const float u = (x - 0.5f) * 2.0f, v = (pressY - 0.5f) * 2.0f;
        // X and Y are taken to -1 to 1 around the centre and must stay within the unit circle.
        // With Y at 0.8 (v = 0.6), X 0.85 gives about 0.92 and is written; X 0.95 gives about 1.08
        // and is skipped, so X keeps its last value while the distance still follows the mouse.
        if (std::sqrt(u * u + v * v) <= 1.0f)
            write(hp::cabMicXPosition, x);
    }
    else if (angleDragActive)
    {
        write(hp::cabMicAngle, angleAfterDrag(pressAngle, dy, s));
        // Tells mouseUp that this right press was a drag, so no menu opens.
        angleDragged = true;
    }
    else if (pointerDragActive)
    {
        // Press point plus distance is the mouse's present place, divided by the scale to get
        // design units. At scale 2, a press at 600 dragged by 40 gives 320.
        const double x = (juce::roundToInt(e.getMouseDownX()) + dx) / s;
        const double y = std::clamp((juce::roundToInt(e.getMouseDownY()) + dy) / s, 0.0, static_cast<double>(designHeight));
        const juce::Point<float> p = face.positionAt(x, y);
        write(hp::cabMicXPosition, p.x);
        write(hp::cabMicYPosition, p.y);
    }
}

void CabinetV1View::mouseUp(const juce::MouseEvent& e)
{
    // In mouseUp, JUCE's modifiers still include the button being released.
    if (!angleDragged && e.mods.isRightButtonDown() && hits(*microphonePointer, e.getPosition()))
        showPositionLearnMenu();
    // Cleared on every release, whichever mode was active, so the next press starts with none.
    imageDragActive = pointerDragActive = angleDragActive = angleDragged = false;
}

void CabinetV1View::showPositionLearnMenu()
{
    // The menu answers later, when the view may already be deleted; the safe pointer is null by
    // then.
    buildPositionLearnMenu().showMenuAsync(juce::PopupMenu::Options(), [view = juce::Component::SafePointer<CabinetV1View>(this)](int r) {
        if (view != nullptr)
            view->positionLearnMenuFinished(r);
    });
}

void CabinetV1View::positionLearnMenuFinished(int result)
{
    // A dismissed menu returns 0.
    if (result < 1 || result > 4)
        return;
    // Even ids are the global entries, and the first two are for X: 3 gives scope 0 with Y, 2
    // gives scope 1 with X.
    const int32_t scope = (result == 2 || result == 4) ? 1 : 0;
    const int32_t target = result <= 2 ? hp::cabMicXPosition : hp::cabMicYPosition;
    application.armMidiLearn(scope, target, 0.0f, 1.0f, Ostrum::Variant(), false);
}

void CabinetV1View::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (!hits(*microphonePointer, e.getPosition()) && !hits(*microphoneImage, e.getPosition()))
        return;
    // Back to the middle of the speaker, at no distance and no tilt, each value written as a
    // gesture of its own.
    write(hp::cabMicXPosition, 0.5f);
    write(hp::cabMicYPosition, 0.5f);
    write(hp::cabMicZPosition, 0.0f);
    write(hp::cabMicAngle, 0.0f);
}
