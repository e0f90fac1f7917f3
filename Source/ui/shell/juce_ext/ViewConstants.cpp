/*
 * Hands out shared strings and lists by reference to function-local statics. The first call to an
 * accessor builds its value, which C++ guarantees happens once even with concurrent callers; later
 * calls return the same object, so a caller may keep the reference while the program runs.
 */
#include "Source/ui/shell/juce_ext/ViewConstants.h"

#include "Source/content/StartupNameLists.h"

namespace ViewConstants
{
const juce::String& listSeparator()
{
    static const juce::String text(",");
    return text;
}

const juce::Array<int>& presetBrowserColumnOrder()
{
    static const juce::Array<int> order{ 1, 2, 3, 4, 5, 6, 13, 7, 8, 11, 12, 10, 14, 9 };
    return order;
}

const std::vector<std::pair<int, juce::String>>& presetBrowserFilterColumns()
{
    static const std::vector<std::pair<int, juce::String>> columns = [] {
        std::vector<std::pair<int, juce::String>> list;
        for (int id : { 2, 3, 10, 11, 4, 5, 6, 13, 7, 8, 14 })
        {
            // Ids count from 1 and the name list from 0, so id 2 reads names[1]. An id past the
            // end of the list keeps its entry with an empty name, which leaves the positions of
            // the others unchanged.
            const auto& names = RigvaleNameLists::presetBrowserColumns;
            const auto index = static_cast<size_t>(id - 1);
            list.emplace_back(id, index < names.size() ? juce::String(names[index]) : juce::String());
        }
        return list;
    }();
    return columns;
}

const juce::String& nextProfileAction()
{
    static const juce::String text("NextProfile");
    return text;
}

const juce::String& previousProfileAction()
{
    static const juce::String text("PreviousProfile");
    return text;
}

const juce::String& nextTraceAction()
{
    static const juce::String text("NextNeuralAmpTrace");
    return text;
}

const juce::String& previousTraceAction()
{
    static const juce::String text("PreviousNeuralAmpTrace");
    return text;
}

const juce::String& startTracingText()
{
    // The text is fixed by the translation in force at the first call; changing the language later
    // does not alter it.
    static const juce::String text = juce::translate("Start Tracing");
    return text;
}

const juce::String& cancelTracingText()
{
    static const juce::String text = juce::translate("Cancel Tracing");
    return text;
}

const juce::String& restartTracingText()
{
    static const juce::String text = juce::translate("Restart Tracing");
    return text;
}

const Ostrum::String& packProfileKey()
{
    static const Ostrum::String key = Ostrum::String::fromUTF8("profile");
    return key;
}

const Ostrum::String& packRatingKey()
{
    static const Ostrum::String key = Ostrum::String::fromUTF8("rating");
    return key;
}

} // namespace ViewConstants
