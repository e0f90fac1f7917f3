#include "Source/sharing/PageButtons.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Rigvale::Sharing;

namespace
{

/** The buttons as one line: each label, "*" when on, ":N" when a click selects page N. */
std::string render(int current, int total)
{
    std::string line;
    for (const PageButton& button : pageNavigatorButtons(current, total))
    {
        line += (line.empty() ? "" : " ") + button.label + (button.on ? "*" : "");
        if (button.target)
            line += ":" + std::to_string(*button.target);
    }
    return line;
}

} // namespace

TEST(PageButtons, CaseTable)
{
    const struct
    {
        int current, total;
        const char* buttons;
    } cases[] = {
        { 0, 0, "< >" },
        { 1, 0, "< >" },
        { 2, 3, "<:1 1:1 2* 3:3 >:3" },
        { 3, 6, "<:2 1:1 2:2 3* 4:4 5:5 6:6 >:4" }, // up to 6 pages: every page, no gap
        { 1, 10, "< 1* 2:2 3:3 ...:5 8:8 9:9 10:10 >:2" },
        { 5, 10, "<:4 1:1 2:2 3:3 4:4 5* 6:6 ...:7 8:8 9:9 10:10 >:6" },
        { 10, 20, "<:9 1:1 2:2 3:3 ...:6 9:9 10* 11:11 ...:14 18:18 19:19 20:20 >:11" },
        { 4, 10, "<:3 1:1 2:2 3:3 4* 5:5 ...:6 8:8 9:9 10:10 >:5" }, // 1 to 5 contiguous
        { 0, 10, "< 1:1 2:2 3:3 ...:5 8:8 9:9 10:10 >:1" },          // nothing on; ">" selects page 1
        { 10, 10, "<:9 1:1 2:2 3:3 ...:5 8:8 9:9 10* >" },
        { 12, 10, "<:11 1:1 2:2 3:3 ...:5 8:8 9:9 10:10 >" }, // a current page past the end is not shown
        { 1, -5, "< >" },                                     // a negative count is none
    };
    for (const auto& c : cases)
        EXPECT_EQ(render(c.current, c.total), c.buttons) << c.current << " of " << c.total;
}

TEST(PageButtons, AtMostThirteenButtonsWhateverTheCount)
{
    for (int total : { 7, 13, 3000, 1 << 30, std::numeric_limits<int>::max() })
        for (int current : { 1, 4, total / 2, total - 3, total })
        {
            const auto buttons = pageNavigatorButtons(current, total);
            EXPECT_LE(buttons.size(), 13u) << current << " of " << total;
            for (const PageButton& button : buttons)
                if (button.target)
                    EXPECT_TRUE(*button.target >= 1 && *button.target <= total) << button.label << " in " << current << " of " << total;
        }
}
