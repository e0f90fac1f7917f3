#include "framework/application/GenericParameter.h"

#include "framework/core/NumberText.h"

#include <cfloat>
#include <cstdlib>

namespace Ostrum
{

namespace
{
constexpr uint32_t blank = 32;

String lowerCased(const String& text)
{
    if (text.isEmpty())
        return text;
    uint32_t* codePoints = decodeUTF8(text.toUTF8());
    toLowerCaseCodePoints(codePoints);
    char* bytes = encodeUTF8(codePoints);
    std::free(codePoints);
    return String::fromOwnedBuffer(bytes);
}

/** Reads the whole text as one number; a magnitude beyond the float range becomes an infinity. */
bool readNumber(const String& text, float& out)
{
    const char* bytes = text.toUTF8();
    if (bytes == nullptr || !isNumberText(bytes))
        return false;
    const double x = parseDouble(bytes);
    if (x > static_cast<double>(FLT_MAX))
        out = HUGE_VALF;
    else if (x < -static_cast<double>(FLT_MAX))
        out = -HUGE_VALF;
    else
        out = static_cast<float>(x);
    return true;
}
} // namespace

//==================================================================================================
// Slices

template <typename T>
T ParameterRangeSlice<T>::realValueOf(T v) const
{
    const T t = (v - start) / (end - start);
    return range.mapThroughResponseCurve(t);
}

template <typename T>
String NumericParameterRangeSlice<T>::text(T v) const
{
    const char* f = format.toUTF8();
    return String::fromFloat(static_cast<float>(this->realValueOf(v)), f != nullptr ? f : "%f");
}

template <typename T>
String NumericParameterRangeSlice<T>::textWithUnit(T v) const
{
    return text(v).concatenateUTF8(" ").concatenate(unitText).trimCharacter(blank);
}

//==================================================================================================
// GenericParameter

template <typename T>
GenericParameter<T>::GenericParameter(const String& parameterName, T initialValue, const Array<ParameterRangeSlice<T>*>& sliceList)
    : name(parameterName), value(initialValue), defaultValue(initialValue)
{
    for (int i = 0; i < sliceList.getCount(); ++i)
        if (sliceList[i] != nullptr)
            slices.add(sliceList[i]);
    if (slices.getCount() > 0)
        slices[slices.getCount() - 1]->endIncluded = true;
}

template <typename T>
GenericParameter<T>::GenericParameter(const String& parameterName, T initialValue, const ParameterRange& range, const String& unit,
                                      const String& format)
    : name(parameterName), value(initialValue), defaultValue(initialValue), unitText(unit)
{
    auto* slice = new NumericParameterRangeSlice<T>(T(0), T(1), range, unit, format);
    slice->endIncluded = true;
    slices.add(slice);
}

template <typename T>
const ParameterRangeSlice<T>* GenericParameter<T>::sliceOfNormalised(T v) const
{
    for (int i = 0; i < slices.getCount(); ++i)
    {
        const ParameterRangeSlice<T>* s = slices[i];
        if (v == s->end ? s->endIncluded : (s->start <= v && v < s->end))
            return s;
    }
    return nullptr;
}

template <typename T>
const ParameterRangeSlice<T>* GenericParameter<T>::sliceOfReal(T x) const
{
    for (int i = 0; i < slices.getCount(); ++i)
    {
        const ParameterRangeSlice<T>* s = slices[i];
        if (!s->hasRealRange())
            continue;
        const ParameterRange& r = s->range;
        const bool inside = x == r.min ? r.includesMin : (x == r.max ? r.includesMax : (r.min < x && x < r.max));
        if (inside)
            return s;
    }
    return nullptr;
}

template <typename T>
String GenericParameter<T>::getSliceText(int index) const
{
    if (index < 0 || index >= slices.getCount())
        return String();
    return slices[index]->textWithUnit(value);
}

template <typename T>
T GenericParameter<T>::realValueOf(T v) const
{
    const ParameterRangeSlice<T>* s = sliceOfNormalised(v);
    return s != nullptr ? s->realValueOf(v) : v;
}

template <typename T>
String GenericParameter<T>::textOf(T v) const
{
    const ParameterRangeSlice<T>* s = sliceOfNormalised(v);
    return s != nullptr ? s->text(v) : String::fromUTF8("");
}

template <typename T>
String GenericParameter<T>::textWithUnitOf(T v) const
{
    const ParameterRangeSlice<T>* s = sliceOfNormalised(v);
    return s != nullptr ? s->textWithUnit(v) : String::fromUTF8("");
}

template <typename T>
String GenericParameter<T>::prepareTypedText(const String& typed) const
{
    String text = lowerCased(typed.trimCharacter(blank));
    const String unit = lowerCased(unitText);
    if (!unit.isEmpty() && text.endsWith(unit))
        text = text.substring(0, text.indexOf(unit)).trimCharacter(blank);
    return text;
}

template <typename T>
bool GenericParameter<T>::parseRealValue(const String& typed, T& out) const
{
    float x = 0.0f;
    if (!readNumber(prepareTypedText(typed), x))
        return false;
    if (sliceOfReal(static_cast<T>(x)) == nullptr)
        return false;
    out = static_cast<T>(x);
    return true;
}

template <typename T>
bool GenericParameter<T>::parseNormalisedValue(const String& typed, T& out) const
{
    const String text = prepareTypedText(typed);

    if (matchLabels)
    {
        for (int i = 0; i < slices.getCount(); ++i)
        {
            const ParameterRangeSlice<T>* s = slices[i];
            if (s->hasRealRange())
                continue;
            if (lowerCased(s->text(s->start).trimCharacter(blank)) == text)
            {
                out = s->start + (s->end - s->start) * T(0.5);
                return true;
            }
        }
        return false;
    }

    float number = 0.0f;
    if (!readNumber(text, number))
        return false;
    const T x = static_cast<T>(number);

    if (const ParameterRangeSlice<T>* s = sliceOfReal(x))
    {
        out = s->start + (s->end - s->start) * s->range.toNormalised(x, true);
        return true;
    }

    // Outside every slice: below the lowest range is the bottom of the travel, above the highest
    // the top. A number that falls in a gap between two slices names no value and is refused.
    const ParameterRangeSlice<T>* first = nullptr;
    const ParameterRangeSlice<T>* last = nullptr;
    for (int i = 0; i < slices.getCount(); ++i)
    {
        if (!slices[i]->hasRealRange())
            continue;
        if (first == nullptr)
            first = slices[i];
        last = slices[i];
    }
    if (first == nullptr)
        return false;
    if (x < first->range.min)
    {
        out = T(0);
        return true;
    }
    if (x > last->range.max)
    {
        out = T(1);
        return true;
    }
    return false;
}

//==================================================================================================

namespace
{
String decimalsFormat(int decimals) { return String::fromUTF8("%.").concatenateInt(decimals).concatenateUTF8("f"); }
} // namespace

ParameterTextToValueMapper::ParameterTextToValueMapper(float min, float max, int32_t curveKind, int decimals, const String& unit)
    : GenericParameter<float>(String::fromUTF8("ParameterTextToValueMapper"), 0.5f, ParameterRange(min, max, curveKind), unit,
                              decimalsFormat(decimals))
{
}

template class ParameterRangeSlice<float>;
template class NumericParameterRangeSlice<float>;
template class LabeledParameterRangeSlice<float>;
template class GenericParameter<float>;

} // namespace Ostrum
