/*
 * Shows one search result as a card and carries out its like, download and delete buttons. The
 * requests pass through the manager's runWithSession and then runJob, whose working part returns a
 * function that finishes the action on the card, if a SafePointer still finds it. The card's own
 * itemInfo is the state on show: a finished like or download changes it locally and calls
 * updateImages, without a new search. A download first goes through a folder dialog that comes
 * back after a rejected name, while a finished delete leaves the update to the list.
 */
#include "Source/sharing/juce_ext/views/PatchmartItem.h"

#include "Source/sharing/juce_ext/PatchmartManager.h"
#include "Source/sharing/juce_ext/views/SharingBrowserView.h"
#include "Source/sharing/juce_ext/views/SharingIcons.h"
#include "Source/ui/shell/juce_ext/EmbeddedDialogs.h"
#include "Source/ui/shell/juce_ext/PopupAlertsLookAndFeel.h"
#include "Source/ui/shell/juce_ext/RigvaleLookAndFeel.h"

#include "framework/core/JSON.h"

#include <cmath>

namespace Rigvale::Sharing
{

namespace
{

// The width, in design units, of the card inside its margin; resized derives its scale from it.
constexpr float designWidth = 500.0f;
constexpr juce::uint32 hoverColour = 0xff00e000;
constexpr juce::uint32 downloadedColour = 0xff00e000;
constexpr juce::uint32 badgeColour = 0xff2196f5;

juce::String text(const std::string& value) { return juce::String::fromUTF8(value.data(), static_cast<int>(value.size())); }

juce::Font regular(float height) { return juce::Font(RigvaleLookAndFeel::getRegularTypeface()).withHeight(height); }
juce::Font bold(float height) { return juce::Font(RigvaleLookAndFeel::getBoldTypeface()).withHeight(height); }

/** The entity metadata as the toolkit's value (the interface describes traces from it). */
juce::var metadataValue(const Ostrum::Variant& metadata) { return juce::JSON::parse(text(Ostrum::JSON::write(metadata).toStdString())); }

// A place in design units, measured from the corner of the area inside the card's margin.
struct DesignRect
{
    float x, y, w, h;
};

// badgeArea is the place for an empty author name; resized moves it right by the width of the real
// one.
constexpr DesignRect authorArea{ 30, 20, 358, 43 }, nameArea{ 30, 71, 358, 43 }, deleteArea{ 346, 27, 50, 29 }, likeArea{ 396, 27, 50, 29 },
    likesArea{ 446, 20, 50, 43 }, downloadArea{ 396, 78, 50, 29 }, downloadsArea{ 446, 71, 50, 43 }, detailsArea{ 30, 155, 440, 176 },
    badgeArea{ 50, 27, 50, 29 };

} // namespace

// ---- the author label ---------------------------------------------------------------------------

void PatchmartItem::MyLabelMouseListener::mouseEnter(const juce::MouseEvent&)
{
    item.authorLabel.setColour(juce::Label::textColourId, juce::Colour(hoverColour));
}

void PatchmartItem::MyLabelMouseListener::mouseExit(const juce::MouseEvent&)
{
    // White is also what the constructor gives the label, so leaving it restores the initial look.
    item.authorLabel.setColour(juce::Label::textColourId, juce::Colours::white);
}

void PatchmartItem::MyLabelMouseListener::mouseUp(const juce::MouseEvent&) { item.mainView->showUserItems(item.itemInfo.user_name); }

// ---- the card -----------------------------------------------------------------------------------

PatchmartItem::PatchmartItem(PatchmartItemInfo info, PatchmartManager& managerToUse, SharingBrowserView& browser)
    : itemInfo(std::move(info)), manager(&managerToUse), mainView(&browser)
{
    authorLabel.setText(text(itemInfo.user_name), juce::dontSendNotification);
    nameLabel.setText(text(itemInfo.name), juce::dontSendNotification);
    nameLabel.setTooltip(text(itemInfo.name));
    // A scale of 1 forbids squeezing the text, so a long name is cut short in the label; the
    // tooltip has it in full.
    nameLabel.setMinimumHorizontalScale(1.0f);
    likesLabel.setText(juce::String(itemInfo.like_count), juce::dontSendNotification);
    downloadsLabel.setText(juce::String(itemInfo.download_count), juce::dontSendNotification);
    authorLabel.setJustificationType(juce::Justification::centredLeft);
    nameLabel.setJustificationType(juce::Justification::centredLeft);
    likesLabel.setJustificationType(juce::Justification::centred);
    downloadsLabel.setJustificationType(juce::Justification::centred);
    for (auto* label : { &authorLabel, &nameLabel, &likesLabel, &downloadsLabel })
        label->setColour(juce::Label::textColourId, juce::Colours::white);
    for (auto* button : { &likeButton, &downloadButton, &deleteButton })
        button->setEdgeIndent(0);

    // Several lines but no word wrap: a long line runs out of the field, which has no scrollbars
    // either, so the whole text is also set as the tooltip.
    detailsEditor.setMultiLine(true, false);
    detailsEditor.setScrollbarsShown(false);
    detailsEditor.setReadOnly(true);
    detailsEditor.setCaretVisible(false);
    detailsEditor.setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    detailsEditor.setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    detailsEditor.setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    detailsEditor.setColour(juce::TextEditor::textColourId, juce::Colour(0xffd0d0d0));
    const juce::String description =
        text(manager->getPluginInterface().describeTrace(metadataValue(itemInfo.entity_metadata), itemInfo.entity_type));
    detailsEditor.setText(description, false);
    detailsEditor.setTooltip(description);

    // Any type other than "regular" gets the mark, an empty one included.
    if (itemInfo.user_type != "regular")
    {
        badge = makeSharingIcon("checked.svg", juce::Colour(badgeColour));
        // The icon can be missing. badge then stays null, which resized tests for as well.
        if (badge != nullptr)
            addAndMakeVisible(*badge);
    }
    updateImages();

    // Capturing this is enough for these handlers: the buttons are members and cannot be clicked
    // after the card is gone. The requests they start do outlive the click and use a SafePointer
    // instead.
    likeButton.onClick = [this] { toggleLike(); };
    downloadButton.onClick = [this] { showDownloadDialog(); };
    // For other users' items the delete button gets neither a handler nor, further down, a place
    // among the visible children, although it is still given an image and bounds.
    if (itemInfo.belongs)
        deleteButton.onClick = [this] { confirmDelete(); };
    // Saving a download needs the plug-in interface, so without it the button is disabled; likes
    // do not depend on it.
    downloadButton.setEnabled(manager->getPluginInterface().isAvailable());

    for (auto* label : { &authorLabel, &nameLabel, &likesLabel, &downloadsLabel })
        addAndMakeVisible(*label);
    addAndMakeVisible(likeButton);
    addAndMakeVisible(downloadButton);
    if (itemInfo.belongs)
        addAndMakeVisible(deleteButton);
    addAndMakeVisible(detailsEditor);
    authorLabel.addMouseListener(&labelListener, false);
    // From here on the card is drawn from a cached image, so a change in its look shows after a
    // repaint.
    setBufferedToImage(true);
}

PatchmartItem::~PatchmartItem()
{
    // Done while label and listener both still exist, so it does not matter which of the two
    // members is destroyed first.
    authorLabel.removeMouseListener(&labelListener);
    downloadDialog.reset();
}

// Brings the icons and counts in line with itemInfo. likeFinished and downloadFinished change just
// the record and rely on this call to show it.
void PatchmartItem::updateImages()
{
    const auto apply = [](juce::DrawableButton& button, std::unique_ptr<juce::Drawable> image) {
        button.setImages(image.get()); // the button keeps its own copy; none when the archive lacks it
    };
    apply(likeButton, makeSharingIcon(itemInfo.liked ? heartFilledIcon : heartEmptyIcon, juce::Colours::white));
    apply(downloadButton, itemInfo.downloaded ? makeSharingIcon("checked.svg", juce::Colour(downloadedColour))
                                              : makeSharingIcon("down-arrow.svg", juce::Colours::white));
    apply(deleteButton, makeSharingIcon("trash-can.svg", juce::Colours::white));
    likesLabel.setText(juce::String(itemInfo.like_count), juce::dontSendNotification);
    downloadsLabel.setText(juce::String(itemInfo.download_count), juce::dontSendNotification);
    repaint(); // the buffered image
}

void PatchmartItem::paint(juce::Graphics& g)
{
    // The margin is 4 percent of the width on each side: a card 500 wide has a margin of 20, an
    // inner width of 460 and corners of radius 28. The max calls keep a card without a size from
    // getting a negative rectangle.
    const float inset = static_cast<float>(getWidth()) / 25.0f;
    const juce::Rectangle<float> card(inset, inset, std::max(static_cast<float>(getWidth()) - 2.0f * inset, 0.0f),
                                      std::max(static_cast<float>(getHeight()) - 2.0f * inset, 0.0f));
    const float corner = 0.056f * static_cast<float>(getWidth());
    g.setColour(juce::Colour(0xff141414));
    g.fillRoundedRectangle(card, corner);
    {
        const juce::Graphics::ScopedSaveState saved(g);
        // The lighter lower part is the same rounded shape filled again under a clip, so its
        // bottom corners match the card's. At a height of 300 it covers 182 rows, from 118 down.
        // The saved state ends with the block, so the outline after it is drawn without the clip.
        const int lower = std::min(getHeight(), static_cast<int>(static_cast<float>(getHeight()) * 0.6081f));
        g.reduceClipRegion(0, getHeight() - lower, getWidth(), lower);
        g.setColour(juce::Colour(0xff2d2e30));
        g.fillRoundedRectangle(card, corner);
    }
    g.setColour(juce::Colour(0xff585858));
    g.drawRoundedRectangle(card, corner, 1.0f);
}

void PatchmartItem::resized()
{
    const float inset = static_cast<float>(getWidth()) / 25.0f;
    // At a width of 250 the margin is 10 and the unit 230 / 500 = 0.46. authorArea then starts at
    // 13.8, 9.2 and ends at 178.48, 28.98; rounding outwards gives 13, 9 with a size of 166 x 20,
    // and the shift moves it to 23, 19.
    const float unit = std::max(static_cast<float>(getWidth()) - 2.0f * inset, 0.0f) / designWidth;
    const int shift = static_cast<int>(inset);
    const auto place = [unit, shift](const DesignRect& r, float extraX = 0.0f) {
        return juce::Rectangle<float>((r.x + extraX) * unit, r.y * unit, r.w * unit, r.h * unit).getSmallestIntegerContainer()
               + juce::Point<int>(shift, shift);
    };
    authorLabel.setBounds(place(authorArea));
    nameLabel.setBounds(place(nameArea));
    deleteButton.setBounds(place(deleteArea));
    likeButton.setBounds(place(likeArea));
    likesLabel.setBounds(place(likesArea));
    downloadButton.setBounds(place(downloadArea));
    downloadsLabel.setBounds(place(downloadsArea));
    detailsEditor.setBounds(place(detailsArea));
    authorLabel.setFont(regular(30.0f * unit));
    nameLabel.setFont(bold(38.0f * unit));
    likesLabel.setFont(regular(25.0f * unit));
    downloadsLabel.setFont(regular(25.0f * unit));
    // The description was put in before the card had a size, so the font has to be applied to the
    // existing text whenever the scale changes.
    detailsEditor.applyFontToAllText(regular(28.0f * unit));
    if (badge != nullptr)
    {
        // The mark follows the name: moved right by the name's width in the author font.
        const float nameWidth = std::ceil(regular(30.0f * unit).getStringWidthFloat(authorLabel.getText()));
        // The name's width is measured in the scaled font and so is in pixels already. That is why
        // it is added after place, whose extraX counts design units and would be scaled a second
        // time.
        const auto area = place(badgeArea).toFloat() + juce::Point<float>(nameWidth, 0.0f);
        badge->setTransformToFit(area, juce::RectanglePlacement::centred);
    }
}

juce::Component& PatchmartItem::topLevel()
{
    juce::Component* top = getTopLevelComponent();
    return top != nullptr ? *top : *this;
}

void PatchmartItem::showAlert(const juce::String& title, const juce::String& message, std::function<void()> dismissed)
{
    manager->getDialogs().showAlert(topLevel(), { title, message }, std::move(dismissed));
}

// ---- like and unlike ----------------------------------------------------------------------------

void PatchmartItem::runRequest(std::function<std::string(PatchmartClient&, const std::string&)> request,
                               void (PatchmartItem::*finished)(const std::string&))
{
    // The list can replace the card while the session or the request is pending, so the pointer is
    // tested once before the job starts and again when its result comes back.
    const juce::Component::SafePointer<PatchmartItem> self(this);
    manager->runWithSession(
        this,
        [self, request, finished] {
            if (self == nullptr)
                return;
            // The item id and the client handle are copied as the job is made, so its working part
            // needs nothing from the card. An empty error string stands for success throughout.
            self->manager->runJob(self->mainView->getBrowserComponent(), *self, "Loading",
                                  [self, request, finished, client = self->manager->shareClient(), id = self->itemInfo.id] {
                                      const std::string error = request(*client, id);
                                      return std::function<void()>([self, finished, error] {
                                          if (self != nullptr)
                                              (self.getComponent()->*finished)(error);
                                      });
                                  });
        },
        false);
}

void PatchmartItem::toggleLike()
{
    // Read at the click, so the request goes the way the heart showed at that moment, even if a
    // session has to be set up first.
    const bool unlike = itemInfo.liked;
    runRequest([unlike](PatchmartClient& client, const std::string& id) { return unlike ? client.unlikeItem(id) : client.likeItem(id); },
               &PatchmartItem::likeFinished);
}

void PatchmartItem::likeFinished(const std::string& error)
{
    if (!error.empty())
    {
        showAlert("Item Like Failed", text(error));
        return;
    }
    // The count has to be changed before the flag, as the old flag gives the direction: an item
    // not liked with 7 likes goes to 8 and then becomes liked, and unliking it leads back to 7.
    itemInfo.like_count += itemInfo.liked ? -1 : 1;
    itemInfo.liked = !itemInfo.liked;
    updateImages();
}

// ---- download -----------------------------------------------------------------------------------

void PatchmartItem::showDownloadDialog()
{
    if (!hasDisplay())
        return; // nobody could see or answer the dialog
    downloadDialog.reset(createEmbeddedAlertWindow(juce::MessageBoxIconType::NoIcon, "Download Trace", {}, &topLevel(),
                                                   &PopupAlertsLookAndFeel::getInstance()));
    juce::StringArray folders("Create new");
    folders.addArray(manager->getPluginInterface().getFolderNames(itemInfo.entity_type));
    downloadDialog->addComboBox("BankNameChoice", folders, "Save in folder: ");
    downloadDialog->addTextEditor("BankName", {}, {}, false);
    downloadDialog->addButton("Save", 1, juce::KeyPress(juce::KeyPress::returnKey));
    downloadDialog->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    juce::ComboBox* choice = downloadDialog->getComboBoxComponent("BankNameChoice");
    juce::TextEditor* field = downloadDialog->getTextEditor("BankName");
    // The raw pointers are good for as long as the handler exists: the dialog owns both controls,
    // and the handler belongs to one of them.
    choice->onChange = [choice, field] {
        // Combo box ids count from 1 in list order, so 1 is "Create new" and the existing folders
        // start at 2.
        const bool createNew = choice->getSelectedId() == 1;
        // An existing folder's name is copied into the text field, which is then locked.
        // downloadDialogFinished can therefore read the field alone, whichever way the folder was
        // chosen.
        field->setText(createNew ? juce::String() : choice->getText(), false);
        field->setEnabled(createNew);
    };
    choice->setSelectedId(1, juce::sendNotificationAsync);
    presentDownloadDialog();
}

void PatchmartItem::presentDownloadDialog()
{
    if (downloadDialog == nullptr)
        return;
    // When the dialog returns after an error alert it still has its parent, so it is added the
    // first time and merely made visible after that.
    if (juce::Component* parent = downloadDialog->getParentComponent(); parent == nullptr)
        topLevel().addChildComponent(*downloadDialog);
    downloadDialog->setVisible(true);
    const juce::Component::SafePointer<PatchmartItem> self(this);
    showEmbeddedModal(downloadDialog.get(), juce::ModalCallbackFunction::create([self](int result) {
                          if (self != nullptr)
                              self->downloadDialogFinished(result);
                      }),
                      true);
    // Comes last because a component that is not on screen cannot take the keyboard focus.
    if (juce::TextEditor* field = downloadDialog->getTextEditor("BankName"))
        field->grabKeyboardFocus();
}

void PatchmartItem::downloadDialogFinished(int result)
{
    if (downloadDialog == nullptr)
        return;
    // 1 is the value given to "Save"; "Cancel", the escape key and any other way of closing end
    // the download here.
    if (result != 1)
    {
        downloadDialog.reset();
        return;
    }
    const juce::TextEditor* field = downloadDialog->getTextEditor("BankName");
    // Characters that are illegal in file names are removed first, then leading dots, since a name
    // such as ".." would stand for the parent folder. For ". . x" the first pass leaves ". x", the
    // second "x", and the third changes nothing and ends the loop.
    juce::String folder = juce::File::createLegalFileName((field != nullptr ? field->getText() : juce::String()).trim());
    // Blanks behind leading dots (". . x") go too, so a field of dots and blanks alone is empty.
    for (juce::String cleaner = folder.trimCharactersAtStart(".").trim(); cleaner != folder;
         cleaner = folder.trimCharactersAtStart(".").trim())
        folder = cleaner;
    // Handed to the alerts below as their dismissal handler: the dialog is hidden while the alert
    // is up and comes back when the user closes it.
    const auto showAgain = [self = juce::Component::SafePointer<PatchmartItem>(this)] {
        if (self != nullptr)
            self->presentDownloadDialog();
    };
    if (folder.isEmpty())
    {
        // Hidden, not reset, so the folder choice and the typed text are still there when
        // showAgain brings the dialog back.
        downloadDialog->setVisible(false);
        showAlert("Error", "Please enter folder name", showAgain);
        return;
    }
    // Asked before anything is fetched, so a name already taken costs no download. saveIntoFolder
    // can still refuse later, and downloadFinished handles that.
    const juce::String clash = manager->getPluginInterface().checkNameInFolder(folder.toStdString(), itemInfo.name, itemInfo.entity_type);
    if (clash.isNotEmpty())
    {
        downloadDialog->setVisible(false);
        showAlert("Error", clash, showAgain);
        return;
    }
    const juce::Component::SafePointer<PatchmartItem> self(this);
    manager->runWithSession(
        this,
        [self, chosen = folder.toStdString()] {
            if (self != nullptr)
                self->startDownload(chosen);
        },
        false);
    // The folder name was copied into the handler above, so the dialog is no longer needed,
    // whether or not the session comes about.
    downloadDialog.reset();
}

void PatchmartItem::startDownload(const std::string& folder)
{
    // The progress window covers the list's viewport (the card's page lies in its content).
    juce::Component* viewport = findParentComponentOfClass<juce::Viewport>();
    const juce::Component::SafePointer<PatchmartItem> self(this);
    manager->runJob(viewport != nullptr ? *viewport : topLevel(), *this, "Downloading",
                    [self, folder, client = manager->shareClient(), id = itemInfo.id] {
                        // Held by a shared pointer because std::function must be copyable: the
                        // worker fills the object, and the returned function carries the same one
                        // to downloadFinished without copying the bytes.
                        auto download = std::make_shared<Download>();
                        PatchmartDownloadTicket ticket;
                        download->error = client->requestDownload(id, ticket);
                        // The two failures are kept apart: a refused ticket leaves the service's
                        // text in error and skips the transfer, while a failed transfer leaves
                        // error empty and received false.
                        if (download->error.empty())
                        {
                            std::vector<uint8_t> bytes;
                            download->received = client->downloadFile(ticket.url, bytes).empty();
                            download->bytes = juce::MemoryBlock(bytes.data(), bytes.size());
                        }
                        return std::function<void()>([self, folder, download] {
                            if (self != nullptr)
                                self->downloadFinished(folder, std::move(*download));
                        });
                    });
}

void PatchmartItem::downloadFinished(const std::string& folder, Download download)
{
    // Stored on the message thread: saving changes the trace banks and the trace browser.
    if (!download.error.empty())
    {
        showAlert("Error", text(download.error));
        return;
    }
    // Tested after error, so that a refused ticket is reported with its own text instead of this
    // general one.
    if (!download.received)
    {
        showAlert("Error", "Error while downloading Trace.");
        return;
    }
    auto& adapter = manager->getPluginInterface();
    // The bytes are moved into the adapter and are not usable here afterwards; a null result means
    // that they could not be read as a trace.
    auto program = adapter.makeProgramFromData(std::move(download.bytes), itemInfo.entity_type);
    if (program == nullptr)
    {
        showAlert("Error", "Error while parsing downloaded Trace.");
        return;
    }
    // Set before saving, so that the author is already part of the program when it goes into the
    // folder.
    program->setUser(itemInfo.user_name);
    // A text that is not empty is the reason why nothing was saved. Returning here keeps the count
    // and the mark unchanged, so the card shows a download as done after the trace is stored.
    if (const juce::String refusal = adapter.saveIntoFolder(*program, folder, itemInfo.name, itemInfo.entity_type); refusal.isNotEmpty())
    {
        showAlert("Error", refusal);
        return;
    }
    ++itemInfo.download_count;
    itemInfo.downloaded = true;
    updateImages();
}

// ---- delete -------------------------------------------------------------------------------------

void PatchmartItem::confirmDelete()
{
    // The question stays open while the list may reload, so the answer looks for the card again
    // before it acts.
    const juce::Component::SafePointer<PatchmartItem> self(this);
    manager->getDialogs().askYesNo(topLevel(), "Warning", "Are you sure you want to delete item from Swapdeck?", "Yes", "No",
                                   [self](bool yes) {
                                       if (yes && self != nullptr)
                                           self->deleteConfirmed();
                                   });
}

void PatchmartItem::deleteConfirmed()
{
    runRequest([](PatchmartClient& client, const std::string& id) { return client.deleteItem(id, nullptr); },
               &PatchmartItem::deleteFinished);
}

// itemInfo stays as it is either way: after an error the card remains usable for another try, and
// after a success it is the list that changes.
void PatchmartItem::deleteFinished(const std::string& error)
{
    if (!error.empty())
    {
        showAlert("Item Delete Failed", text(error));
        return;
    }
    manager->sendActionMessage(PatchmartManager::listNeedsUpdate); // the list reloads and replaces this card
}

} // namespace Rigvale::Sharing
