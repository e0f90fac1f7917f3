#pragma once

// Constants several views share with other parts of the product: the list separator of preset
// attributes, the preset browser's column order and filter columns, the messages with which the
// preset information strip steps the browsers, the tracing page's button texts and the keys of the
// per-pack settings. Each is made on first use and never changes afterwards, so a reader in any
// file sees it complete whatever the order in which the module's files are initialised.

#include "framework/core/String.h"

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace ViewConstants
{

/** "," : preset attributes hold several tokens separated by it. */
const juce::String& listSeparator();

/** The preset browser's 14 column ids in the order its header shows them (id n names column
    n - 1 of the browser's column list). */
const juce::Array<int>& presetBrowserColumnOrder();

/** The filter categories of the preset browser: (column id, column name) in the order offered. */
const std::vector<std::pair<int, juce::String>>& presetBrowserFilterColumns();

/** What the preset information strip's arrows send: the trace pair while a captured amplifier
    is loaded, the preset pair otherwise. */
const juce::String& nextProfileAction();
const juce::String& previousProfileAction();
const juce::String& nextTraceAction();
const juce::String& previousTraceAction();

/** The tracing page's start button texts, translated the first time they are asked for. */
const juce::String& startTracingText();
const juce::String& cancelTracingText();
const juce::String& restartTracingText();

/** The keys of one entry of a pack's rating list. */
const Ostrum::String& packProfileKey();
const Ostrum::String& packRatingKey();

} // namespace ViewConstants
