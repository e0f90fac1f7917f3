#pragma once

// The sharing page as the editor holds it: the overlay over the main area (980 x 637 design
// units) that the editor shows and hides. It holds the sharing browser view and, while the
// account is not signed in, the account sign-in screen in its place, without which the sharing
// actions could only tell the user to sign in somewhere. Each showing shows the one that fits
// the account then; a sign-in that succeeds shows the browser, which then runs its query. The
// browser's exit button hides the whole page.

#include "Source/sharing/juce_ext/views/LoginComponent.h"
#include "Source/sharing/juce_ext/views/PatchmartMainComponent.h"

#include "framework/application/juce_ext/AudioApplicationEditor.h"

#include <memory>

namespace Rigvale::Sharing
{

class SharingEditorPage : public Ostrum::juce_ext::AudioApplicationEditor, private juce::ActionListener
{
public:
    static constexpr int signInWidth = 480, signInHeight = 360;

    SharingEditorPage(Ostrum::juce_ext::AudioApplication& processor, PatchmartManager& manager);
    ~SharingEditorPage() override;

    PatchmartMainComponent& getBrowser() noexcept { return *browser; }
    /** Null when the process has no account layer. */
    LoginComponent* getSignInScreen() noexcept { return signIn.get(); }

    void paint(juce::Graphics& g) override;
    void layoutComponents() override;
    void visibilityChanged() override;

private:
    void actionListenerCallback(const juce::String& message) override;
    void showWhatFits();

    PatchmartManager& manager;
    std::unique_ptr<PatchmartMainComponent> browser;
    std::unique_ptr<LoginComponent> signIn;
};

} // namespace Rigvale::Sharing
