/*
 * Collects edits to a profile and uploads them on request. Typing in the bio and choosing a
 * picture each set a flag; makeUpdate turns the flagged parts into an update, and saveChanges
 * passes that to the manager's session and job calls. A chosen file is cropped and handed to the
 * base, from which makeUpdate reads it back to encode it. The flags are set but not cleared here,
 * so they speak for the editor's whole life.
 */
#include "Source/sharing/juce_ext/views/UserProfileEditor.h"

#include "Source/sharing/juce_ext/PatchmartManager.h"
#include "Source/ui/shell/juce_ext/ActivationComponentsLookAndFeel.h"
#include "Source/ui/shell/juce_ext/CachedResampledImage.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"

namespace Rigvale::Sharing
{

juce::Image centredSquare(const juce::Image& picture)
{
    // An odd surplus leaves its extra pixel on the right or at the bottom: a 401 x 300 picture
    // loses 50 columns on the left and 51 on the right. The result refers to the same pixels and
    // is not a copy.
    const int side = std::min(picture.getWidth(), picture.getHeight());
    return picture.getClippedImage({ (picture.getWidth() - side) / 2, (picture.getHeight() - side) / 2, side, side });
}

std::vector<uint8_t> encodeProfilePicture(const juce::Image& picture, int side)
{
    CachedResampledImage resampler(picture);
    const juce::Image sized = resampler.getResampledImage(picture.getBounds(), side, side);
    juce::MemoryOutputStream stream;
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality(0.85f);
    // Either failure gives an empty vector, never a partly written JPEG.
    if (!sized.isValid() || !jpeg.writeImageToStream(sized, stream))
        return {};
    const auto* data = static_cast<const uint8_t*>(stream.getData());
    return { data, data + stream.getDataSize() };
}

UserProfileEditor::UserProfileEditor(PatchmartUserInfo info, SharingBrowserView* mainView, PatchmartManager* manager)
    : UserProfileBase(std::move(info), mainView, manager), descriptionLabel("Description", "Description"), changeButton("Change")
{
    descriptionLabel.setJustificationType(juce::Justification::centredLeft);
    changeButton.setTooltip("Change");
    changeButton.onClick = [this] { chooseImage(); };
    bioEditor.setName("User Bio");
    bioEditor.setMultiLine(true, true);
    bioEditor.setReturnKeyStartsNewLine(true);
    // The false suppresses the change message, so filling in the stored bio does not count as an
    // edit; bioChanged is left to later changes.
    bioEditor.setText(juce::String::fromUTF8(userInfo.bio.c_str()), false);
    bioEditor.setLookAndFeel(&ActivationComponentsLookAndFeel::getInstance());
    bioEditor.onTextChange = [this] { bioChanged = true; };
    nameLabel.setJustificationType(juce::Justification::centred);

    addAndMakeVisible(bioEditor);
    addAndMakeVisible(nameLabel);
    addAndMakeVisible(followersButton);
    addAndMakeVisible(followingButton);
    addAndMakeVisible(changeButton);
    addAndMakeVisible(descriptionLabel);
    if (badge != nullptr)
        addAndMakeVisible(*badge);
    setSize(410, 441);
}

// The look-and-feel is a shared object that the text editor does not own, so the link is dropped
// before the bioEditor member is destroyed.
UserProfileEditor::~UserProfileEditor() { bioEditor.setLookAndFeel(nullptr); }

void UserProfileEditor::paint(juce::Graphics& g)
{
    const float u = static_cast<float>(getWidth()) / designWidth;
    drawProfileImage(g, juce::Rectangle<float>(150.0f, 5.0f, 110.0f, 110.0f) * u);
}

void UserProfileEditor::resized()
{
    const float u = static_cast<float>(getWidth()) / designWidth;
    const juce::Font nameFont = juce::Font(RigvaleLookAndFeel::getBoldTypeface()).withHeight(21.0f * u);
    const juce::Font textFont = juce::Font(RigvaleLookAndFeel::getRegularTypeface()).withHeight(16.0f * u);
    changeButton.setBounds(scaled(165, 125, 80, 32, u));
    nameLabel.setFont(nameFont);
    // Without a badge the 200 wide label sits in the middle of the 410 units (105 + 100 = 205).
    // With one it moves 11 to the left, which gives the badge room after the name.
    nameLabel.setBounds(scaled(badge != nullptr ? 94.0f : 105.0f, 181, 200, 23, u));
    const float labelCentre = (badge != nullptr ? 94.0f : 105.0f) * u + 100.0f * u;
    // The name is centred in its label, so its text ends half its width after labelCentre; 6 units
    // of gap follow. At full size a name 80 wide puts the badge at 194 + 40 + 6 = 240.
    placeBadge({ labelCentre + std::ceil(nameWidth(nameFont) / 2.0f) + 6.0f * u, 185.0f * u, 27.0f * u, 16.0f * u });
    descriptionLabel.setFont(textFont);
    descriptionLabel.setBounds(scaled(5, 216, 130, 23, u));
    bioEditor.applyFontToAllText(textFont);
    bioEditor.setBounds(scaled(5, 244, 400, 150, u));
    followersButton.setBounds(scaled(5, 404, 130, 27, u));
    followingButton.setBounds(scaled(140, 404, 130, 27, u));
}

// ---- the picture --------------------------------------------------------------------------------

void UserProfileEditor::chooseImage()
{
    // Kept in a member because launchAsync returns at once and the chooser has to live until its
    // callback has run.
    imageChooser = std::make_unique<juce::FileChooser>(
        "Choose Profile Image", juce::File::getSpecialLocation(juce::File::userPicturesDirectory), "*.png;*.jpg;*.jpeg", true);
    const juce::Component::SafePointer<UserProfileEditor> self(this);
    imageChooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [self](const juce::FileChooser& chooser) {
                                  if (self != nullptr)
                                      self->imageChosen(chooser.getResult());
                              });
}

