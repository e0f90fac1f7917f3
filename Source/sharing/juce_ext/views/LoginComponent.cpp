/*
 * Takes a sign-in from the field check to its result. attemptSignIn validates the fields and
 * queues a SignInJob; the job pauses, calls the account and posts the outcome to attemptFinished
 * on the message thread, which shows an error or broadcasts an action message. Between attempts,
 * refreshFromAccount puts fields, controls and link colour back whenever the screen's visibility
 * or parent changes. The job reaches the screen through a SafePointer alone, while the destructor
 * waits for the pool before the members go.
 */
#include "Source/sharing/juce_ext/views/LoginComponent.h"

#include <cmath>

#include "Source/sharing/EmailAddressCheck.h"
#include "Source/sharing/SecretText.h"
#include "Source/sharing/SharingSettings.h"
#include "Source/sharing/juce_ext/SharingDialogs.h"
#include "Source/ui/shell/juce_ext/EmbeddedDialogs.h"
#include "Source/ui/shell/juce_ext/PopupAlertsLookAndFeel.h"

namespace Rigvale::Sharing
{

namespace
{

constexpr juce::uint32 invalidOutline = 0xffff0000;
// Bounds how late a pausing job notices that it should stop; the default pause of 1500 ms is 75
// slices.
constexpr int sliceMs = 20;

void setupField(juce::TextEditor& field, const juce::String& tooltip)
{
    field.setMultiLine(false);
    field.setReturnKeyStartsNewLine(false);
    field.setReadOnly(false);
    field.setScrollbarsShown(true);
    field.setCaretVisible(true);
    field.setPopupMenuEnabled(true);
    field.setTooltip(tooltip);
}

void setupLabel(juce::Label& label, float height, const juce::String& style, juce::Justification justification)
{
    label.setFont(juce::Font(juce::Font::getDefaultSansSerifFontName(), style, height));
    label.setJustificationType(justification);
    label.setEditable(false, false, false);
}

} // namespace

/** One attempt on a pool thread: the pause (cut short when the pool is told to stop), the
    request, then the outcome posted back to the screen if it still exists. It holds the texts and
    the account (process-wide), never the screen. */
class LoginComponent::SignInJob final : public juce::ThreadPoolJob
{
public:
    SignInJob(juce::Component::SafePointer<LoginComponent> screenToTell, AccountSession& accountToUse, std::string emailText,
              std::string passwordText, std::chrono::milliseconds pause)
        : juce::ThreadPoolJob("SignIn")
        , screen(screenToTell)
        , account(accountToUse)
        , email(std::move(emailText))
        , password(std::move(passwordText))
        , delay(pause)
    {
    }

    // Covers a job that the pool deletes while it is still queued, when runJob never got to wipe
    // the password.
    ~SignInJob() override { wipeSecret(password); }

