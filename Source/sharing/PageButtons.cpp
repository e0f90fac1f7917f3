/*
 * Builds the navigator row from a small sorted set of page numbers, then walks it once and puts a
 * "..." button wherever two neighbours in the set leave pages out between them.
 */
#include "Source/sharing/PageButtons.h"

#include <algorithm>
#include <array>

namespace Rigvale::Sharing
{

std::vector<PageButton> pageNavigatorButtons(int current, int total)
{
    total = std::max(total, 0);
    std::vector<PageButton> buttons;
    buttons.push_back({ "<", current > 1 ? std::optional<int>(current - 1) : std::nullopt, false });

    // The shown pages: 1 to 3, the current one and its neighbours, the last three. Computed in
    // 64 bits: current may be any int.
    const int64_t c = current, t = total;
    const std::array<int64_t, 9> candidates{ 1, 2, 3, c - 1, c, c + 1, t - 2, t - 1, t };
    std::vector<int64_t> shown;
    // Candidates outside 1 to total are dropped, so a total of 0 leaves just "<" and ">".
    for (int64_t page : candidates)
        if (page >= 1 && page <= t)
            shown.push_back(page);
    std::sort(shown.begin(), shown.end());
    shown.erase(std::unique(shown.begin(), shown.end()), shown.end());

    int64_t previous = 0;
    for (int64_t page : shown)
    {
        // On page 10 of 20, 3 and 9 are neighbours here, so "..." selects (3 + 9) / 2 = 6.
        if (page > previous + 1 && previous > 0)
            buttons.push_back({ "...", static_cast<int>((previous + page) / 2), false });
        const bool isCurrent = page == c;
        buttons.push_back({ std::to_string(page), isCurrent ? std::nullopt : std::optional<int>(static_cast<int>(page)), isCurrent });
        previous = page;
    }

    buttons.push_back({ ">", c < t ? std::optional<int>(current + 1) : std::nullopt, false });
    return buttons;
}

} // namespace Rigvale::Sharing