void UserProfileEditor::imageChosen(const juce::File& file)
{
    // A cancelled dialog gives an empty file, which ends here with the picture and its flag
    // unchanged.
    if (!file.existsAsFile())
        return;
    const juce::Image picture = juce::ImageFileFormat::loadFrom(file);
    if (!picture.isValid())
        return;
    replacePicture(centredSquare(picture));
    imageChanged = true;
}

// ---- saving -------------------------------------------------------------------------------------

PatchmartProfileUpdate UserProfileEditor::makeUpdate()
{
    PatchmartProfileUpdate update;
    if (bioChanged)
        update.bio = bioEditor.getText().toStdString();
    if (imageChanged)
        if (const juce::Image picture = currentPicture(); picture.isValid())
            update.profilePicture = encodeProfilePicture(picture, pictureSide);
    return update;
}

void UserProfileEditor::saveChanges()
{
    if (!bioChanged && !imageChanged)
        return;
    // The update is built before any asynchronous step, while the editor's fields can still be
    // read. The lambdas capture the manager, the update and a weak pointer to the top-level
    // component, but not this, because they may run after the editor is destroyed.
    const PatchmartProfileUpdate update = makeUpdate();
    juce::Component* top = getTopLevelComponent();
    const juce::Component::SafePointer<juce::Component> topLevel(top);
    PatchmartManager* const owner = manager;
    owner->runWithSession(
        top,
        [owner, topLevel, update] {
            if (topLevel == nullptr)
                return;
            // The client is obtained here, when the session callback runs, and the job keeps it
            // for the upload. The job shows nothing itself: it returns a function that raises the
            // alert, and does so only for a non-empty error and a window that still exists.
            owner->runJob(*topLevel, *topLevel, "Uploading", [owner, topLevel, update, client = owner->shareClient()] {
                const std::string error = client->updateUserInfo(update, nullptr);
                return std::function<void()>([owner, topLevel, error] {
                    if (!error.empty() && topLevel != nullptr)
                        owner->getDialogs().showAlert(*topLevel, { "Error", juce::String::fromUTF8(error.c_str()), "Close", true },
                                                      nullptr);
                });
            });
        },
        true);
}

} // namespace Rigvale::Sharing
