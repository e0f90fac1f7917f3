#include "framework/application/ParametricComponent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Ostrum;

namespace
{

String text(const char* utf8)
{
    return String::fromUTF8(utf8);
}

std::string str(const String& s)
{
    return s.toStdString();
}

TEST(ParametricComponent, PlaceholdersAreNamedByTheirIndex)
{
    const ParametricComponent component(3, 0.5f);
    ASSERT_EQ(component.getParameterCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        const auto& p = component.getParameter(i);
        EXPECT_EQ(str(p.name), "Parameter " + std::to_string(i));
        EXPECT_EQ(str(p.info.displayName), str(p.name));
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
    EXPECT_EQ(component.indexOfParameter(text("Parameter 0")), 0);
    EXPECT_EQ(component.indexOfParameter(text("parameter 0")), -1);
    EXPECT_EQ(component.indexOfParameter(text("Parameter 3")), -1);
}

TEST(ParametricComponent, InsertReplacesOnlyInsideTheRecords)
{
    ParametricComponent component(3, 0.5f);
    ParameterInfo info(-24.0f, 24.0f, 1, text("dB"), 1);

    component.insertParameter(3, text("Gain"), 0.25f, info, String(), false, 1);
    EXPECT_EQ(component.getParameterCount(), 3);
    EXPECT_EQ(component.indexOfParameter(text("Gain")), -1);

    component.insertParameter(1, text("Gain"), 0.25f, info, String(), true, 3);
    ASSERT_EQ(component.getParameterCount(), 3);
    const auto& gain = component.getParameter(1);
    EXPECT_EQ(str(gain.name), "Gain");
    EXPECT_EQ(str(gain.info.displayName), "Gain");  // an empty display name gives the name
    EXPECT_EQ(gain.value, 0.25f);
    EXPECT_EQ(gain.defaultValue, 0.25f);
    EXPECT_EQ(gain.info.owner, &gain);
    EXPECT_EQ(gain.info.range.curve.shape, 9.0f);
    EXPECT_EQ(str(gain.info.unitText), "dB");
    EXPECT_EQ(gain.info.decimals, 1);
    EXPECT_TRUE(gain.info.isMeta);
    EXPECT_EQ(gain.info.version, 3);
    EXPECT_EQ(str(component.getParameter(2).name), "Parameter 2");

    component.insertParameter(2, text("Level"), 1.0f, info, text("Output Level"), false, 1);
    EXPECT_EQ(str(component.getParameter(2).info.displayName), "Output Level");

    // A second record of the same name is unreachable by name.
    component.insertParameter(0, text("Gain"), 0.0f, info, String(), false, 1);
    EXPECT_EQ(component.indexOfParameter(text("Gain")), 0);

    // Out of the records on either side: nothing happens.
    component.insertParameter(-1, text("Other"), 0.0f, info, String(), false, 1);
    EXPECT_EQ(component.indexOfParameter(text("Other")), -1);
}

TEST(ParametricComponent, InsertIntoAnEmptyComponentAppends)
{
    ParametricComponent component(0, 0.5f);
    component.addParameter(7, text("Only"), 0.3f, ParameterRange(), String(), false, 1);
    ASSERT_EQ(component.getParameterCount(), 1);
    EXPECT_EQ(str(component.getParameter(0).name), "Only");
}

TEST(ParametricComponent, CopiedInfoOwnsItsFunction)
{
    int calls = 0;
    ParameterInfo info(0.0f, 10.0f, [&calls](float v, int) {
        ++calls;
        return String::fromFloat(v, "%.1f");
    });
    ParametricComponent component(1, 0.0f);
    component.insertParameter(0, text("Time"), 0.5f, info, String(), false, 1);
    info.valueToText = nullptr;  // the record holds a copy

    const auto& record = component.getParameter(0);
    ASSERT_TRUE(record.info.valueToText);
    EXPECT_EQ(str(record.info.valueToText(2.5f, 8)), "2.5");
    EXPECT_EQ(calls, 1);

    // A copied component copies the records and points each info at its own record.
    const ParametricComponent copy(component);
    EXPECT_EQ(copy.getParameter(0).info.owner, &copy.getParameter(0));
    EXPECT_EQ(str(copy.getParameter(0).info.valueToText(1.0f, 8)), "1.0");
}

TEST(ParametricComponent, SettersActByIndexAndByName)
{
    ParametricComponent component(2, 0.5f);
    component.addParameter(0, text("Gain"), 0.5f, ParameterRange(-24.0f, 24.0f), String(), false, 1);

    component.setValue(0, 1.7f);  // not clamped
    EXPECT_EQ(component.getParameter(0).value, 1.7f);
    component.setValueByName(text("Gain"), 0.2f);
    EXPECT_EQ(component.getParameter(0).value, 0.2f);
    component.setDefaultByName(text("Gain"), 0.9f);
    EXPECT_EQ(component.getParameter(0).defaultValue, 0.9f);

    // A name no record has changes nothing.
    component.setValueByName(text("gain"), 0.7f);
    EXPECT_EQ(component.getParameter(0).value, 0.2f);

    // The real-value setter clamps through the range.
    component.setRealValueByName(text("Gain"), 12.0f);
    EXPECT_EQ(component.getParameter(0).value, 0.75f);
    component.setRealValue(0, 99.0f);
    EXPECT_EQ(component.getParameter(0).value, 1.0f);

    component.setInfoByName(text("Gain"), ParameterRange(0.0f, 10.0f, 2));
    EXPECT_EQ(component.getParameter(0).info.range, ParameterRange(0.0f, 10.0f, 2));

    component.addFlags(1, 2);
    component.addFlagsByName(text("Parameter 1"), 4);
    EXPECT_EQ(component.getParameter(1).info.flags, 6u);

    // Indices outside the records are ignored.
    component.setValue(2, 0.1f);
    component.setDefault(-1, 0.1f);
}

TEST(ParametricComponent, MetadataEntries)
{
    ParametricComponent component(0, 0.5f);
    component.addMetadata(text("Cabinet"), Variant::fromUTF8("Open Back"));
    component.addMetadataFlags(text("Cabinet"), 4);
    component.setMetadataDefault(text("Cabinet"), Variant::fromUTF8("Closed Back"));

    const auto* entry = component.findMetadata(text("Cabinet"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->flags, 4u);
    EXPECT_EQ(str(entry->defaultValue.getString()), "Closed Back");

    // Adding a held key replaces the entry whole: flags 0, default the new value.
    component.addMetadata(text("Cabinet"), Variant(3));
    entry = component.findMetadata(text("Cabinet"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->flags, 0u);
    EXPECT_EQ(entry->value.getInt(), 3);
    EXPECT_EQ(entry->defaultValue.getInt(), 3);
    EXPECT_EQ(component.getMetadataMap().getCount(), 1);

    EXPECT_EQ(component.findMetadata(text("cabinet")), nullptr);
    EXPECT_EQ(&component.metadataValue(text("Missing")), &Variant::nullValue);

    // Setters on a key the component does not hold change nothing.
    component.setMetadataValue(text("Missing"), Variant(1));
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
    component.addMetadata(text("A"), Variant(1));
    component.addMetadata(text("B"), Variant(2));
    component.ParametricComponent::setValue(0, 0.1f);
    component.ParametricComponent::setValue(2, 0.9f);
    component.ParametricComponent::setMetadataValue(text("A"), Variant(10));

    component.resetToDefaults(false);
    EXPECT_TRUE(component.calls.empty());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(component.getParameter(i).value, 0.5f);
    EXPECT_EQ(component.metadataValue(text("A")).getInt(), 1);

    component.resetToDefaults(true);
    ASSERT_EQ(component.calls.size(), 5u);
    EXPECT_EQ(component.calls[0], "value 0");
    EXPECT_EQ(component.calls[1], "value 1");
    EXPECT_EQ(component.calls[2], "value 2");
    // The metadata follow in map order, each once.
    EXPECT_NE(std::find(component.calls.begin() + 3, component.calls.end(), "metadata A"), component.calls.end());
    EXPECT_NE(std::find(component.calls.begin() + 3, component.calls.end(), "metadata B"), component.calls.end());

    component.ParametricComponent::setValue(1, 0.2f);
    component.ParametricComponent::setMetadataValue(text("B"), Variant(20));
    component.storeAsDefaults();
    EXPECT_EQ(component.getParameter(1).defaultValue, 0.2f);
    EXPECT_EQ(component.findMetadata(text("B"))->defaultValue.getInt(), 20);
}

} // namespace
