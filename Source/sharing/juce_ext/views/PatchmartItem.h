#pragma once

#include "Source/sharing/PatchmartRecords.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Rigvale::Sharing
{

class PatchmartClient;
class PatchmartManager;
class SharingBrowserView;

/** One card of the sharing browser's item list: the author, the name, the like and download
    counts and a description of one shared trace, with like/unlike, download into one of the
    user's trace folders, delete (only on the user's own items) and a click on the author that
    lists the author's items. Every request goes through the manager's session and runs on a
    worker thread; its result comes back to the message thread and finds the card only while the
    card exists (a card deleted meanwhile, with its list or the editor, is never touched).

    The counts change only after the service agreed: the like count with a like that went
    through, the download count once the trace was fetched and stored in the folder. The card is
    buffered to an image and repainted when its counts change. */
class PatchmartItem : public juce::Component
{
public:
    PatchmartItem(PatchmartItemInfo info, PatchmartManager& manager, SharingBrowserView& mainView);
    ~PatchmartItem() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    const PatchmartItemInfo& getInfo() const noexcept { return itemInfo; }
    /** The open "Download Trace" dialog, or null (tests). */
    juce::AlertWindow* getDownloadDialog() const noexcept { return downloadDialog.get(); }

    /** The clicks' actions (the buttons call these). */
    void toggleLike();
    void showDownloadDialog();
    void confirmDelete();

private:
    class MyLabelMouseListener : public juce::MouseListener
    {
    public:
        explicit MyLabelMouseListener(PatchmartItem& owner) : item(owner) {}
        void mouseEnter(const juce::MouseEvent&) override;
        void mouseExit(const juce::MouseEvent&) override;
        void mouseUp(const juce::MouseEvent&) override;

    private:
        PatchmartItem& item;
    };

    /** What a download brought back to the message thread. */
    struct Download
    {
        std::string error;     // the download address was refused
        bool received = false; // the file's bytes came
        juce::MemoryBlock bytes;
    };

    /** A like or delete request: through the session, on a worker thread behind "Loading" over
        the browser, its error text handed back to the card while it exists. */
    void runRequest(std::function<std::string(PatchmartClient&, const std::string& id)> request,
                    void (PatchmartItem::*finished)(const std::string&));
    void updateImages();
    void likeFinished(const std::string& error);
    void presentDownloadDialog();
    void downloadDialogFinished(int result);
    void startDownload(const std::string& folder);
    void downloadFinished(const std::string& folder, Download download);
    void deleteConfirmed();
    void deleteFinished(const std::string& error);
    void showAlert(const juce::String& title, const juce::String& text, std::function<void()> dismissed = {});
    juce::Component& topLevel();

    std::unique_ptr<juce::AlertWindow> downloadDialog;
    PatchmartItemInfo itemInfo;
    PatchmartManager* const manager;
    SharingBrowserView* const mainView;
    MyLabelMouseListener labelListener{ *this };
    juce::Label authorLabel{ "Author" };
    juce::Label nameLabel{ "Name" };
    juce::Label likesLabel{ "Likes" };
    juce::Label downloadsLabel{ "Downloads" };
    juce::DrawableButton likeButton{ "Like", juce::DrawableButton::ImageFitted };
    juce::DrawableButton downloadButton{ "Download", juce::DrawableButton::ImageFitted };
    juce::DrawableButton deleteButton{ "Delete", juce::DrawableButton::ImageFitted };
    std::unique_ptr<juce::Drawable> badge;
    juce::TextEditor detailsEditor{ "Details" };
};

} // namespace Rigvale::Sharing
