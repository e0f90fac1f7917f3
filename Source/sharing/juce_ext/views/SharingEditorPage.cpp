/*
 * Switches one page between the sharing browser and the sign-in screen. Both are added hidden;
 * showing the page or a successful sign-in leads to showWhatFits, which reads the account and
 * makes one of them visible. Hiding the page hides both again.
 */
#include "Source/sharing/juce_ext/views/SharingEditorPage.h"

#include "Source/sharing/juce_ext/PatchmartManager.h"

namespace Rigvale::Sharing
{

SharingEditorPage::SharingEditorPage(Ostrum::juce_ext::AudioApplication& processor, PatchmartManager& sharing)
    : AudioApplicationEditor(processor, "SwapdeckMainComponent"), manager(sharing)
{
    // Exit hides the page rather than the browser, and visibilityChanged then hides the browser
    // with it.
    browser = std::make_unique<PatchmartMainComponent>(manager, [this] { setVisible(false); });
    addChildComponent(*browser);
    // Without an account signIn stays null, which is why each use of it is guarded.
    if (AccountSession* account = manager.getAccountSession())
    {
        signIn = std::make_unique<LoginComponent>(*account);
        signIn->addActionListener(this);
        addChildComponent(*signIn);
    }
    setDesignSize(PatchmartMainComponent::designWidth, PatchmartMainComponent::designHeight);
    setOpaque(true);
}

SharingEditorPage::~SharingEditorPage()
{
    if (signIn != nullptr)
        signIn->removeActionListener(this);
}

void SharingEditorPage::paint(juce::Graphics& g)
{
    // Behind the sign-in screen: the theme's window and a panel as its dialogs have them (the
    // browser paints all of its area itself).
    g.fillAll(findColour(juce::ResizableWindow::backgroundColourId));
    if (signIn != nullptr && signIn->isVisible())
    {
        g.setColour(findColour(juce::AlertWindow::backgroundColourId));
        g.fillRoundedRectangle(signIn->getBounds().toFloat(), 8.0f);
    }
}

void SharingEditorPage::layoutComponents()
{
    browser->setBounds(getLocalBounds());
    if (signIn != nullptr)
        signIn->setBounds(getLocalBounds().withSizeKeepingCentre(signInWidth, signInHeight));
}

void SharingEditorPage::visibilityChanged()
{
    if (isVisible())
        showWhatFits();
    else
    {
        // Hiding a parent leaves a child's own visible flag set. Were it not cleared, the next
        // setVisible(true) would change nothing and the browser would get no visibilityChanged.
        browser->setVisible(false);
        if (signIn != nullptr)
            signIn->setVisible(false);
    }
}

void SharingEditorPage::showWhatFits()
{
    const AccountSession* account = manager.getAccountSession();
    // No account layer counts as signed in, as there is no screen to sign in with.
    const bool signedIn = account == nullptr || account->isSignedIn();
    if (signIn != nullptr)
        signIn->setVisible(!signedIn);
    browser->setVisible(signedIn);
}

void SharingEditorPage::actionListenerCallback(const juce::String& message)
{
    // A sign-in that ends while the page is hidden needs no action, since the next showing reads
    // the account anyway.
    if (message == LoginComponent::loginSucceeded && isVisible())
        showWhatFits();
}

} // namespace Rigvale::Sharing
