#pragma once

// How the update check judges the version text of the version service's reply: which texts it
// accepts at all, how two versions sort, and the outcome the views show.

#include <string_view>

namespace RigvaleUpdates
{

/** The outcome of a check, as both update views show it. */
enum Outcome
{
    upToDate = 0,
    updateAvailable = 1,
    betaVersion = 2,
    noResult = 3
};

/** True when the text may be stored and shown as a version: 1 to 32 characters of ASCII letters,
    digits, '.', '_', '-' and blanks, starting with a letter or digit. The text ends up in a link
    the web browser opens, so nothing that could mean something to a shell, a URL or a label (quotes,
    '$', '/', '%', control characters, non-ASCII bytes) gets through. */
bool isAcceptableVersionText(std::string_view text);

/** The natural order of the toolkit's compareNatural, ignoring case, over ASCII text: runs of
    blanks count as one and are skipped at the start; runs of digits compare by their numeric value
    (2.0.10 after 2.0.9), except that a run starting with "0" compares digit by digit from the
    left; otherwise characters compare by code, a letter or digit after any other character.
    Negative, 0 or positive. */
int compareNaturally(std::string_view a, std::string_view b);

/** The outcome for the installed and the latest version: no result when latest is empty, else by
    the natural order of installed against latest. */
Outcome outcomeFor(std::string_view installed, std::string_view latest);

} // namespace RigvaleUpdates
