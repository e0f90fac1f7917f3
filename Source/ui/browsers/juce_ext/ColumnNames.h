#pragma once

// The names of a browser table's columns, made once from its list of sources (column name and the
// program metadata key it is read from, none for columns that are not metadata): the column
// names and attribute names by column number (1 on, 0 empty), and the identifiers and keys the
// row builders use by index (column - 1), so rebuilding thousands of rows makes no names.

#include "Source/ui/browsers/juce_ext/BrowserRows.h"
#include "framework/core/String.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstddef>

namespace RigvaleBrowsers
{

struct ColumnSource
{
    const char* column;
    const char* key;
};

template <std::size_t count>
class ColumnNames
{
public:
    explicit ColumnNames(const std::array<ColumnSource, count>& sources)
    {
        columns.add(juce::String());
        attributeNames.add(juce::String());
        for (std::size_t k = 0; k < count; ++k)
        {
            columns.add(sources[k].column);
            attributeNames.add(BrowserRows::attributeName(sources[k].column));
            attributes[k] = juce::Identifier(attributeNames[static_cast<int>(k) + 1]);
            if (sources[k].key != nullptr)
                keys[k] = Ostrum::String::fromUTF8(sources[k].key);
        }
    }

    /** The column name of a column number; empty outside 1 to count. */
    const juce::String& columnName(int column) const
    {
        static const juce::String none;
        return column >= 1 && column <= static_cast<int>(count) ? columns.getReference(column) : none;
    }

    juce::StringArray columns;
    juce::StringArray attributeNames;
    std::array<juce::Identifier, count> attributes;
    std::array<Ostrum::String, count> keys;
};

} // namespace RigvaleBrowsers
