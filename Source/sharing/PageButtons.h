#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Rigvale::Sharing
{

/** One button of the page navigator: its text ("<", a page number, "...", ">"), the page a click
    selects (none: the click does nothing) and whether it shows the current page. */
struct PageButton
{
    std::string label;
    std::optional<int> target;
    bool on = false;

    bool operator==(const PageButton&) const = default;
};

/** The navigator's buttons for the current page of total pages (from 1): "<", the first three
    pages, the pages beside and at the current one, the last three, ">", with one "..." for each
    run of hidden pages that jumps to the middle of the pages around it. "<" selects the page
    before the current one when there is one, ">" the next when there is one; the current page's
    button is on and does nothing. At most 13 buttons, made from the at most nine pages shown, so
    the cost does not depend on the page count. A total below 0 counts as 0. */
std::vector<PageButton> pageNavigatorButtons(int current, int total);

} // namespace Rigvale::Sharing
