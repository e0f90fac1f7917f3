/*
 * Builds, lays out and refreshes the tuner page. A user's change goes from a widget callback into
 * session metadata, and refreshView() copies the metadata back into the widgets without notifying,
 * so a refresh does not store anything again. The note and the needle come from the tuner unit
 * instead. While the frequency box has keyboard focus, refreshes leave its text to the user;
 * Return or Escape settles it. layoutComponents() picks one of two sets of positions by
 * compactLayout and then fits the digits to the placed box.
 */
#include "Source/ui/rig/juce_ext/TunerComponent.h"

#include "Source/content/RigvaleResourceLoader.h"
#include "Source/ui/rig/juce_ext/RigPagePlacement.h"
#include "Source/ui/rig/juce_ext/TunerReadout.h"

#include "framework/core/juce_ext/JuceString.h"

#include <optional>

namespace
{
const juce::Colour accent(0xffc78bd5);
const juce::Colour white(0xffffffff);
const juce::Colour clear(0x00000000);
// What the text editor keeps beside the text for its caret, in pixels.
constexpr float caretRoom = 4.0f;

// The three session metadata keys the page reads and writes.
const Ostrum::String muteKey = Ostrum::String::fromUTF8("TunerMute");
const Ostrum::String frequencyKey = Ostrum::String::fromUTF8("TunerFrequency");
const Ostrum::String sensitivityKey = Ostrum::String::fromUTF8("TunerSensitivity");

// Metadata may hold a whole number or a fraction; a value of another type, such as a bool or text,
// gives the fallback.
double numberOf(const Ostrum::Variant& v, double fallback)
{
    return v.isDouble() ? v.getDouble() : (v.isInt() ? static_cast<double>(v.getInt()) : fallback);
}

/** The mute icon with its black recoloured. */
std::unique_ptr<juce::Drawable> icon(const char* entry, juce::Colour colour)
{
    auto drawable = RigvaleResourceLoader::getDrawable(entry);
    // A drawable that could not be loaded stays null and is passed on as such.
    if (drawable != nullptr)
        drawable->replaceColour(juce::Colours::black, colour);
    return drawable;
}

/** The whole text as one number, or nothing (empty, malformed or followed by anything else). */
std::optional<double> parseWholeNumber(const juce::String& text)
{
    const juce::String t = text.trim();
    // The character set keeps out words such as "inf", and the digit test refuses text made of
    // signs or an exponent letter alone, such as "+" or "e-".
    if (t.isEmpty() || !t.containsOnly("0123456789.+-eE") || t.indexOfAnyOf("0123456789") < 0)
        return std::nullopt;
    juce::String::CharPointerType p = t.getCharPointer();
    const double value = juce::CharacterFunctions::readDoubleValue(p);
    // The reader has moved p past what it understood, so leftover characters mean the text was not
    // one number: "440-5" stops at the minus sign and is refused.
    if (!p.isEmpty())
        return std::nullopt;
    return value;
}
} // namespace

