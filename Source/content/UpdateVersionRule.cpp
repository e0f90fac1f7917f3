/*
 * Decides which version texts are accepted and orders two versions to turn installed against
 * latest into an outcome. The comparison moves two cursors in step and hands digit runs to one of
 * two helpers. These take their cursors by value, so they look ahead without moving the caller's
 * position. The character tests are written out for ASCII, so the locale has no effect.
 */
#include "Source/content/UpdateVersionRule.h"

namespace RigvaleUpdates
{

namespace
{
constexpr std::size_t longestVersion = 32;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isLetterOrDigit(char c) { return isLetter(c) || isDigit(c); }
bool isBlank(char c) { return c == ' ' || (c >= 9 && c <= 13); }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

/** The text as the toolkit's character pointer walks it: a 0 past the end. */
class Cursor
{
public:
    explicit Cursor(std::string_view t) : text(t) {}
    // The 0 past the end is neither a blank nor a digit, which is what stops skipBlanks and the
    // digit runs at the end of the text.
    char peek(std::size_t ahead = 0) const { return at + ahead < text.size() ? text[at + ahead] : '\0'; }
    char next()
    {
        const char c = peek();
        if (at < text.size())
            ++at;
        return c;
    }
    void skipBlanks()
    {
        while (isBlank(peek()))
            ++at;
    }

private:
    std::string_view text;
    std::size_t at = 0;
};

// Digit runs aligned on their right end: the longer run is the larger number, else the first
// differing digit decides.
int compareRight(Cursor a, Cursor b)
{
    // bias keeps the first difference but counts only when both runs end together. For 10 against
    // 9 it becomes -1, then the 0 meets the end of the other run and the longer one wins with 1.
    for (int bias = 0;;)
    {
        const char c1 = a.next(), c2 = b.next();
        const bool d1 = isDigit(c1), d2 = isDigit(c2);
        if (!d1 && !d2)
            return bias;
        if (!d1)
            return -1;
        if (!d2)
            return 1;
        if (c1 != c2 && bias == 0)
            bias = c1 < c2 ? -1 : 1;
    }
}

// Digit runs aligned on their left end (a run with a leading zero is a fraction).
int compareLeft(Cursor a, Cursor b)
{
    // The first difference decides at once: 05 against 1 gives -1, so 1.05 sorts before 1.1.
    for (;;)
    {
        const char c1 = a.next(), c2 = b.next();
        const bool d1 = isDigit(c1), d2 = isDigit(c2);
        if (!d1 && !d2)
            return 0;
        if (!d1)
            return -1;
        if (!d2)
            return 1;
        if (c1 != c2)
            return c1 < c2 ? -1 : 1;
    }
}
} // namespace

bool isAcceptableVersionText(std::string_view text)
{
    if (text.empty() || text.size() > longestVersion || !isLetterOrDigit(text.front()))
        return false;
    for (const char c : text)
        if (!(isLetterOrDigit(c) || c == '.' || c == '_' || c == '-' || c == ' '))
            return false;
    return true;
}

int compareNaturally(std::string_view first, std::string_view second)
{
    Cursor a(first), b(second);
    for (bool firstLoop = true;; firstLoop = false)
    {
        const bool blank1 = isBlank(a.peek()), blank2 = isBlank(b.peek());
        if (!firstLoop && blank1 != blank2)
        {
            // A text that has ended sorts before one that goes on with a blank: 2.0 against "2.0
            // beta" gives -1, where the blank rule below would give 1.
            if (a.peek() == '\0')
                return -1;
            if (b.peek() == '\0')
                return 1;
            return blank2 ? 1 : -1;
        }
        a.skipBlanks();
        b.skipBlanks();

        if (isDigit(a.peek()) && isDigit(b.peek()))
        {
            // After an equal run both cursors still stand on its first digit, and the loop steps
            // through it one character at a time.
            const int result = a.peek() == '0' || b.peek() == '0' ? compareLeft(a, b) : compareRight(a, b);
            if (result != 0)
                return result;
        }

        char c1 = a.next(), c2 = b.next();
        if (c1 != c2)
        {
            c1 = upper(c1);
            c2 = upper(c2);
        }
        if (c1 == c2)
        {
            if (c1 == '\0')
                return 0;
            continue;
        }
        // The end counts as neither letter nor digit, so 2.0 sorts before 2.0b; 2.0b in turn sorts
        // after 2.0.1, because b meets a dot.
        const bool alnum1 = isLetterOrDigit(c1), alnum2 = isLetterOrDigit(c2);
        if (alnum2 && !alnum1)
            return -1;
        if (alnum1 && !alnum2)
            return 1;
        return c1 < c2 ? -1 : 1;
    }
}

Outcome outcomeFor(std::string_view installed, std::string_view latest)
{
    if (latest.empty())
        return noResult;
    // Installed 2.1.0 against latest 2.0.9 gives 1, hence betaVersion.
    const int c = compareNaturally(installed, latest);
    return c == 0 ? upToDate : c < 0 ? updateAvailable : betaVersion;
}

} // namespace RigvaleUpdates
