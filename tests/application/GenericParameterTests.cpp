#include "framework/application/GenericParameter.h"
#include "tests/application/TestText.h"

#include <gtest/gtest.h>

#include <string>

using namespace Ostrum;

namespace
{
using app_text::str;
using app_text::text;

/** A gain knob: "OFF" on [0, 1e-9), then -92..0 dB with one decimal. */
class GainKnob : public GenericParameter<float>
{
public:
    GainKnob() : GenericParameter<float>(str("Gain"), 1.0f, slicesOfAGainKnob()) { unitText = str("dB"); }

private:
    static Array<ParameterRangeSlice<float>*> slicesOfAGainKnob()
    {
        Array<ParameterRangeSlice<float>*> list;
        list.add(new LabeledParameterRangeSlice<float>(0.0f, 1e-9f, str("OFF")));
        list.add(new NumericParameterRangeSlice<float>(1e-9f, 1.0f, ParameterRange(-92.0f, 0.0f), str("dB"), str("%.1f")));
        return list;
    }
};

TEST(ParameterTextToValueMapper, ShowsValuesWithTheirUnit)
{
    ParameterTextToValueMapper mapper(-24.0f, 24.0f, 0, 1, str("dB"));
    EXPECT_EQ(text(mapper.name), "ParameterTextToValueMapper");
    EXPECT_EQ(mapper.value, 0.5f);
    EXPECT_EQ(text(static_cast<const NumericParameterRangeSlice<float>&>(mapper.getSlice(0)).format), "%.1f");

    EXPECT_EQ(text(mapper.textWithUnitOf(0.75f)), "12.0 dB");
    EXPECT_EQ(text(mapper.textWithUnitOf(0.5f)), "0 dB"); // exactly 0 is a bare 0
    EXPECT_EQ(text(mapper.textOf(0.0f)), "-24.0");
    EXPECT_EQ(text(mapper.textWithUnitOf(1.0f)), "24.0 dB"); // the last slice is closed
    EXPECT_EQ(mapper.realValueOf(0.25f), -12.0f);

    mapper.setValue(0.75f);
    EXPECT_EQ(mapper.getRealValue(), 12.0f);
    EXPECT_EQ(text(mapper.getText()), "12.0");
    EXPECT_EQ(text(mapper.getTextWithUnit()), "12.0 dB");
    EXPECT_EQ(text(mapper.getSliceText(0)), "12.0 dB");

    // No unit: the number alone, without a trailing blank.
    ParameterTextToValueMapper plain(0.0f, 10.0f, 0, 2, String());
    EXPECT_EQ(text(plain.textWithUnitOf(0.25f)), "2.50");
}

TEST(ParameterTextToValueMapper, ParsesTypedText)
{
    const ParameterTextToValueMapper mapper(-24.0f, 24.0f, 0, 1, str("dB"));
    struct Case
    {
        const char* typed;
        bool ok;
        float normalised;
    };
    const Case cases[] = {
        { "+12 db", true, 0.75f },                                                             // the unit matches in any letter case
        { "12", true, 0.75f },     { "  12dB  ", true, 0.75f }, { "12 dB 5 dB", true, 0.75f }, // cut before the first unit
        { "-24", true, 0.0f },     { "24 DB", true, 1.0f },     { "30 dB", true, 1.0f },       // above the range: the top
        { "-40", true, 0.0f },                                                                 // below it: the bottom
        { "twelve", false, 0.0f }, { "", false, 0.0f },         { "dB", false, 0.0f },
        { "12 d", false, 0.0f },   { "1e999", false, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        float out = -7.0f;
        EXPECT_EQ(mapper.parseNormalisedValue(str(c.typed), out), c.ok);
        EXPECT_EQ(out, c.ok ? c.normalised : -7.0f);
    }

    float real = -7.0f;
    EXPECT_FALSE(mapper.parseRealValue(str("30"), real));
    EXPECT_EQ(real, -7.0f);
    EXPECT_TRUE(mapper.parseRealValue(str("24"), real)); // the range includes its maximum
    EXPECT_EQ(real, 24.0f);
    EXPECT_TRUE(mapper.parseRealValue(str("-3.5 dB"), real));
    EXPECT_EQ(real, -3.5f);
}

TEST(ParameterTextToValueMapper, CurvedRangeReadsBackThroughTheInverseCurve)
{
    // 20..20000 Hz with the slow-start curve: text and typed text agree.
    const ParameterTextToValueMapper mapper(20.0f, 20000.0f, 1, 0, str("Hz"));
    for (float v : { 0.1f, 0.5f, 0.9f })
    {
        SCOPED_TRACE(v);
        const float real = mapper.realValueOf(v);
        float back = 0.0f;
        ASSERT_TRUE(mapper.parseNormalisedValue(String::fromFloat(real, "%.3f").concatenateUTF8(" Hz"), back));
        EXPECT_NEAR(back, v, 1e-5);
    }
}

TEST(GenericParameter, GainKnobWithAnOffLabel)
{
    GainKnob knob;
    ASSERT_EQ(knob.getSliceCount(), 2);
    EXPECT_FALSE(knob.getSlice(0).endIncluded);
    EXPECT_TRUE(knob.getSlice(1).endIncluded);

    EXPECT_EQ(text(knob.textWithUnitOf(0.0f)), "OFF");
    EXPECT_EQ(text(knob.textOf(0.0f)), "OFF");
    EXPECT_EQ(text(knob.textWithUnitOf(1.0f)), "0 dB");
    EXPECT_EQ(text(knob.textWithUnitOf(0.5f)), "-46.0 dB");

    struct Case
    {
        const char* typed;
        bool ok;
        float normalised;
    };
    const Case cases[] = {
        { "-92", true, 1e-9f }, // the bottom of the numeric slice
        { "-46 dB", true, 1e-9f + (1.0f - 1e-9f) * 0.5f },
        { "0 dB", true, 1.0f }, // the top, not the label below it
        { "0", true, 1.0f },
        { "0.5", true, 1.0f },  // above every range
        { "-100", true, 0.0f }, // below every range: OFF
        { "OFF", false, 0.0f }, // labels are not read while matchLabels is off
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        float out = -7.0f;
        EXPECT_EQ(knob.parseNormalisedValue(str(c.typed), out), c.ok);
        EXPECT_FLOAT_EQ(out, c.ok ? c.normalised : -7.0f);
    }

    // A number is a real value only inside a numeric slice's range.
    float real = -7.0f;
    EXPECT_FALSE(knob.parseRealValue(str("0.5"), real));
    EXPECT_TRUE(knob.parseRealValue(str("0"), real));
    EXPECT_EQ(real, 0.0f);

    // With matchLabels, typed text is compared with the labels.
    knob.matchLabels = true;
    float out = -7.0f;
    EXPECT_TRUE(knob.parseNormalisedValue(str("  off "), out));
    EXPECT_FLOAT_EQ(out, 0.5e-9f); // the middle of the label's slice
    out = -7.0f;
    EXPECT_FALSE(knob.parseNormalisedValue(str("-46"), out));
    EXPECT_EQ(out, -7.0f);
}

/** Two numeric slices whose real ranges leave a gap between 10 and 20, and a lower slice whose
    range excludes its minimum. */
class GappedParameter : public GenericParameter<float>
{
public:
    GappedParameter() : GenericParameter<float>(str("Gapped"), 0.0f, slices()) {}

private:
    static Array<ParameterRangeSlice<float>*> slices()
    {
        ParameterRange low(0.0f, 10.0f);
        low.includesMin = false;
        ParameterRange high(20.0f, 30.0f);
        Array<ParameterRangeSlice<float>*> list;
        list.add(new NumericParameterRangeSlice<float>(0.0f, 0.5f, low, String(), str("%.0f")));
        list.add(new NumericParameterRangeSlice<float>(0.5f, 1.0f, high, String(), str("%.0f")));
        return list;
    }
};

TEST(GenericParameter, RangeSliceParsingTable)
{
    const GappedParameter parameter;
    struct Case
    {
        const char* typed;
        bool normalisedOk;
        float normalised;
        bool realOk;
    };
    const Case cases[] = {
        { "5", true, 0.25f, true },   { "10", true, 0.5f, true }, // the low slice includes its maximum
        { "20", true, 0.5f, true },   { "25", true, 0.75f, true },
        { "15", false, 0.0f, false }, // in the gap: refused, nothing stale applied
        { "0", false, 0.0f, false },  // the excluded minimum lies in no slice and not below the first
        { "-1", true, 0.0f, false },  { "31", true, 1.0f, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        float out = -7.0f;
        EXPECT_EQ(parameter.parseNormalisedValue(str(c.typed), out), c.normalisedOk);
        EXPECT_EQ(out, c.normalisedOk ? c.normalised : -7.0f);
        float real = -7.0f;
        EXPECT_EQ(parameter.parseRealValue(str(c.typed), real), c.realOk);
    }
}

TEST(GenericParameter, NormalisedValueSlices)
{
    const GappedParameter parameter;
    EXPECT_EQ(text(parameter.textOf(0.0f)), "0");
    EXPECT_EQ(text(parameter.textOf(0.25f)), "5");
    EXPECT_EQ(text(parameter.textOf(0.5f)), "20"); // the end of the low slice is not included
    EXPECT_EQ(text(parameter.textOf(1.0f)), "30");
    // Outside every slice: an empty text and the value itself.
    EXPECT_EQ(text(parameter.textOf(1.5f)), "");
    EXPECT_EQ(parameter.realValueOf(-0.5f), -0.5f);
    EXPECT_EQ(text(parameter.getSliceText(5)), "");
}

TEST(ParameterRangeSlice, EqualityComparesEveryField)
{
    const LabeledParameterRangeSlice<float> a(0.0f, 0.5f, str("OFF"));
    LabeledParameterRangeSlice<float> b(0.0f, 0.5f, str("ON"));
    EXPECT_TRUE(a.equals(b)); // labels are not slice fields
    b.endIncluded = true;
    EXPECT_TRUE(a.differs(b));
    b.endIncluded = false;
    b.range.includesMax = false;
    EXPECT_FALSE(a.equals(b));
}

} // namespace
