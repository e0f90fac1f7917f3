#pragma once

#include "Source/sharing/juce_ext/views/UserProfileBase.h"

#include <functional>

namespace Rigvale::Sharing
{

/** The signed-in user's own profile with its two editable parts, the bio and the picture
    (410 x 441). Nothing is sent before saveChanges, and then only the parts the user changed: a
    chosen picture goes as its centred square resampled to a 220 x 220 JPEG. Message thread; the
    upload runs on the manager's worker thread with what it needs copied, so the editor may go
    with its dialog at once. */
class UserProfileEditor : public UserProfileBase
{
public:
    static constexpr int designWidth = 410;
    static constexpr int pictureSide = 220;

    UserProfileEditor(PatchmartUserInfo info, SharingBrowserView* mainView, PatchmartManager* manager);
    ~UserProfileEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    /** Sends what was changed (nothing when nothing was). */
    void saveChanges();

    /** The "Change" click: opens the picture chooser. */
    void chooseImage();
    /** The chooser's answer: a readable picture file becomes the new picture (its centred square);
        anything else changes nothing. */
    void imageChosen(const juce::File& file);

    /** What saveChanges would send (tests). */
    PatchmartProfileUpdate makeUpdate();

    juce::TextEditor& getBioEditor() noexcept { return bioEditor; }
    juce::Button& getChangeButton() noexcept { return changeButton; }
    bool isImageChanged() const noexcept { return imageChanged; }
    bool isBioChanged() const noexcept { return bioChanged; }

private:
    juce::Label descriptionLabel;
    juce::TextButton changeButton;
    juce::TextEditor bioEditor;
    std::unique_ptr<juce::FileChooser> imageChooser;
    bool imageChanged = false;
    bool bioChanged = false;
};

/** The centred square of the picture, with integer halves (a 400 x 300 picture gives its square
    of 300 from x 50). */
juce::Image centredSquare(const juce::Image& picture);

/** The picture as a JPEG of quality 0.85 at side x side (resampled only when it has another size). */
std::vector<uint8_t> encodeProfilePicture(const juce::Image& picture, int side);

} // namespace Rigvale::Sharing
