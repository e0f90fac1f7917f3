/*
 * Hosts the sharing browser: search, sort and type controls above an item list, and the way to the
 * user's own profile editor. The query lives in the controls and in userFilter; reload copies it
 * to the list and starts a new search, whether a control, the manager's message or becoming
 * visible asked for it. Editing the profile goes through a session, a job that fetches the user's
 * data, and a timed wait for the picture before the dialog opens. pendingEditor owns the editor
 * during that wait, then ownership passes to the dialog.
 */
#include "Source/sharing/juce_ext/views/PatchmartMainComponent.h"

#include "Source/content/RigvaleResourceLoader.h"
#include "Source/sharing/juce_ext/PatchmartManager.h"
#include "Source/sharing/juce_ext/views/PatchmartLookAndFeels.h"
#include "Source/sharing/juce_ext/views/UserProfileComponent.h"
#include "Source/sharing/juce_ext/views/UserProfileEditor.h"
#include "Source/ui/shell/juce_ext/ActivationComponentsLookAndFeel.h"
#include "Source/ui/shell/juce_ext/EmbeddedDialogs.h"
#include "Source/ui/shell/juce_ext/PopupAlertsLookAndFeel.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"

namespace Rigvale::Sharing
{

namespace
{

struct SortChoice
{
    // The id is both the combo box's item id, which must not be 0, and the sort order that reload
    // hands to the list.
    const char* text;
    int id;
};

constexpr SortChoice sortChoices[] = { { "Most Popular", 5 }, { "Newest", 3 }, { "Oldest", 4 } };
constexpr int mostPopular = 5;
// Entity types take the ids after this one: index 0 has id 2, index 1 has id 3.
constexpr int allTypes = 1;

void setIcon(juce::DrawableButton& button, const char* entryName)
{
    std::unique_ptr<juce::Drawable> normal = RigvaleResourceLoader::getDrawable(entryName);
    // Without this check createCopy would be called on null.
    if (normal == nullptr)
        return; // the button stays without a picture (still clickable)
    std::unique_ptr<juce::Drawable> over = normal->createCopy();
    // Only this exact grey changes on hover, so an icon drawn in other colours looks the same in
    // both states.
    over->replaceColour(juce::Colour(0xffdbdbdb), juce::Colour(0xffbdbdbd));
    // The button keeps its own copies, so both drawables may go at the end of this function.
    button.setImages(normal.get(), over.get());
    button.setEdgeIndent(0);
}

/** A design box scaled by the unit, each value truncated. */
juce::Rectangle<int> designBox(float x, float y, float width, float height, float unit)
{
    // Position and size are truncated separately, so edges can shift by a pixel: x 87 and width
    // 253 at unit 0.5 give 43 and 126, ending at 169 instead of 170.
    return { static_cast<int>(x * unit), static_cast<int>(y * unit), static_cast<int>(width * unit), static_cast<int>(height * unit) };
}

/** A design box placed by its centre. */
juce::Rectangle<int> centredBox(float cx, float cy, float side, float unit)
{
    return designBox(cx - side / 2.0f, cy - side / 2.0f, side, side, unit);
}

} // namespace

// The manager is kept by pointer and used again in the destructor, so it must outlive this
// component. The list is built from the manager member, which therefore has to be declared before
// it.
PatchmartMainComponent::PatchmartMainComponent(PatchmartManager& managerToUse, std::function<void()> exitCallback)
    : onExit(std::move(exitCallback))
    , manager(&managerToUse)
    , titleLabel({}, "Swapdeck")
    , exitButton(std::make_unique<CloseButtonX>("Exit Swapdeck"))
    , searchEditor("Search")
    , filterBox("Filter")
    , sortBox("Sort")
    , itemList(this, manager)
    , homeButton("Home", juce::DrawableButton::ImageFitted)
    , userButton("User", juce::DrawableButton::ImageFitted)
{
    setLookAndFeel(&ActivationComponentsLookAndFeel::getInstance());
    titleLabel.setJustificationType(juce::Justification::centred);
    titleLabel.setColour(juce::Label::textColourId, juce::Colour(0xffe3e3e3));

    exitButton->setColour(juce::TextButton::buttonColourId, juce::Colour(0xffe3e3e3));
    exitButton->setColour(juce::TextButton::textColourOffId, juce::Colour(0xff030303));
    // onExit runs first and must leave this component alive, since setVisible follows it.
    exitButton->onClick = [this] {
        if (onExit)
            onExit();
        setVisible(false);
    };

    sortBox.setLookAndFeel(&PatchmartSortLookAndFeel::getInstance());
    for (const auto& choice : sortChoices)
        sortBox.addItem(choice.text, choice.id);
    // Set silently so that construction starts no search; the first one comes when the browser
    // becomes visible.
    sortBox.setSelectedId(mostPopular, juce::dontSendNotification);
    sortBox.onChange = [this] { reload(); };
    sortBox.getProperties().set("DrawSortArrows", true);

    const auto entityTypes = manager->getPluginInterface().getEntityTypes();
    filterBox.setLookAndFeel(&PatchmartSortLookAndFeel::getInstance());
    filterBox.addItem("All", allTypes);
    for (size_t i = 0; i < entityTypes.size(); ++i)
        filterBox.addItem(juce::String::fromUTF8(entityTypes[i].second.c_str()), static_cast<int>(i) + 2);
    filterBox.setSelectedId(allTypes, juce::dontSendNotification);
    filterBox.onChange = [this] { reload(); };
    filterBox.getProperties().set("DrawChoiceArrows", true);

    homeButton.onClick = [this] { goHome(); };
    userButton.onClick = [this] { openProfileEditor(); };
    setIcon(homeButton, "IconLocalLibrary.svg");
    setIcon(userButton, "Artist Pack Icon.svg");

    searchEditor.setLookAndFeel(&PatchmartTextEditorLookAndFeel::getInstance());
    searchEditor.setTextToShowWhenEmpty("Search by name, product type, usernames", juce::Colour(0xff393241));
    searchEditor.setJustification(juce::Justification::centredLeft);
    // Typing alone does not search. Return drops the user filter, so the text is looked up across
    // all users.
    searchEditor.onReturnKey = [this] {
        userFilter.reset();
        reload();
    };

    addAndMakeVisible(titleLabel);
    addAndMakeVisible(*exitButton);
    addAndMakeVisible(searchEditor);
    addAndMakeVisible(sortBox);
    // Without entity types the box stays hidden on "All", and reload then sends no type.
    if (!entityTypes.empty())
        addAndMakeVisible(filterBox);
    addAndMakeVisible(itemList);
    addAndMakeVisible(homeButton);
    addAndMakeVisible(userButton);

    manager->addActionListener(this);
    // Comes last because it calls resized, which places the children created above.
    setSize(designWidth, designHeight);
}

PatchmartMainComponent::~PatchmartMainComponent()
{
    manager->removeActionListener(this);
    stopTimer();
    // The editor was given a pointer to this component, so it goes while this one is still whole.
    pendingEditor.reset();
    // Look-and-feels are not owned by the components using them, so each is detached before
    // destruction.
    sortBox.setLookAndFeel(nullptr);
    filterBox.setLookAndFeel(nullptr);
    searchEditor.setLookAndFeel(nullptr);
    setLookAndFeel(nullptr);
}

// ---- the query ----------------------------------------------------------------------------------

void PatchmartMainComponent::reload()
{
    // Stays empty for "All". The types are fetched afresh, and an id beyond their end also leaves
    // it empty, which searches without a type.
    std::optional<std::string> entityType;
    if (const int filter = filterBox.getSelectedId(); filter > allTypes)
    {
        const auto types = manager->getPluginInterface().getEntityTypes();
        if (static_cast<size_t>(filter - 2) < types.size())
            entityType = types[static_cast<size_t>(filter - 2)].first;
    }
    itemList.sortOrder = sortBox.getSelectedId();
    itemList.searchText = searchEditor.getText().toStdString();
    itemList.userName = userFilter;
    itemList.entityType = entityType;
    // Must follow the assignments above, so that the search starts with the complete new query.
    itemList.newSearch();
}

// The controls are reset without notifications, so their handlers stay quiet and one reload covers
// all the changes.
void PatchmartMainComponent::goHome()
{
    userFilter.reset();
    searchEditor.setText({}, false);
    sortBox.setSelectedId(mostPopular, juce::dontSendNotification);
    filterBox.setSelectedId(allTypes, juce::dontSendNotification);
    reload();
}

// Keeps the chosen sort order and type, unlike goHome, and clears only the search text.
void PatchmartMainComponent::showUserItems(const std::string& userName)
{
    searchEditor.setText({}, false);
    userFilter = userName;
    reload();
}

// A header flagged as the user's own also teaches this component the user's name, so a later
// header with that name counts as own too. The empty check keeps a nameless user from matching
// before the name is known.
std::unique_ptr<juce::Component> PatchmartMainComponent::makeProfileHeader(const PatchmartUserInfo& user, bool ownProfile)
{
    if (ownProfile)
        ownUserName = user.name;
    const bool own = !ownUserName.empty() && user.name == ownUserName;
    return std::make_unique<UserProfileComponent>(user, this, manager, own);
}

void PatchmartMainComponent::actionListenerCallback(const juce::String& message)
{
    // Messages are ignored while hidden; nothing is lost, because visibilityChanged reloads on the
    // next showing.
    if (message == PatchmartManager::listNeedsUpdate && isVisible())
        reload();
}

void PatchmartMainComponent::visibilityChanged()
{
    if (isVisible())
        reload();
}

// ---- the own profile ----------------------------------------------------------------------------

void PatchmartMainComponent::openProfileEditor()
{
    // The session and the job can finish after this component is gone, so each callback tests this
    // pointer before using it.
    const juce::Component::SafePointer<PatchmartMainComponent> self(this);
    manager->runWithSession(
        this,
        [self] {
            if (self == nullptr)
                return;
            // The job works on a captured client and its own result object, and touches the
            // component only in the function it returns.
            self->manager->runJob(*self, *self, "Loading", [self, client = self->manager->shareClient()] {
                auto result = std::make_shared<PatchmartUserInfoResult>();
                const std::string error = client->getUserInfo(*result);
                return std::function<void()>([self, error, result] {
                    if (self != nullptr)
                        self->userInfoArrived(error, result->user);
                });
            });
        },
        true);
}

void PatchmartMainComponent::userInfoArrived(const std::string& error, const PatchmartUserInfo& user)
{
    if (!error.empty())
    {
        manager->getDialogs().showAlert(*getTopLevelComponent(), { "Error", juce::String::fromUTF8(error.c_str()), "Close", true },
                                        nullptr);
        return;
    }
    // Ends the wait for an earlier editor, which the assignment to pendingEditor below destroys.
    stopTimer();
    ownUserName = user.name;
    pendingEditor = std::make_unique<UserProfileEditor>(user, this, manager);
    if (pendingEditor->isImageReady())
    {
        showEditorDialog();
        return;
    }
    // Keeps the function that closes the progress display; timerCallback calls it once the wait is
    // over.
    closeWaitProgress = manager->getDialogs().showProgress(*this, "Loading");
    waitStartedMs = juce::Time::getMillisecondCounter();
    startTimer(10);
}

void PatchmartMainComponent::timerCallback()
{
    // Polls until the picture is ready or pictureWaitMs has passed; after that the dialog opens
    // without it. The unsigned subtraction stays right when the millisecond counter wraps: from
    // 0xfffffff0 to 0x10 gives 32.
    if (pendingEditor != nullptr && !pendingEditor->isImageReady()
        && juce::Time::getMillisecondCounter() - waitStartedMs < static_cast<juce::uint32>(pictureWaitMs))
        return;
    stopTimer();
    if (closeWaitProgress)
        std::exchange(closeWaitProgress, nullptr)();
    showEditorDialog();
}

void PatchmartMainComponent::showEditorDialog()
{
    // Ownership leaves pendingEditor here, so without a display the editor is simply destroyed on
    // return.
    std::shared_ptr<UserProfileEditor> editor(pendingEditor.release());
    if (editor == nullptr || !hasDisplay())
        return;
    juce::AlertWindow* window = createEmbeddedAlertWindow(juce::MessageBoxIconType::NoIcon, "Edit Profile", {}, getTopLevelComponent(),
                                                          &PopupAlertsLookAndFeel::getInstance());
    // The window does not own a custom component. The shared pointer captured by the callback
    // below keeps the editor alive until the dialog has finished.
    window->addCustomComponent(editor.get());
    window->addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey));
    window->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    showEmbeddedModal(window, juce::ModalCallbackFunction::create([editor](int result) {
                          // Only OK returns 1; Cancel returns 0 and the edits are dropped with the
                          // editor.
                          if (result == 1)
                              editor->saveChanges();
                      }),
                      false, editor);
}

