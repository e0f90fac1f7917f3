#pragma once

#include "framework/application/MidiLearnHandler.h"
#include "framework/application/units/Program.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <cstdint>
#include <vector>

/** The rows of the MIDI settings tables, made from the bindings the MIDI learn handler published
    (never its live tables: the audio thread's learns change those while the message thread
    reads). Everything here is plain data, so the tables' contents, texts and orders are tested
    without a toolkit. */
namespace MidiBindingRows
{

/** One row: a copy of one binding, or a feature's place-holder row without a message. */
struct Row
{
    int32_t target = -1;
    Ostrum::String name;
    /** 0 control change, 1 program change, 2 expression, 3 none. */
    int32_t messageKind = 3;
    /** Controller or program number 0-127; 255 means no message. */
    uint8_t messageNumber = 255;
    float min = 0.0f;
    float max = 1.0f;
    /** The binding's data (feature rows); null in parameter rows. */
    Ostrum::Variant data;
    bool tap = false;
};

/** "CC # 007", "PC # 042", " # 042" (kind none), "N.A. # ..." (unknown kind), "None" without a
    message. */
Ostrum::String messageText(const Row& row);

/** The two orders of the tables' sortable columns; each compares like strcmp (unsigned bytes)
    and answers -1, 0 or 1. */
int compareNames(const Row& a, const Row& b);
int compareMessages(const Row& a, const Row& b);
using Comparator = int (*)(const Row&, const Row&);

/** Sorts rows first to last inclusive with the tables' quicksort (equal rows keep no order). */
void sort(std::vector<Row>& rows, Comparator compare, int first, int last, bool ascending);

/** The parameter bindings of one scope, CC table first, in the tables' own orders, without the
    feature bindings; names from the handler's parameter list (a target outside it shows
    "Parameter " and its number, so nothing reads outside the list). Sorted when two or more. */
std::vector<Row> parameterRows(const Ostrum::MidiLearnHandler::BindingsReader& reader, const Ostrum::Program& names, bool globalScope,
                               Comparator compare, bool ascending);

/** The feature bindings of the global scope, then place-holder rows for "Preset - Next" and
    "Preset - Previous" when they have no binding. Sorted when two or more. */
std::vector<Row> featureRows(const Ostrum::MidiLearnHandler::BindingsReader& reader, Comparator compare, bool ascending);

/** The Content column of a feature row: "Bank : Preset" when its data names both (a "Default"
    bank or preset reads "User Presets 1" / "User Preset 1"), else " -". */
Ostrum::String contentText(const Row& row);

/** The width of a column that fills a list box of listWidth: trunc((listWidth - 8) x share), 0
    for an unknown column. */
int columnWidth(bool featureTable, int columnId, int listWidth);

} // namespace MidiBindingRows
