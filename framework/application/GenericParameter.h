#pragma once

#include "framework/application/units/ParameterRange.h"
#include "framework/core/Array.h"
#include "framework/core/OwnedPointersArray.h"
#include "framework/core/String.h"

namespace Ostrum
{

/** One part [start, end) of the normalised range 0..1 of a parameter shown as text, with the
    real range that part maps onto. */
template <typename T>
class ParameterRangeSlice
{
public:
    ParameterRangeSlice(T sliceStart, T sliceEnd, const ParameterRange& sliceRange) : start(sliceStart), end(sliceEnd), range(sliceRange) {}

    virtual ~ParameterRangeSlice() = default;

    /** start, end, endIncluded and every field of the ranges are equal. */
    virtual bool equals(const ParameterRangeSlice& other) const
    {
        return start == other.start && end == other.end && endIncluded == other.endIncluded && range == other.range;
    }

    virtual bool differs(const ParameterRangeSlice& other) const { return !equals(other); }

    /** The text of the normalised value v. */
    virtual String text(T v) const = 0;

    /** The text with its unit; here the text itself. */
    virtual String textWithUnit(T v) const { return text(v); }

    /** Whether a typed number can be read through this slice's real range. Label slices have no
        real range to read a number into. */
    virtual bool hasRealRange() const { return true; }

    /** The real value of the normalised value v inside this slice:
        t = (v - start) / (end - start) through the range's curve onto min..max. */
    T realValueOf(T v) const;

    T start;
    T end;

    /** The slice also covers the normalised value end itself. */
    bool endIncluded = false;

    ParameterRange range;
};

/** A slice shown as a formatted number with a unit. */
template <typename T>
class NumericParameterRangeSlice : public ParameterRangeSlice<T>
{
public:
    /** format: a printf-style format for one floating-point number, for example "%.1f". */
    NumericParameterRangeSlice(T sliceStart, T sliceEnd, const ParameterRange& sliceRange, const String& unit, const String& numberFormat)
        : ParameterRangeSlice<T>(sliceStart, sliceEnd, sliceRange), unitText(unit), format(numberFormat)
    {
    }

    /** The real value formatted with format (exactly 0 is written as "0"). */
    String text(T v) const override;

    /** text, a blank and the unit, without blanks at either end (an empty unit leaves the number
        alone). */
    String textWithUnit(T v) const override;

    String unitText;
    String format;
};

/** A slice shown as a fixed label, for example "OFF" at the bottom of a gain knob. */
template <typename T>
class LabeledParameterRangeSlice : public ParameterRangeSlice<T>
{
public:
    /** endIncluded false, range 0..1 linear. */
    LabeledParameterRangeSlice(T sliceStart, T sliceEnd, const String& sliceLabel)
        : ParameterRangeSlice<T>(sliceStart, sliceEnd, ParameterRange()), label(sliceLabel)
    {
    }

    String text(T) const override { return label; }
    bool hasRealRange() const override { return false; }

    String label;
};

/** The text side of one normalised parameter: it cuts 0..1 into range slices and converts both
    ways, from a normalised value to text and from typed text to a normalised or a real value.

    Typed text is prepared before it is read: blanks are removed at both ends, the text and the
    unit are lower-cased, and when the text ends with the unit it is cut before the unit's first
    occurrence and trimmed again ("+12 dB", "12db" and "12" read alike).

    The value operations need a normalised value that some slice covers; the constructors make the
    slices cover 0..1 with the last one closed. A value no slice covers (below 0, above 1, NaN)
    gives the value itself as real value and an empty text. */
template <typename T>
class GenericParameter
{
public:
    /** Takes the slices (and their ownership) in order; they must stand in ascending order of
        start and together cover 0..1. The last slice gets endIncluded. */
    GenericParameter(const String& parameterName, T initialValue, const Array<ParameterRangeSlice<T>*>& sliceList);

    /** One numeric slice over [0, 1] (end included) with the range, unit and format; the
        parameter's unit is the same. */
    GenericParameter(const String& parameterName, T initialValue, const ParameterRange& range, const String& unit, const String& format);

    virtual ~GenericParameter() = default;

    GenericParameter(const GenericParameter&) = delete;
    GenericParameter& operator=(const GenericParameter&) = delete;

    virtual T getRealValue() const { return realValueOf(value); }
    virtual String getText() const { return textOf(value); }

    /** textWithUnit of slice index at the current value. */
    virtual String getSliceText(int index) const;

    /** Typed text to a real value: true, with out set, when the text is one number that lies in a
        slice's real range (an excluded end does not count); false, with out unchanged, otherwise. */
    virtual bool parseRealValue(const String& typed, T& out) const;

    /** Typed text to a normalised value. With matchLabels false: a number inside a slice's real
        range maps through that slice; a number below the first range's min gives 0 and one above
        the last range's max gives 1; a number in a gap between slices, or text that is not a
        number, gives false and leaves out unchanged. With matchLabels true the text is compared
        with the labels (trimmed, lower case) and the first equal one gives the middle of its
        slice. */
    virtual bool parseNormalisedValue(const String& typed, T& out) const;

    virtual String getTextWithUnit() const { return textWithUnitOf(value); }
    virtual void setValue(T v) { value = v; }
    virtual T realValueOf(T v) const;
    virtual String textOf(T v) const;
    virtual String textWithUnitOf(T v) const;

    int getSliceCount() const noexcept { return slices.getCount(); }
    const ParameterRangeSlice<T>& getSlice(int index) const noexcept { return *slices[index]; }

    String name;
    T value;
    T defaultValue;

    /** The unit typed text may end with. */
    String unitText;

    /** Read typed text as a label instead of a number. */
    bool matchLabels = false;

protected:
    /** The first slice covering the normalised value v, or null. */
    const ParameterRangeSlice<T>* sliceOfNormalised(T v) const;

    /** The first slice with a real range covering the real value x, or null. */
    const ParameterRangeSlice<T>* sliceOfReal(T x) const;

    /** The text trimmed, lower-cased and cut before the unit, as described above. */
    String prepareTypedText(const String& typed) const;

    OwnedPointersArray<ParameterRangeSlice<T>> slices;
};

/** A GenericParameter<float> built from one range, the common case of a text field. */
class ParameterTextToValueMapper : public GenericParameter<float>
{
public:
    /** Named "ParameterTextToValueMapper", value 0.5, range min..max with the curve made from the
        kind, format "%.<decimals>f". */
    ParameterTextToValueMapper(float min, float max, int32_t curveKind, int decimals, const String& unit);
};

extern template class ParameterRangeSlice<float>;
extern template class NumericParameterRangeSlice<float>;
extern template class LabeledParameterRangeSlice<float>;
extern template class GenericParameter<float>;

} // namespace Ostrum
