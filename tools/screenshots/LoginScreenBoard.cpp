// The account sign-in screen in its three looks side by side: idle with the remembered address,
// waiting for the account service (spinner, controls disabled), and after a refused attempt with
// its error box (the box needs a display: run the tool under tests/ui/run-with-xvfb.sh).

#include "tools/screenshots/Previews.h"

#include "Source/sharing/juce_ext/views/LoginComponent.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"
#include "tests/ui/harness/MessagePump.h"

#include <atomic>
#include <thread>

namespace Screenshots
{
namespace
{

using namespace std::chrono_literals;

/** An account that remembers an address and answers an attempt after release (or at once). */
class PreviewAccount : public Rigvale::Sharing::AccountSession
{
public:
    explicit PreviewAccount(std::string errorText) : error(std::move(errorText)) {}

    Rigvale::Sharing::SignInOutcome signIn(const std::string&, const std::string&) override
    {
        for (int wait = 0; held.load() && wait < 10000; ++wait)
            std::this_thread::sleep_for(1ms);
        return { error, false };
    }
    std::string rememberedEmail() const override { return "alice@example.com"; }
    bool isSignedIn() const override { return false; }
    std::string refreshAccessToken() override { return {}; }
    std::string getAccessToken() const override { return {}; }

    std::atomic<bool> held{ false };

private:
    const std::string error;
};

class LoginScreenBoard : public juce::Component
{
public:
    explicit LoginScreenBoard(bool dark)
    {
        auto& look = RigvaleLookAndFeel::getInstance();
        look.setTheme(dark ? RigvaleLookAndFeel::darkThemeName : RigvaleLookAndFeel::lightThemeName);
        setLookAndFeel(&look);
        setSize(3 * 480 + 4 * gap, 360 + 2 * gap);
        waitingAccount.held.store(true);
        // The screen takes its links' colour from the default look when it is made, which is
        // the product's while a processor lives.
        auto& previousDefault = juce::LookAndFeel::getDefaultLookAndFeel();
        juce::LookAndFeel::setDefaultLookAndFeel(&look);
        PreviewAccount* accounts[] = { &idleAccount, &waitingAccount, &refusingAccount };
        for (int i = 0; i < 3; ++i)
        {
            screens[i] = std::make_unique<Rigvale::Sharing::LoginComponent>(*accounts[i], 0ms);
            addAndMakeVisible(*screens[i]);
            screens[i]->setTopLeftPosition(gap + i * (480 + gap), gap);
        }
        juce::LookAndFeel::setDefaultLookAndFeel(&previousDefault);
        // Waiting: a valid attempt the account holds. Error: a refused attempt.
        screens[1]->getPasswordField().setText("password");
        screens[1]->attemptSignIn();
        screens[2]->getPasswordField().setText("password");
        screens[2]->attemptSignIn();
        UiHarness::pumpUntil([this] {
            return screens[1]->getSpinner().isVisible() && !screens[2]->getSpinner().isVisible()
                   && screens[2]->getLoginButton().isEnabled();
        });
        UiHarness::pumpFor(50ms);
    }

    ~LoginScreenBoard() override
    {
        waitingAccount.held.store(false);
        for (auto& screen : screens)
            screen.reset();
        setLookAndFeel(nullptr);
    }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(findColour(juce::ResizableWindow::backgroundColourId));
        g.setColour(findColour(juce::AlertWindow::backgroundColourId));
        for (const auto& screen : screens)
            g.fillRoundedRectangle(screen->getBounds().toFloat(), 8.0f);
    }

private:
    static constexpr int gap = 20;
    PreviewAccount idleAccount{ {} }, waitingAccount{ {} }, refusingAccount{ "Wrong e-mail address or password." };
    std::unique_ptr<Rigvale::Sharing::LoginComponent> screens[3];
};

} // namespace

std::unique_ptr<juce::Component> loginScreenBoard(bool dark) { return std::make_unique<LoginScreenBoard>(dark); }

} // namespace Screenshots
