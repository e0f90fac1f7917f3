#pragma once

// The kit of the sharing views' tests: the manager's test base with a stand-in for the sharing
// browser view, a top-level component the views live in, and finders for what they show.

#include "Source/sharing/juce_ext/views/ItemListViewerWithNav.h"
#include "Source/sharing/juce_ext/views/SharingBrowserView.h"
#include "tests/sharing/manager/juce_ext/SharingKit.h"

namespace Rigvale::Sharing::test
{

/** The sharing browser view: records the users whose items it was asked to list. */
class RecordingBrowser : public SharingBrowserView
{
public:
    void showUserItems(const std::string& userName) override { listed.push_back(userName); }
    juce::Component& getBrowserComponent() override { return component; }

    juce::Component component;
    std::vector<std::string> listed;
};

class SharingViewsTest : public SharingManagerTest
{
protected:
    void SetUp() override
    {
        SharingManagerTest::SetUp();
        manager = makeManager();
        requester.addAndMakeVisible(browser.component);
        browser.component.setBounds(requester.getLocalBounds());
    }

    void TearDown() override
    {
        // Queued results find their views gone; the manager's jobs end before the service checks.
        pumpFor(std::chrono::milliseconds(20));
        manager.reset();
        SharingManagerTest::TearDown();
    }

    /** One search page of the service's seed data, as the list receives it. */
    PatchmartSearchPage fetchPage(int page, const std::string& userName = {})
    {
        PatchmartSearchQuery query;
        query.page = page;
        query.sortOrder = 4; // oldest first: a fixed order
        query.userName = userName;
        PatchmartSearchPage found;
        EXPECT_EQ(client->searchItems(query, found), "");
        return found;
    }

    std::unique_ptr<PatchmartManager> manager;
    RecordingBrowser browser;
};

} // namespace Rigvale::Sharing::test
