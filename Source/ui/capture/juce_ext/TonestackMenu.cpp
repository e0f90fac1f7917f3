/*
 * Builds the tone stack chooser from one constant table of brand and key pairs. The brand names
 * are derived from that table once, and each fill walks them in order, looking every key up in the
 * trace vocabulary to get its id, kind and display name. The vocabulary decides what appears,
 * while the table decides only grouping and order.
 */
#include "Source/ui/capture/juce_ext/TonestackMenu.h"

#include "Source/processor/TraceVocabulary.h"

#include "framework/core/juce_ext/JuceString.h"

#include <array>

namespace TonestackMenu
{
namespace
{
namespace tv = Ostrum::TraceVocabulary;

/** Every branded model by key, in menu order (brands alphabetical, models in table order). */
struct Branded
{
    const char* brand;
    const char* key;
};
// Row order is menu order: a brand takes its place from its first row, and its models follow in
// row order. The array size must match the number of rows.
constexpr std::array<Branded, 31> branded = { {
    { "Ampeg", "TonestackModelAmpegSVT" },
    { "Bogner", "TonestackModelBognerUberschall" },
    { "Boss", "TonestackModelBossHM2" },
    { "Diezel", "TonestackModelDiezelHerbertCh2" },
    { "Diezel", "TonestackModelDiezelVH4" },
    { "Driftwood", "TonestackModelDriftwoodPurpleNightmareClean" },
    { "Driftwood", "TonestackModelDriftwoodPurpleNightmareLead" },
    { "EarthQuaker Devices", "TonestackModelEarthQuakerDevicesPlumes" },
    { "EVH", "TonestackModelEVH5150III" },
    { "Fender", "TonestackModelFenderBassman" },
    { "Fender", "TonestackModelFenderHotRodDeville" },
    { "Fender", "TonestackModelFenderTwin" },
    { "Hiwatt", "TonestackModelHiwattCustom100DR103" },
    { "Horizon Devices", "TonestackModelHorizonDevicesPrecisionDrive" },
    { "Ibanez", "TonestackModelIbanezTS9" },
    { "Klon", "TonestackModelKlonCentaur" },
    { "Marshall", "TonestackModelJCM800" },
    { "Marshall", "TonestackModelMarshallJTM45" },
    { "Marshall", "TonestackModelMarshallSL100" },
    { "Maxon", "TonestackModelMaxonOD808" },
    { "Mesa Boogie", "TonestackModelMesaDualRectifier2ChOrange" },
    { "Mesa Boogie", "TonestackModelMesaDualRectifier2ChRed" },
    { "Mesa Boogie", "TonestackModelMesaTripleCrown" },
    { "Orange", "TonestackModelOrangeRockerverbClean" },
    { "Orange", "TonestackModelOrangeRockerverbDirty" },
    { "Peavey", "TonestackModelPeavey5150" },
    { "Soldano", "TonestackModelSoldanoSLO100" },
    { "TC Electronic", "TonestackModelTCIntegratedPreamp" },
    { "Tech 21", "TonestackModelTech21BassDriverDI" },
    { "Vox", "TonestackModelVoxAC30" },
    { "Xotic", "TonestackModelXoticBBPreamp" },
} };
} // namespace

const juce::StringArray& brands()
{
    // Built on the first call and shared afterwards. Repeated brands collapse into their first
    // appearance, so the two Diezel rows give one name.
    static const juce::StringArray names = [] {
        juce::StringArray list;
        for (const Branded& b : branded)
            list.addIfNotAlreadyThere(b.brand);
        return list;
    }();
    return names;
}

void fill(juce::ComboBox& box, bool stomp)
{
    box.clear(juce::dontSendNotification);
    const int kind = stomp ? 1 : 0;
    const tv::TonestackModelEntry& generic =
        tv::findTonestackModelEntry(Ostrum::String::fromUTF8(stomp ? "TonestackModelGenericStomp" : "TonestackModelGenericAmp"));
    // The + 1 keeps ids off 0, which a combo box reserves for "nothing selected": model id 0
    // becomes item 1. A reader of the selection must subtract it again.
    if (!generic.displayName.isEmpty())
        box.getRootMenu()->addItem(generic.id + 1, Ostrum::juce_ext::toJuceString(generic.displayName));
    box.addSeparator();
    for (const juce::String& brand : brands())
    {
        juce::PopupMenu models;
        for (const Branded& b : branded)
        {
            if (brand != b.brand)
                continue;
            const tv::TonestackModelEntry& entry = tv::findTonestackModelEntry(Ostrum::String::fromUTF8(b.key));
            // The key is compared again so that a lookup answering with some other entry adds no
            // item under this brand.
            if (entry.kind == kind && Ostrum::juce_ext::toJuceString(entry.key) == b.key)
                models.addItem(entry.id + 1, Ostrum::juce_ext::toJuceString(entry.displayName));
        }
        // A brand whose models are all of the other kind gets no sub-menu.
        if (models.getNumItems() > 0)
            box.getRootMenu()->addSubMenu(brand, models);
    }
}

} // namespace TonestackMenu
