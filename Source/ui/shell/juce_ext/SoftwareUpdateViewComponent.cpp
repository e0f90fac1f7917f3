/*
 * Runs an update check whenever the panel becomes visible and lays out its result. Showing it
 * triggers the check button, whose handler swaps the content for the busy bar and starts the
 * checker. When the checker reports back, an asynchronous update moves to the message thread,
 * where handleAsyncUpdate stores the outcome, brings the content back and lets showResult choose
 * texts and button positions. Visibility also controls the dimmer, which is lent to the enclosing
 * plug-in editor and taken back when the panel is hidden.
 */
#include "Source/ui/shell/juce_ext/SoftwareUpdateViewComponent.h"

#include "Source/ui/platform/juce_ext/DesktopServices.h"

namespace
{
constexpr const char* productName = "Rigvale Sola";
constexpr juce::uint32 progressColour = 0xff43fe65;

// Labels are filled without notification, since their text is only for display and no listener
// needs to hear of it.
void setUp(juce::Label& label, float height, const char* style, juce::Justification justification, const juce::String& text = {})
{
    label.setFont(juce::Font(height).withTypefaceStyle(style));
    label.setJustificationType(justification);
    label.setText(text, juce::dontSendNotification);
}
} // namespace

SoftwareUpdateViewComponent::SoftwareUpdateViewComponent(SoftwareUpdateChecker& c) : checker(c)
{
    openLink = [](const juce::URL& link) { DesktopServices::get().openInBrowser(link); };
    addAndMakeVisible(progressBar);
    progressBar.setTextToDisplay("Checking...");
    progressBar.setPercentageDisplay(false);
    progressBar.setColour(juce::ProgressBar::foregroundColourId, juce::Colour(progressColour));

    closeButton.setButtonText("X");
    closeButton.addShortcut(juce::KeyPress(juce::KeyPress::escapeKey));
    closeButton.setAlwaysOnTop(true);
    // Hiding the panel runs visibilityChanged, which takes the dimmer off the editor, so closing
    // needs no cleanup of its own.
    closeButton.onClick = [this] {
        exitModalState(0);
        setVisible(false);
    };
    addAndMakeVisible(closeButton);

    setUp(titleLabel, 28.0f, "Bold", juce::Justification::centred);
    addChildComponent(titleLabel);
    setUp(messageLabel, 15.0f, "Regular", juce::Justification::centredTop);
    addChildComponent(messageLabel);

    downloadButton.onClick = [this] {
        // The link is asked for at the click, so it reflects what the checker knows then and the
        // operating system the program runs on.
        if (openLink)
            openLink(juce::URL(juce::String(checker.getDownloadUrl(juce::SystemStats::getOperatingSystemType()))));
    };
    addAndMakeVisible(downloadButton);
    checkButton.setButtonText("Check For Update");
    checkButton.onClick = [this] {
        // The busy state is set before the check starts; handleAsyncUpdate reverses it once a
        // result has come.
        setContentVisible(false);
        progressBar.setVisible(true);
        checker.checkForUpdate();
    };
    addAndMakeVisible(checkButton);

    setUp(installedCaptionLabel, 15.0f, "Regular", juce::Justification::centredRight, "Installed version:");
    setUp(latestCaptionLabel, 15.0f, "Regular", juce::Justification::centredRight, "Latest version:");
    setUp(installedVersionLabel, 15.0f, "Regular", juce::Justification::centredLeft, checker.getInstalledVersion());
    setUp(latestVersionLabel, 15.0f, "Regular", juce::Justification::centredLeft);
    for (juce::Label* label : { &installedCaptionLabel, &latestCaptionLabel, &installedVersionLabel, &latestVersionLabel })
        addChildComponent(*label);

    setSize(viewWidth, viewHeight);
    // Last: the checker may tell the view at once, and the view must be whole by then.
    checker.addListener(this);
}

SoftwareUpdateViewComponent::~SoftwareUpdateViewComponent()
{
    // The listener goes before the pending update is cancelled, so that a check ending in between
    // cannot leave a new update queued for a destroyed view.
    checker.removeListener(this);
    cancelPendingUpdate();
}

void SoftwareUpdateViewComponent::paint(juce::Graphics& g)
{
    g.setColour(findColour(juce::ResizableWindow::backgroundColourId));
    g.fillRoundedRectangle(getLocalBounds().toFloat(), 8.0f);
}

void SoftwareUpdateViewComponent::resized()
{
    progressBar.setSize(64, 64);
    progressBar.setCentrePosition(getWidth() / 2, getHeight() / 2);
    closeButton.setBounds(440, 16, 24, 24);
    titleLabel.setBounds(8, 8, 464, 40);
    messageLabel.setBounds(24, 56, 432, 100);
    // The two action buttons get only a size here. Their positions depend on the outcome and are
    // set in showResult.
    downloadButton.setSize(192, 40);
    checkButton.setSize(192, 40);
    // Captions are right-aligned up to the centre line and values left-aligned from it. At the
    // width of 480 the centre is 240, so the captions span 0 to 240 and the values 240 to 480.
    const int c = static_cast<int>(getWidth() * 0.5);
    installedCaptionLabel.setBounds(c - 240, 300, 240, 24);
    installedVersionLabel.setBounds(c, 300, 240, 24);
    latestCaptionLabel.setBounds(c - 240, 320, 240, 24);
    latestVersionLabel.setBounds(c, 320, 240, 24);
}

