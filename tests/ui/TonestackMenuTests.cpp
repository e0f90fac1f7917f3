// The capture settings page's tone stack chooser: the generic model, then the brands that have
// models of the trace's kind, each model under its id + 1.
#include "Source/ui/capture/juce_ext/TonestackMenu.h"

#include <gtest/gtest.h>

namespace
{
/** The root menu's texts: items as their text, sub-menus as "brand: model, model". */
juce::StringArray menuTexts(juce::ComboBox& box)
{
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it(*box.getRootMenu()); it.next();)
    {
        const juce::PopupMenu::Item& item = it.getItem();
        if (item.isSeparator)
            texts.add("-");
        else if (item.subMenu != nullptr)
        {
            juce::StringArray models;
            for (juce::PopupMenu::MenuItemIterator sub(*item.subMenu); sub.next();)
                models.add(sub.getItem().text + "#" + juce::String(sub.getItem().itemID));
            texts.add(item.text + ": " + models.joinIntoString(", "));
        }
        else
            texts.add(item.text + "#" + juce::String(item.itemID));
    }
    return texts;
}
} // namespace

TEST(TonestackMenu, AmplifierAndStompListsByBrand)
{
    juce::ComboBox box;
    TonestackMenu::fill(box, false);
    const juce::StringArray amp = menuTexts(box);
    ASSERT_EQ(amp.size(), 2 + 13);
    EXPECT_EQ(amp[0], "Generic Amp#1");
    EXPECT_EQ(amp[1], "-");
    EXPECT_EQ(amp[2], "Ampeg: SVT#11");
    EXPECT_EQ(amp[9], "Marshall: JCM800#4, JTM45#26, SL100#27");
    EXPECT_EQ(amp[14], "Vox: AC30#5");
    for (const char* stompBrand : { "Boss", "Klon", "Xotic" })
        EXPECT_FALSE(amp.joinIntoString("|").contains(juce::String(stompBrand) + ":"));

    TonestackMenu::fill(box, true);
    const juce::StringArray stomp = menuTexts(box);
    ASSERT_EQ(stomp.size(), 2 + 9);
    EXPECT_EQ(stomp[0], "Generic Stomp#2");
    EXPECT_EQ(stomp[2], "Boss: HM-2#18");
    EXPECT_EQ(stomp[10], "Xotic: BB Preamp#22");

    // Selecting the trace's model by id + 1 shows its name.
    TonestackMenu::fill(box, false);
    box.setSelectedId(3 + 1, juce::dontSendNotification);
    EXPECT_EQ(box.getText(), "JCM800");
    EXPECT_EQ(TonestackMenu::brands().size(), 22);
}
