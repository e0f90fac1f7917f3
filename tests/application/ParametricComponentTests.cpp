#include "framework/application/units/ParametricComponent.h"
#include "tests/application/TestText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Ostrum;

namespace
{
using app_text::str;
using app_text::text;

TEST(ParametricComponent, PlaceholdersAreNamedByTheirIndex)
{
    const ParametricComponent component(3, 0.5f);
    ASSERT_EQ(component.getParameterCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        const auto& p = component.getParameter(i);
        EXPECT_EQ(text(p.name), "Parameter " + std::to_string(i));
        EXPECT_EQ(text(p.info.displayName), text(p.name));
        EXPECT_EQ(p.value, 0.5f);
        EXPECT_EQ(p.defaultValue, 0.5f);
        EXPECT_EQ(p.info.range, ParameterRange(0.0f, 1.0f, 0));
        EXPECT_TRUE(p.info.range.includesMin);
        EXPECT_TRUE(p.info.range.includesMax);
        EXPECT_EQ(p.info.hostKind, 1);
        EXPECT_EQ(p.info.decimals, 2);
        EXPECT_TRUE(p.info.unitText.isEmpty());
        EXPECT_EQ(p.info.labels.getCount(), 0);
        EXPECT_EQ(p.info.flags, 0u);
        EXPECT_FALSE(p.info.valueToText);
        EXPECT_FALSE(p.info.isMeta);
        EXPECT_EQ(p.info.version, 1);
        EXPECT_EQ(p.info.owner, &p);
    }
    EXPECT_TRUE(component.getMetadataMap().isEmpty());

    // Letter case matters: "parameter 0" names no record.
    EXPECT_EQ(component.indexOfParameter(str("Parameter 0")), 0);
    EXPECT_EQ(component.indexOfParameter(str("parameter 0")), -1);
    EXPECT_EQ(component.indexOfParameter(str("Parameter 3")), -1);
}

TEST(ParametricComponent, InsertReplacesOnlyInsideTheRecords)
{
    ParametricComponent component(3, 0.5f);
    ParameterInfo info(-24.0f, 24.0f, 1, str("dB"), 1);

    component.insertParameter(3, str("Gain"), 0.25f, info, String(), false, 1);
    EXPECT_EQ(component.getParameterCount(), 3);
    EXPECT_EQ(component.indexOfParameter(str("Gain")), -1);

    component.insertParameter(1, str("Gain"), 0.25f, info, String(), true, 3);
    ASSERT_EQ(component.getParameterCount(), 3);
    const auto& gain = component.getParameter(1);
    EXPECT_EQ(text(gain.name), "Gain");
    EXPECT_EQ(text(gain.info.displayName), "Gain"); // an empty display name gives the name
    EXPECT_EQ(gain.value, 0.25f);
    EXPECT_EQ(gain.defaultValue, 0.25f);
    EXPECT_EQ(gain.info.owner, &gain);
    EXPECT_EQ(gain.info.range.curve.shape, 9.0f);
    EXPECT_EQ(text(gain.info.unitText), "dB");
    EXPECT_EQ(gain.info.decimals, 1);
    EXPECT_TRUE(gain.info.isMeta);
    EXPECT_EQ(gain.info.version, 3);
    EXPECT_EQ(text(component.getParameter(2).name), "Parameter 2");

    component.insertParameter(2, str("Level"), 1.0f, info, str("Output Level"), false, 1);
    EXPECT_EQ(text(component.getParameter(2).info.displayName), "Output Level");

    // A second record of the same name is unreachable by name.
    component.insertParameter(0, str("Gain"), 0.0f, info, String(), false, 1);
    EXPECT_EQ(component.indexOfParameter(str("Gain")), 0);

    // Out of the records on either side: nothing happens.
    component.insertParameter(-1, str("Other"), 0.0f, info, String(), false, 1);
    EXPECT_EQ(component.indexOfParameter(str("Other")), -1);
}

TEST(ParametricComponent, InsertIntoAnEmptyComponentAppends)
{
    ParametricComponent component(0, 0.5f);
    component.addParameter(7, str("Only"), 0.3f, ParameterRange(), String(), false, 1);
    ASSERT_EQ(component.getParameterCount(), 1);
    EXPECT_EQ(text(component.getParameter(0).name), "Only");
}

TEST(ParametricComponent, CopiedInfoOwnsItsFunction)
{
    int calls = 0;
    ParameterInfo info(0.0f, 10.0f, [&calls](float v, int) {
        ++calls;
        return String::fromFloat(v, "%.1f");
    });
    ParametricComponent component(1, 0.0f);
    component.insertParameter(0, str("Time"), 0.5f, info, String(), false, 1);
    info.valueToText = nullptr; // the record holds a copy

    const auto& record = component.getParameter(0);
    ASSERT_TRUE(record.info.valueToText);
    EXPECT_EQ(text(record.info.valueToText(2.5f, 8)), "2.5");
    EXPECT_EQ(calls, 1);

    // A copied component copies the records and points each info at its own record.
    const ParametricComponent copy(component);
    EXPECT_EQ(copy.getParameter(0).info.owner, &copy.getParameter(0));
    EXPECT_EQ(text(copy.getParameter(0).info.valueToText(1.0f, 8)), "1.0");
}

TEST(ParametricComponent, SettersActByIndexAndByName)
{
    ParametricComponent component(2, 0.5f);
    component.addParameter(0, str("Gain"), 0.5f, ParameterRange(-24.0f, 24.0f), String(), false, 1);

    component.setValue(0, 1.7f); // not clamped
    EXPECT_EQ(component.getParameter(0).value, 1.7f);
    component.setValueByName(str("Gain"), 0.2f);
    EXPECT_EQ(component.getParameter(0).value, 0.2f);
    component.setDefaultByName(str("Gain"), 0.9f);
    EXPECT_EQ(component.getParameter(0).defaultValue, 0.9f);

    // A name no record has changes nothing.
    component.setValueByName(str("gain"), 0.7f);
    EXPECT_EQ(component.getParameter(0).value, 0.2f);

    // The real-value setter clamps through the range.
    component.setRealValueByName(str("Gain"), 12.0f);
    EXPECT_EQ(component.getParameter(0).value, 0.75f);
    component.setRealValue(0, 99.0f);
    EXPECT_EQ(component.getParameter(0).value, 1.0f);

    component.setInfoByName(str("Gain"), ParameterRange(0.0f, 10.0f, 2));
    EXPECT_EQ(component.getParameter(0).info.range, ParameterRange(0.0f, 10.0f, 2));

    component.addFlags(1, 2);
    component.addFlagsByName(str("Parameter 1"), 4);
    EXPECT_EQ(component.getParameter(1).info.flags, 6u);

    // Indices outside the records are ignored.
    component.setValue(2, 0.1f);
    component.setDefault(-1, 0.1f);
}

TEST(ParametricComponent, MetadataEntries)
{
    ParametricComponent component(0, 0.5f);
    component.addMetadata(str("Cabinet"), Variant::fromUTF8("Open Back"));
    component.addMetadataFlags(str("Cabinet"), 4);
    component.setMetadataDefault(str("Cabinet"), Variant::fromUTF8("Closed Back"));

    const auto* entry = component.findMetadata(str("Cabinet"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->flags, 4u);
    EXPECT_EQ(text(entry->defaultValue.getString()), "Closed Back");

    // Adding a held key replaces the entry whole: flags 0, default the new value.
    component.addMetadata(str("Cabinet"), Variant(3));
    entry = component.findMetadata(str("Cabinet"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->flags, 0u);
    EXPECT_EQ(entry->value.getInt(), 3);
    EXPECT_EQ(entry->defaultValue.getInt(), 3);
    EXPECT_EQ(component.getMetadataMap().getCount(), 1);

    EXPECT_EQ(component.findMetadata(str("cabinet")), nullptr);
    EXPECT_EQ(&component.metadataValue(str("Missing")), &Variant::nullValue);

    // Setters on a key the component does not hold change nothing.
    component.setMetadataValue(str("Missing"), Variant(1));
    EXPECT_EQ(component.getMetadataMap().getCount(), 1);
}

/** Records every setter call that resetToDefaults makes. */
class RecordingComponent : public ParametricComponent
{
public:
    RecordingComponent() : ParametricComponent(3, 0.5f) {}

    void setValue(int index, float value) override
    {
        calls.push_back("value " + std::to_string(index));
        ParametricComponent::setValue(index, value);
    }

    void setMetadataValue(const String& key, const Variant& value) override
    {
        calls.push_back("metadata " + key.toStdString());
        ParametricComponent::setMetadataValue(key, value);
    }

    std::vector<std::string> calls;
};

TEST(ParametricComponent, ResetAndStoreDefaults)
{
    RecordingComponent component;
    component.addMetadata(str("A"), Variant(1));
    component.addMetadata(str("B"), Variant(2));
    component.ParametricComponent::setValue(0, 0.1f);
    component.ParametricComponent::setValue(2, 0.9f);
    component.ParametricComponent::setMetadataValue(str("A"), Variant(10));

    component.resetToDefaults(false);
    EXPECT_TRUE(component.calls.empty());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(component.getParameter(i).value, 0.5f);
    EXPECT_EQ(component.metadataValue(str("A")).getInt(), 1);

    component.resetToDefaults(true);
    ASSERT_EQ(component.calls.size(), 5u);
    EXPECT_EQ(component.calls[0], "value 0");
    EXPECT_EQ(component.calls[1], "value 1");
    EXPECT_EQ(component.calls[2], "value 2");
    // The metadata follow in map order, each once.
    EXPECT_NE(std::find(component.calls.begin() + 3, component.calls.end(), "metadata A"), component.calls.end());
    EXPECT_NE(std::find(component.calls.begin() + 3, component.calls.end(), "metadata B"), component.calls.end());

    component.ParametricComponent::setValue(1, 0.2f);
    component.ParametricComponent::setMetadataValue(str("B"), Variant(20));
    component.storeAsDefaults();
    EXPECT_EQ(component.getParameter(1).defaultValue, 0.2f);
    EXPECT_EQ(component.findMetadata(str("B"))->defaultValue.getInt(), 20);
}

} // namespace