void SoftwareUpdateViewComponent::visibilityChanged()
{
    // triggerClick posts the click instead of running it at once, so the check starts after this
    // method has returned.
    if (isVisible())
        checkButton.triggerClick();
    if (isVisible() && isShowing())
    {
        juce::AudioProcessorEditor* editor = nullptr;
        // The walk goes on to the top without stopping at the first match, so with nested editors
        // the outermost one is dimmed.
        for (juce::Component* c = getParentComponent(); c != nullptr; c = c->getParentComponent())
            if (auto* e = dynamic_cast<juce::AudioProcessorEditor*>(c))
                editor = e;
        if (editor == nullptr)
            return;
        dimmer.setVisible(true);
        // Index -1 adds the dimmer in front of the existing children. addChildComponent leaves the
        // visible flag alone, which is why it is set beforehand. The size is taken from the editor
        // at this moment and is not updated here if the editor is resized while the panel is open.
        editor->addChildComponent(dimmer, -1);
        dimmer.setSize(editor->getWidth(), editor->getHeight());
        dimmer.setCentrePosition(editor->getLocalBounds().getCentre());
        // The dimmer goes in front of the editor's other children, the view stays in front of it.
        toFront(false);
    }
    else if (juce::Component* parent = dimmer.getParentComponent())
        parent->removeChildComponent(&dimmer);
}

void SoftwareUpdateViewComponent::handleAsyncUpdate()
{
    outcome = checker.getOutcome();
    // This must come before showResult: it reveals all the content, including the download button,
    // which showResult then hides unless the outcome offers a download. In the other order the
    // button would also appear when the product is up to date.
    setContentVisible(true);
    progressBar.setVisible(false);
    showResult();
}

void SoftwareUpdateViewComponent::setContentVisible(bool visible)
{
    for (juce::Component* c :
         std::initializer_list<juce::Component*>{ &titleLabel, &messageLabel, &downloadButton, &checkButton, &installedCaptionLabel,
                                                  &installedVersionLabel, &latestCaptionLabel, &latestVersionLabel })
        c->setVisible(visible);
}

void SoftwareUpdateViewComponent::showResult()
{
    // A result that arrives after the panel was closed is kept in outcome but not laid out; the
    // next showing starts a new check anyway.
    if (!isVisible())
        return;
    downloadButton.setVisible(false);
    const juce::String latest(checker.getLatestVersion());
    latestVersionLabel.setText(outcome == RigvaleUpdates::noResult ? juce::String("-") : latest, juce::dontSendNotification);
    const int c = static_cast<int>(getWidth() * 0.5), m = static_cast<int>(getHeight() * 0.5);
    const juce::String name(productName);
    auto show = [this](const juce::String& title, const juce::String& message) {
        titleLabel.setText(title, juce::dontSendNotification);
        messageLabel.setText(message, juce::dontSendNotification);
    };
    // Positions are button centres, and both buttons are 40 high. For an update, 187 covers 167 to
    // 207 and the check button at 245 covers 225 to 265, a gap of 18. The downgrade pair at 144
    // and 202 keeps the same distance of 58, moved up because its message is shorter.
    auto offer = [this, c](const char* text, int y) {
        downloadButton.setButtonText(text);
        downloadButton.setVisible(true);
        downloadButton.setCentrePosition(c, y);
    };
    switch (outcome)
    {
        case RigvaleUpdates::upToDate:
            show(name + " is Up-To-Date", "You already have the latest version of " + name + " installed.");
            checkButton.setCentrePosition(c, m);
            break;
        case RigvaleUpdates::updateAvailable:
            show("Update Available!",
                 "A new software update for " + name
                     + " is available to download.\n\nWe recommend that you keep this software up-to-date for access to the latest "
                       "features and for improvements to performance and stability.\n\nClick on \"Download\" to update to the latest "
                       "version.");
            offer("Download", 187);
            checkButton.setCentrePosition(c, 245);
            break;
        case RigvaleUpdates::betaVersion:
            show("Beta Version",
                 "You have a beta version of " + name + " installed.\n\nClick on \"Downgrade\" to get the latest release version.");
            offer("Downgrade", 144);
            checkButton.setCentrePosition(c, 202);
            break;
        case RigvaleUpdates::noResult:
            show("Connection Error",
                 "There is an error connecting to the update server.\n\nPlease check your internet connection and try again.");
            checkButton.setCentrePosition(c, m);
            break;
        // Any other outcome leaves the previous texts and check-button position in place, with the
        // download button hidden.
        default: break;
    }
}