TunerComponent::TunerComponent(Ostrum::juce_ext::AudioApplication& processor, Ostrum::GuitarTuner& tunerUnit)
    : AudioApplicationEditor(processor, "TunerView")
    , tuner(tunerUnit)
    , meter(juce::Colour(0x80c78bd5), juce::Colour(0x80adff2f), white, clear, clear)
    , noteLabel(juce::String(), juce::String())
    , muteButton("buttonMute", juce::DrawableButton::ImageFitted)
{
    sensitivityKnob = std::make_unique<FilmStripKnob>(RigvaleResourceLoader::getImage("KnobTuner.png"), knobFrames, false, juce::String());

    meter.setSize(562, 34);
    noteLabel.setSize(86, 86);
    noteLabel.setJustificationType(juce::Justification::centred);
    noteLabel.setTypefaceAndHeightRatio(getDisplayTypeface(), 0.8f);
    noteLabel.setColour(juce::Label::textColourId, white);
    noteLabel.setColour(juce::Label::backgroundColourId, clear);
    noteLabel.setColour(juce::Label::outlineColourId, clear);

    frequencyBox.setSize(84, 56);
    frequencyBox.setJustification(juce::Justification::centred);
    // With three digits at most, typing gives 0 to 999 or an empty box; commitFrequencyText()
    // deals with the empty box and with values outside the range.
    frequencyBox.setInputRestrictions(3, "1234567890");
    frequencyBox.setIndents(0, 0);
    frequencyBox.setColour(juce::TextEditor::textColourId, white);
    frequencyBox.setColour(juce::TextEditor::outlineColourId, clear);
    frequencyBox.setColour(juce::TextEditor::focusedOutlineColourId, clear);
    frequencyBox.setColour(juce::TextEditor::backgroundColourId, clear);
    frequencyBox.setColour(juce::TextEditor::highlightColourId, juce::Colour(0xff2f2f2f).withAlpha(0.1f));
    frequencyBox.setColour(juce::CaretComponent::caretColourId, accent.withAlpha(static_cast<juce::uint8>(0x80)));

    muteButton.setSize(27, 27);
    muteButton.setEdgeIndent(0);
    muteButton.setClickingTogglesState(true);
    const auto off = icon("IconTunerMuteOff.svg", white);
    const auto on = icon("IconTunerMuteOn.svg", accent);
    // The button keeps its own copies of the images, so the two local drawables may go at the end
    // of the constructor. The last argument is the image of the toggled-on state.
    muteButton.setImages(off.get(), nullptr, nullptr, nullptr, on.get());
    muteButton.setColour(juce::DrawableButton::backgroundOnColourId, clear);

    for (juce::Component* child :
         std::initializer_list<juce::Component*>{ &meter, &noteLabel, &frequencyBox, &muteButton, sensitivityKnob.get() })
        addAndMakeVisible(child);

    sensitivityKnob->onValueChange = [this] {
        application.setSessionMetadata(sensitivityKey, Ostrum::Variant::fromDouble(sensitivityKnob->getValue()));
    };
    muteButton.onClick = [this] { application.setSessionMetadata(muteKey, Ostrum::Variant::fromBool(muteButton.getToggleState())); };
    frequencyBox.onReturnKey = [this] { commitFrequencyText(); };
    // Escape drops the typed text and shows the unit's calibration again before the focus goes.
    frequencyBox.onEscapeKey = [this] {
        restoreFrequencyText(juce::sendNotification);
        frequencyBox.giveAwayKeyboardFocus();
    };
    // Losing the focus clears the selection but stores nothing: text typed without Return is
    // replaced by the stored frequency on the next refresh.
    frequencyBox.onFocusLost = [this] { frequencyBox.setHighlightedRegion({ 0, 0 }); };

    // Opaque tells JUCE not to draw what lies behind the page, so paint() has to cover the whole
    // area.
    setOpaque(true);
    setDesignSize(980, 637);
    restoreFrequencyText(juce::dontSendNotification);
}

TunerComponent::~TunerComponent() = default;

// The cast cuts the fraction off rather than rounding: 440.7 shows as 440.
int TunerComponent::calibrationInUse() const { return static_cast<int>(tuner.getDisplayedCalibration()); }

void TunerComponent::restoreFrequencyText(juce::NotificationType notification)
{
    frequencyBox.setText(juce::String(calibrationInUse()), notification == juce::sendNotification);
}

void TunerComponent::commitFrequencyText()
{
    if (const auto number = parseWholeNumber(frequencyBox.getText()))
    {
        // The limits come from the unit's own parameter, so a change of its range applies here as
        // well. Were the maximum 480, a typed 999 would be stored and shown as 480.
        const Ostrum::ParameterRange& range = tuner.getParameterInfo(Ostrum::GuitarTuner::calibrationFrequencyParameter);
        const double stored = juce::jlimit(static_cast<double>(range.min), static_cast<double>(range.max), *number);
        application.setSessionMetadata(frequencyKey, Ostrum::Variant::fromDouble(stored));
        frequencyBox.giveAwayKeyboardFocus();
        // The unit takes the new calibration on its next block; until then the stored value is
        // the one in use.
        frequencyBox.setText(juce::String(static_cast<int>(stored)), false);
        return;
    }
    // Text that is no number stores nothing and leaves the focus in the box, so the user can type
    // again.
    restoreFrequencyText(juce::dontSendNotification);
}