// ---- look ---------------------------------------------------------------------------------------

void PatchmartMainComponent::paint(juce::Graphics& g)
{
    const auto height = static_cast<float>(getHeight());
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xff040404), 0.0f, 0.0f, juce::Colour(0xff1b1b1b), 0.0f, height, false));
    g.fillAll();
    g.setColour(juce::Colour(0xff1a1a1c));
    // The title band follows the width, as resized does: at half of designWidth it is 33 pixels
    // high.
    g.fillRect(0, 0, getWidth(), getWidth() * 66 / designWidth);
}

void PatchmartMainComponent::resized()
{
    // The unit comes from the width alone and is 1 at designWidth, so the height has no part in
    // the layout.
    const float x = static_cast<float>(getWidth()) / designWidth;
    titleLabel.setFont(juce::Font(RigvaleLookAndFeel::getBoldTypeface()).withHeight(44.0f * 980.0f / 1404.0f * x));
    titleLabel.setBounds(designBox(40, 9, 900, 48, x));
    exitButton->setBounds(centredBox(937.5f, 33, 21, x));
    homeButton.setBounds(centredBox(819, 33, 27, x));
    userButton.setBounds(centredBox(871, 33, 27, x));
    searchEditor.setBounds(designBox(87, 93, 253, 30, x));
    // Setting the font alone would affect only text entered later; this also restyles what is
    // already there.
    searchEditor.applyFontToAllText(juce::Font(RigvaleLookAndFeel::getRegularTypeface()).withHeight(13.504f * x));
    // Moves the text in from the pill's rounded end: a field 30 high gets an indent of 9.
    searchEditor.setIndents(static_cast<int>(0.32f * static_cast<float>(searchEditor.getHeight())), 0);
    filterBox.setBounds(designBox(584, 90, 145, 36, x));
    sortBox.setBounds(designBox(736, 90, 145, 36, x));
    itemList.setBounds(0, static_cast<int>(144.0f * x), getWidth(), static_cast<int>(493.0f * x));
}

} // namespace Rigvale::Sharing