    JobStatus runJob() override
    {
        // The stop request is tested before each slice, and the last slice is whatever remains: a
        // pause of 50 ms sleeps 20, 20 and 10. A pause of zero or less skips the loop and goes
        // straight to the request.
        for (auto left = delay.count(); left > 0; left -= sliceMs)
        {
            if (shouldExit())
            {
                wipeSecret(password);
                return jobHasFinished; // the screen is going away: no request
            }
            juce::Thread::sleep(static_cast<int>(std::min<int64_t>(left, sliceMs)));
        }
        SignInOutcome outcome = account.signIn(email, password);
        // Wiped before the outcome is posted, so this copy does not stay in memory while the
        // message waits in the queue; the posted function carries the outcome alone.
        wipeSecret(password);
        // The pointer is tested inside the posted function, not here. The screen is deleted on the
        // message thread, so there it cannot vanish between the test and the call, as it could on
        // this thread.
        juce::MessageManager::callAsync([target = screen, result = std::move(outcome)] {
            if (target != nullptr)
                target->attemptFinished(result);
        });
        return jobHasFinished;
    }

private:
    juce::Component::SafePointer<LoginComponent> screen;
    AccountSession& account;
    std::string email, password;
    std::chrono::milliseconds delay;
};

LoginComponent::LoginComponent(AccountSession& accountToUse, std::chrono::milliseconds attemptDelay)
    : account(&accountToUse), delay(attemptDelay)
{
    setName("LoginComponent");

    setupField(textEditorEmail, "Enter your E-Mail address");
    setupField(textEditorPassword, "Enter your password");
    // Has to come after setupField, which switches the menu on for both fields.
    textEditorPassword.setPopupMenuEnabled(false);
    textEditorEmail.onReturnKey = [this] { attemptSignIn(); };
    textEditorPassword.onReturnKey = [this] { attemptSignIn(); };

    setupLabel(labelTitle, 28.0f, "Bold", juce::Justification::centred);
    setupLabel(labelInstructions, 15.0f, "Regular", juce::Justification::centred);
    setupLabel(labelEmailAddress, 15.0f, "Regular", juce::Justification::centredLeft);
    setupLabel(labelPassword, 15.0f, "Regular", juce::Justification::centredLeft);

    buttonLogin.setButtonText("Log In");
    forgotPasswordLink.setName("Forgot your password?");
    createAccountLink.setName("Create account");
    // Both links are made with an empty URL, so a click on them opens nothing by itself;
    // buttonClicked picks the address and hands it to openAddress.
    for (juce::Button* button : std::initializer_list<juce::Button*>{ &buttonLogin, &forgotPasswordLink, &createAccountLink })
        button->addListener(this);

    // The children in their order, at their fixed places.
    const std::pair<juce::Component*, juce::Rectangle<int>> layout[] = {
        { &textEditorEmail, { 136, 120, 208, 32 } },
        { &labelEmailAddress, { 136, 96, 150, 24 } },
        { &labelTitle, { 8, 8, 464, 40 } },
        { &labelPassword, { 136, 152, 150, 24 } },
        { &textEditorPassword, { 136, 176, 208, 32 } },
        { &buttonLogin, { 176, 232, 128, 32 } },
        { &forgotPasswordLink, { 136, 280, 206, 20 } },
        { &createAccountLink, { 136, 304, 206, 20 } },
        { &labelInstructions, { 8, 56, 464, 32 } },
    };
    for (const auto& [child, bounds] : layout)
    {
        addAndMakeVisible(*child);
        child->setBounds(bounds);
    }

    // Added after the other children and hidden, so that it lies over the login button once an
    // attempt makes it visible.
    addChildComponent(spinner);
    spinner.setPercentageDisplay(false);
    setControlsEnabled(true);
    lookAndFeelChanged();
    // Comes after the layout loop because it triggers resized, which places the spinner by the
    // login button's bounds.
    setSize(480, 360);
}

LoginComponent::~LoginComponent()
{
    // The pool's own destruction would end a job that outlasts a few seconds by force: wait for
    // it instead (the pause stops at once; a request ends within its time limit).
    pool.removeAllJobs(true, -1);
}

void LoginComponent::visibilityChanged() { refreshFromAccount(); }

void LoginComponent::parentHierarchyChanged() { refreshFromAccount(); }

// Text that was typed but not sent is lost here: the e-mail field goes back to the remembered
// address. The controls are enabled too, which is how the screen becomes usable again after a
// successful attempt.
void LoginComponent::refreshFromAccount()
{
    takeLinkColour();
    setControlsEnabled(true);
    textEditorEmail.setText(juce::String::fromUTF8(account->rememberedEmail().c_str()), juce::dontSendNotification);
    textEditorPassword.setText({}, juce::dontSendNotification);
}

void LoginComponent::setControlsEnabled(bool enabled)
{
    for (juce::Component* control : std::initializer_list<juce::Component*>{ &textEditorEmail, &textEditorPassword, &buttonLogin,
                                                                             &forgotPasswordLink, &createAccountLink })
        control->setEnabled(enabled);
}

void LoginComponent::lookAndFeelChanged()
{
    // The look chooses the typeface for a 16 point font; the height is then set again, as a font
    // made from a typeface alone does not carry it.
    const juce::Font font = juce::Font(getLookAndFeel().getTypefaceForFont(juce::Font(16.0f))).withHeight(16.0f);
    for (auto* field : { &textEditorEmail, &textEditorPassword })
    {
        // setFont counts for text entered from now on, applyFontToAllText for what the field
        // already holds, so both are needed.
        field->setFont(font);
        field->applyFontToAllText(font);
        field->setIndents(4, 7);
    }
    for (auto* link : { &forgotPasswordLink, &createAccountLink })
        link->setFont(font, false, juce::Justification::centred);
    takeLinkColour();
}

juce::Colour LoginComponent::readableLinkColour(juce::Colour accent, juce::Colour surface)
{
    // The light theme's accent is a dark purple, while the screen sits on the dialogs' surface,
    // which is dark in both themes: the links would be dark on dark. An accent too close to the
    // surface in brightness is moved away from it, keeping its hue.
    // Mixed towards white on a dark surface (black on a light one), which keeps the hue.
    const juce::Colour away = surface.getPerceivedBrightness() < 0.5f ? juce::Colours::white : juce::Colours::black;
    const auto contrast = [&surface](juce::Colour c) { return std::abs(c.getPerceivedBrightness() - surface.getPerceivedBrightness()); };
    juce::Colour link = accent;
    // Each step mixes from the accent itself, so step n is 5n percent of the way. A grey accent of
    // brightness 0.2 on a surface of 0.1 has to reach 0.5: step 7 gives 0.48, step 8 gives 0.52
    // and ends the loop. The full range always suffices, as white is more than 0.5 away from a
    // dark surface and black at least 0.5 from a light one.
    for (int step = 1; step <= 20 && contrast(link) < minimumLinkContrast; ++step)
        link = accent.interpolatedWith(away, 0.05f * static_cast<float>(step));
    return link;
}

void LoginComponent::takeLinkColour()
{
    // From the look the screen is drawn with now: taken only when the screen was made, it kept
    // the theme of that moment.
    const juce::LookAndFeel& look = getLookAndFeel();
    const juce::Colour linkColour =
        readableLinkColour(look.findColour(juce::ProgressBar::foregroundColourId), look.findColour(juce::AlertWindow::backgroundColourId));
    for (auto* link : { &forgotPasswordLink, &createAccountLink })
        link->setColour(juce::HyperlinkButton::textColourId, linkColour);
}

void LoginComponent::resized()
{
    spinner.setSize(16, 16);
    // Centres the spinner 16 pixels inside the button's right edge: the button spans x 176 to 304,
    // so the centre is 240 + 64 - 16 = 288, at the button's middle height of 248.
    spinner.setCentrePosition(buttonLogin.getBounds().getCentreX() + buttonLogin.getWidth() / 2 - 16, buttonLogin.getBounds().getCentreY());
}

void LoginComponent::buttonClicked(juce::Button* button)
{
    // The links also test openAddress, since calling an empty std::function would throw; with an
    // empty one they do nothing.
    if (button == &buttonLogin)
        attemptSignIn();
    else if (button == &forgotPasswordLink && openAddress)
        openAddress(juce::URL(SharingSettings::accountRecoveryAddress));
    else if (button == &createAccountLink && openAddress)
        openAddress(juce::URL(SharingSettings::accountRegistrationAddress));
}

bool LoginComponent::validateInput()
{
    const auto mark = [this](juce::TextEditor& field, bool valid) {
        // Both outline colours are set so that the mark shows with and without keyboard focus. A
        // valid field gets the look's colours back, which clears the red of an earlier try.
        for (int id : { juce::TextEditor::outlineColourId, juce::TextEditor::focusedOutlineColourId })
            field.setColour(id, valid ? getLookAndFeel().findColour(id) : juce::Colour(invalidOutline));
        field.repaint();
    };
    // Both checks run before the results are combined, so a bad e-mail address does not keep an
    // empty password field from being marked.
    const bool emailValid = isSendableEmailAddress(textEditorEmail.getText().toStdString());
    const bool passwordValid = textEditorPassword.getText().isNotEmpty();
    mark(textEditorEmail, emailValid);
    mark(textEditorPassword, passwordValid);
    return emailValid && passwordValid;
}

void LoginComponent::attemptSignIn()
{
    if (!validateInput())
        return;
    // The address is sent in lower case and without outer blanks; the password goes exactly as
    // typed, because case and blanks count in it.
    std::string email = textEditorEmail.getText().toLowerCase().trim().toStdString();
    std::string password = textEditorPassword.getText().toStdString();
    const juce::Component::SafePointer<LoginComponent> self(this);
    // Posted before the job is queued. Messages are handled in order, so even without a pause the
    // outcome cannot arrive first and leave the spinner running after attemptFinished has hidden
    // it.
    juce::MessageManager::callAsync([self] {
        if (self != nullptr)
        {
            self->spinner.setVisible(true);
            self->setControlsEnabled(false);
        }
    });
    // true gives the job to the pool, which deletes it when it is done.
    pool.addJob(new SignInJob(self, *account, std::move(email), std::move(password), delay), true);
}

void LoginComponent::attemptFinished(const SignInOutcome& outcome)
{
    spinner.setVisible(false);
    // An error text takes precedence over signedIn. Without one, signedIn decides between the two
    // messages: false means that the account still has to be verified.
    if (!outcome.error.empty())
    {
        showSignInError(juce::String::fromUTF8(outcome.error.c_str()));
        setControlsEnabled(true);
        return;
    }
    sendActionMessage(outcome.signedIn ? loginSucceeded : loginRequiresVerification);
}

void LoginComponent::showSignInError(const juce::String& text)
{
    // Without a display the text is dropped, and attemptFinished still enables the controls.
    if (hasDisplay())
        showEmbeddedMessageBox(juce::MessageBoxIconType::WarningIcon, "Error", text, "Close", this, nullptr,
                               &PopupAlertsLookAndFeel::getInstance());
}

} // namespace Rigvale::Sharing
