// The user-name form: its layout at the size the manager gives it, and its two buttons.

#include "Source/sharing/juce_ext/RegisterWindow.h"
#include "tests/sharing/manager/juce_ext/SharingKit.h"

namespace Rigvale::Sharing::test
{
namespace
{

// Each label is looked up by its component name. Text and editor share a 20 pixel left margin and
// a width of 309, so they end at 329 of 350; the buttons start at 79 and end at 270, centred to
// within a pixel.
TEST(RegisterWindowTest, ChildrenSitAtTheirPlacesAt350By340)
{
    startToolkit();
    RegisterWindow form;
    form.setSize(350, 340);
    const std::pair<const char*, juce::Rectangle<int>> table[] = {
        { "Join the community", { 20, 4, 309, 13 } },
        { "Create a username", { 20, 32, 309, 40 } },
        { "for your profile.", { 20, 72, 309, 40 } },
        { "Use between 6-30 characters.", { 20, 126, 309, 13 } },
        { "This appears in your Swapdeck profile.", { 20, 181, 309, 13 } },
    };
    for (const auto& [name, bounds] : table)
    {
        juce::Label* label = nullptr;
        for (auto* child : form.getChildren())
            if (child->getName() == name)
                label = dynamic_cast<juce::Label*>(child);
        // This stays null when no child has the name or the child is not a label; stopping here
        // keeps the next line from dereferencing it.
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->getBounds(), bounds) << name;
    }
    EXPECT_EQ(form.getNameEditor().getBounds(), juce::Rectangle<int>(20, 140, 309, 40));
    EXPECT_EQ(form.getSaveButton().getBounds(), juce::Rectangle<int>(79, 215, 191, 40));
    EXPECT_EQ(form.getCancelButton().getBounds(), juce::Rectangle<int>(79, 263, 191, 40));
    EXPECT_EQ(form.getNameEditor().getTextToShowWhenEmpty(), "Create username");
    // Five labels, the editor and two buttons make eight, so an extra child fails the test.
    EXPECT_EQ(form.getChildren().size(), 8);
    EXPECT_DOUBLE_EQ(static_cast<double>(form.getSaveButton().getProperties()["TextButtonFontProportion"]), 0.622);
}

TEST(RegisterWindowTest, TheButtonsEndTheHostsModalStateWithTheirResult)
{
    startToolkit();
    for (const int expected : { 1, 0 })
    {
        juce::Component editor; // the alert window is embedded, as the manager embeds it
        editor.setSize(800, 600);
        juce::AlertWindow host("", "", juce::MessageBoxIconType::NoIcon);
        editor.addChildComponent(host);
        RegisterWindow form;
        form.setSize(350, 340);
        host.addCustomComponent(&form);
        // Neither button yields -1, so a changed value shows that the callback has run.
        int result = -1;
        // The last argument keeps JUCE from deleting the host on dismissal, since it lives on the
        // stack.
        host.enterModalState(false, juce::ModalCallbackFunction::create([&result](int r) { result = r; }), false);
        (expected == 1 ? form.getSaveButton() : form.getCancelButton()).triggerClick();
        // triggerClick only posts the click, so messages must be pumped before the result can
        // arrive.
        ASSERT_TRUE(pumpUntil([&] { return result != -1; }));
        EXPECT_EQ(result, expected);
    }
}

} // namespace
} // namespace Rigvale::Sharing::test
