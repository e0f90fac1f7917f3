#pragma once

#include "Source/sharing/AccountSession.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <functional>

namespace Rigvale::Sharing
{

/** The account sign-in screen (480 x 360): e-mail and password fields, "Log In", links to the
    account pages and a busy spinner. An attempt whose fields pass the check runs the account's
    signIn on one of the screen's pool threads after a short pause and reports back on the message
    thread: an error text in a message box (the controls come back), or the action message
    "LoginSucceeded" or "LoginRequiresVerification" to its listeners (the controls stay disabled
    until the screen is shown, hidden or moved again). An outcome for a screen that is gone is
    dropped; destroying the screen waits for a running attempt.

    The password is taken from its field only for the attempt and the attempt's copy is wiped
    when signIn returns; the field itself is emptied whenever the screen is shown or hidden. */
class LoginComponent : public juce::Component, public juce::ActionBroadcaster, public juce::Button::Listener
{
public:
    static constexpr const char* loginSucceeded = "LoginSucceeded";
    static constexpr const char* loginRequiresVerification = "LoginRequiresVerification";

    explicit LoginComponent(AccountSession& account, std::chrono::milliseconds attemptDelay = std::chrono::milliseconds(1500));
    ~LoginComponent() override;

    /** How far apart in perceived brightness the links and the surface under them are at least. */
    static constexpr float minimumLinkContrast = 0.4f;

    /** The links' colour: the look's accent, moved away from the surface when too close to it. */
    static juce::Colour readableLinkColour(juce::Colour accent, juce::Colour surface);

    /** Checks the fields and, when both pass, starts an attempt ("Log In" and Return do this). */
    void attemptSignIn();

    /** Opens an account page; the default browser unless replaced (tests). */
    std::function<void(const juce::URL&)> openAddress = [](const juce::URL& address) { address.launchInDefaultBrowser(); };

    juce::TextEditor& getEmailField() noexcept { return textEditorEmail; }
    juce::TextEditor& getPasswordField() noexcept { return textEditorPassword; }
    juce::TextButton& getLoginButton() noexcept { return buttonLogin; }
    juce::ProgressBar& getSpinner() noexcept { return spinner; }

    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void lookAndFeelChanged() override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

private:
    class SignInJob;

    void refreshFromAccount();
    void takeLinkColour();
    void setControlsEnabled(bool enabled);
    bool validateInput();
    void showSignInError(const juce::String& text);
    void attemptFinished(const SignInOutcome& outcome);

    juce::ThreadPool pool{ 4 };
    double spinnerProgress = 100.0; // outside 0..1: the bar runs its endless busy animation
    juce::ProgressBar spinner{ spinnerProgress };
    AccountSession* const account;
    const std::chrono::milliseconds delay;

    juce::TextEditor textEditorEmail{ "textEditorEmail" };
    juce::Label labelEmailAddress{ "labelEmailAddress", "Email" };
    juce::Label labelTitle{ "labelTitle", "Access your account" };
    juce::Label labelPassword{ "labelPassword", "Password" };
    juce::TextEditor textEditorPassword{ "textEditorPassword", juce::juce_wchar(0x2022) };
    juce::TextButton buttonLogin{ "buttonLogin" };
    juce::HyperlinkButton forgotPasswordLink{ "Forgot your password?", juce::URL() };
    juce::HyperlinkButton createAccountLink{ "Create account", juce::URL() };
    juce::Label labelInstructions{ "labelInstructions", "Please log in with the e-mail address and password of your Korvane account." };
};

} // namespace Rigvale::Sharing