void TunerComponent::paint(juce::Graphics& g)
{
    RigPage::drawBackground(g, RigvaleResourceLoader::getImage("TunerView.png"), getLocalBounds(), compactLayout);
}

void TunerComponent::refreshView()
{
    const int nameIndex = detectedNoteNameIndex(tuner);
    // Each refresh moves the needle by one smoothing step, so its speed follows the refresh rate;
    // a second call within a tick would make it run faster.
    meter.setTargetPosition(static_cast<float>(advanceTunerNeedle(tuner)));
    noteLabel.setText(tunerNoteName(nameIndex), juce::dontSendNotification);
    muteButton.setToggleState(application.getSessionMetadata(muteKey).getBool(), juce::dontSendNotification);
    // Rewriting the text during typing would wipe out the user's digits, so a focused box is
    // skipped.
    if (!frequencyBox.hasKeyboardFocus(true))
    {
        // Without a stored number the box falls back to the unit's calibration. The "%g" format
        // drops needless decimals: 442.0 appears as "442".
        const double frequency = numberOf(application.getSessionMetadata(frequencyKey), calibrationInUse());
        frequencyBox.setText(juce::String::formatted("%g", frequency), false);
    }
    sensitivityKnob->setValue(numberOf(application.getSessionMetadata(sensitivityKey), 0.5), juce::dontSendNotification);
}

void TunerComponent::layoutComponents()
{
    if (resizeHelper == nullptr)
        return;
    const float w = 980.0f, h = 637.0f;
    // The mute button and the frequency box share this row. At full size it is 637 * 0.56 =
    // 356.72, cut to 356; in the compact layout 637 * 0.31 = 197.47, cut to 197.
    const int rowY = static_cast<int>(h * (compactLayout ? 0.31f : 0.56f));
    RigPage::placeCentred(*resizeHelper, meter, { static_cast<int>(w * 0.5f), static_cast<int>(h * (compactLayout ? 0.1755f : 0.426f)) });
    RigPage::placeCentred(*resizeHelper, *sensitivityKnob,
                          { static_cast<int>(w * 0.877f), static_cast<int>(h * (compactLayout ? 0.25f : 0.5f)) }, 0.3f);
    RigPage::placeCentred(*resizeHelper, noteLabel, { static_cast<int>(w * 0.5f), static_cast<int>(h * (compactLayout ? 0.31f : 0.558f)) });
    RigPage::placeCentred(*resizeHelper, muteButton, { static_cast<int>(w * 0.235f), rowY });
    // The box has to be placed before the font is worked out, because the digit height and the
    // room for it are read from the box's new size.
    RigPage::placeCentred(*resizeHelper, frequencyBox, { static_cast<int>(w * 0.749f), rowY });
    // The display face at 0.65 of the box's height, smaller where three digits would not fit its
    // width (the editor would scroll the first digit out of sight).
    juce::Font digits = juce::Font(getDisplayTypeface()).withHeight(0.65f * static_cast<float>(frequencyBox.getHeight()));
    const float room = static_cast<float>(frequencyBox.getWidth() - frequencyBox.getBorder().getLeftAndRight()) - caretRoom;
    const float needed = digits.getStringWidthFloat("888");
    // Width grows in step with height, so scaling by room / needed makes the digits just fit: 100
    // needed in a room of 80 gives 0.8 of the height. The second test avoids dividing by zero when
    // the face reports no width.
    if (needed > room && needed > 0.0f)
        digits = digits.withHeight(digits.getHeight() * room / needed);
    frequencyBox.applyFontToAllText(digits);
}
