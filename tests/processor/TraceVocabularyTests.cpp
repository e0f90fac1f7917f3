/*
 * Pins the lookup tables and string mappings of the trace vocabulary to literal values kept in the
 * tests. A key goes through the entry lookup and the two id mappings, and what comes back is
 * compared with the expected row. Further tests cover unknown keys, check the player ids against
 * the neural player's own list, and walk the trace keys and display types by casting loop counters
 * to enums. The order of the expected rows therefore matters as much as their text. The tests
 * share only constant data and can run in any order.
 */
#include "Source/neural/NeuralTracePlayerVocabulary.h"
#include "Source/processor/TraceVocabulary.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace
{
using namespace Ostrum;
using namespace Ostrum::TraceVocabulary;

String text(const char* s) { return String::fromUTF8(s); }

// One expected model. A row's position is part of the expectation, since its index is compared
// with the entry's id, so a row inserted in the middle shifts every id after it.
struct Row
{
    const char* key;
    const char* displayName;
    int kind;
    int toneControls;
    // Several keys may share one player id: the TS9 row expects MaxonOD808, as do the OD808 and
    // Generic Stomp rows. From the Hot Rod DeVille row to the last, the player id is the key
    // itself.
    const char* playerId;
    // Mostly the key behind a NeuralMimeon prefix. The two generic rows and the TS9 row differ:
    // they carry the chain id of the JCM800 or the OD808.
    const char* chainId;
};

// Written out from the product's list of models, independently of the table in the code.
const Row rows[tonestackModelCount] = {
    { "TonestackModelGenericAmp", "Generic Amp", 0, 2, "MarshallJCM800", "NeuralMimeonTonestackModelJCM800" },
    { "TonestackModelGenericStomp", "Generic Stomp", 1, 0, "MaxonOD808", "NeuralMimeonTonestackModelMaxonOD808" },
    { "TonestackModelFenderBassman", "Bassman", 0, 2, "FenderBassman", "NeuralMimeonTonestackModelFenderBassman" },
    { "TonestackModelJCM800", "JCM800", 0, 2, "MarshallJCM800", "NeuralMimeonTonestackModelJCM800" },
    { "TonestackModelVoxAC30", "AC30", 0, 2, "VoxAC30", "NeuralMimeonTonestackModelVoxAC30" },
    { "TonestackModelBognerUberschall", "Uberschall", 0, 2, "BognerUberschall", "NeuralMimeonTonestackModelBognerUberschall" },
    { "TonestackModelEVH5150III", "5150 III", 0, 2, "EVH5150III", "NeuralMimeonTonestackModelEVH5150III" },
    { "TonestackModelPeavey5150", "5150", 0, 2, "Peavey5150", "NeuralMimeonTonestackModelPeavey5150" },
    { "TonestackModelMesaTripleCrown", "Triple Crown", 0, 2, "MesaBoogieTripleCrown", "NeuralMimeonTonestackModelMesaTripleCrown" },
    { "TonestackModelDiezelVH4", "VH4", 0, 2, "DiezelVH4", "NeuralMimeonTonestackModelDiezelVH4" },
    { "TonestackModelAmpegSVT", "SVT", 0, 2, "AmpegSVT", "NeuralMimeonTonestackModelAmpegSVT" },
    { "TonestackModelDiezelHerbertCh2", "Herbert - Channel 2", 0, 2, "DiezelHerbertCh2", "NeuralMimeonTonestackModelDiezelHerbertCh2" },
    { "TonestackModelDriftwoodPurpleNightmareClean", "Purple Nightmare - Clean Channel", 0, 2, "DriftwoodPurpleNightmareClean",
      "NeuralMimeonTonestackModelDriftwoodPurpleNightmareClean" },
    { "TonestackModelDriftwoodPurpleNightmareLead", "Purple Nightmare - Lead Channel", 0, 2, "DriftwoodPurpleNightmareLead",
      "NeuralMimeonTonestackModelDriftwoodPurpleNightmareLead" },
    { "TonestackModelOrangeRockerverbClean", "Rockerverb - Clean Channel", 0, 1, "OrangeRockerverbClean",
      "NeuralMimeonTonestackModelOrangeRockerverbClean" },
    { "TonestackModelOrangeRockerverbDirty", "Rockerverb - Dirty Channel", 0, 2, "OrangeRockerverbDirty",
      "NeuralMimeonTonestackModelOrangeRockerverbDirty" },
    { "TonestackModelSoldanoSLO100", "SLO-100", 0, 2, "SoldanoSLO100", "NeuralMimeonTonestackModelSoldanoSLO100" },
    { "TonestackModelBossHM2", "HM-2", 1, 1, "BossHM2", "NeuralMimeonTonestackModelBossHM2" },
    { "TonestackModelHorizonDevicesPrecisionDrive", "Precision Drive", 1, 0, "HorizonDevicesPrecisionDrive",
      "NeuralMimeonTonestackModelHorizonDevicesPrecisionDrive" },
    { "TonestackModelMaxonOD808", "OD808", 1, 0, "MaxonOD808", "NeuralMimeonTonestackModelMaxonOD808" },
    { "TonestackModelIbanezTS9", "TS9", 1, 0, "MaxonOD808", "NeuralMimeonTonestackModelMaxonOD808" },
    { "TonestackModelXoticBBPreamp", "BB Preamp", 1, 1, "XoticBBPreamp", "NeuralMimeonTonestackModelXoticBBPreamp" },
    { "TonestackModelFenderHotRodDeville", "Hot Rod DeVille", 0, 2, "TonestackModelFenderHotRodDeville",
      "NeuralMimeonTonestackModelFenderHotRodDeville" },
    { "TonestackModelFenderTwin", "Twin", 0, 2, "TonestackModelFenderTwin", "NeuralMimeonTonestackModelFenderTwin" },
    { "TonestackModelHiwattCustom100DR103", "Custom 100 DR103", 0, 2, "TonestackModelHiwattCustom100DR103",
      "NeuralMimeonTonestackModelHiwattCustom100DR103" },
    { "TonestackModelMarshallJTM45", "JTM45", 0, 2, "TonestackModelMarshallJTM45", "NeuralMimeonTonestackModelMarshallJTM45" },
    { "TonestackModelMarshallSL100", "SL100", 0, 2, "TonestackModelMarshallSL100", "NeuralMimeonTonestackModelMarshallSL100" },
    { "TonestackModelMesaDualRectifier2ChOrange", "Dual Rectifier 2Ch - Orange Channel", 0, 2, "TonestackModelMesaDualRectifier2ChOrange",
      "NeuralMimeonTonestackModelMesaDualRectifier2ChOrange" },
    { "TonestackModelMesaDualRectifier2ChRed", "Dual Rectifier 2Ch - Red Channel", 0, 2, "TonestackModelMesaDualRectifier2ChRed",
      "NeuralMimeonTonestackModelMesaDualRectifier2ChRed" },
    { "TonestackModelEarthQuakerDevicesPlumes", "Plumes", 1, 0, "TonestackModelEarthQuakerDevicesPlumes",
      "NeuralMimeonTonestackModelEarthQuakerDevicesPlumes" },
    { "TonestackModelKlonCentaur", "Centaur", 1, 0, "TonestackModelKlonCentaur", "NeuralMimeonTonestackModelKlonCentaur" },
    { "TonestackModelTCIntegratedPreamp", "Integrated Preamplifier", 1, 1, "TonestackModelTCIntegratedPreamp",
      "NeuralMimeonTonestackModelTCIntegratedPreamp" },
    { "TonestackModelTech21BassDriverDI", "Bass Driver DI", 1, 1, "TonestackModelTech21BassDriverDI",
      "NeuralMimeonTonestackModelTech21BassDriverDI" },
};

TEST(TraceVocabulary, EveryTonestackRowAndBothMappings)
{
    const auto& table = tonestackModelTable();
    // Relies on exactly tonestackModelCount rows being written out: extra rows don't compile, but
    // missing ones would be zero-filled and reach the lookup with a null key.
    for (int id = 0; id < tonestackModelCount; ++id)
    {
        const Row& row = rows[id];
        SCOPED_TRACE(row.key);
        const TonestackModelEntry& entry = findTonestackModelEntry(text(row.key));
        // Compares addresses, not contents: the lookup has to return a reference into the table
        // itself, at the position equal to the id. A copy with equal fields would fail.
        EXPECT_EQ(&entry, &table[(size_t)id]);
        EXPECT_EQ(entry.id, id);
        // Converted to std::string so that the text is compared; two char pointers would be
        // compared by address.
        EXPECT_EQ(entry.displayName.toStdString(), row.displayName);
        EXPECT_EQ(entry.kind, row.kind);
        EXPECT_EQ(entry.toneControls, row.toneControls);
        EXPECT_EQ(mapTonestackModelIdForPlayer(text(row.key)).toStdString(), row.playerId);
        EXPECT_EQ(mapTonestackModelId(text(row.key)).toStdString(), row.chainId);
    }
}

TEST(TraceVocabulary, KeysOutsideTheTableFallBackToTheGenericAmp)
{
    // Player ids are not keys, and keys compare in exact letter case.
    for (const char* key : { "", "AmpegSVT", "MarshallJCM800", "TonestackModelIbanezts9", "tonestackmodelgenericamp", "Nonsense" })
    {
        SCOPED_TRACE(key);
        const TonestackModelEntry& entry = findTonestackModelEntry(text(key));
        EXPECT_EQ(entry.id, 0);
        EXPECT_EQ(entry.displayName.toStdString(), "Generic Amp");
        // The mappings fall back as the lookup does. The key "AmpegSVT" gives MarshallJCM800 here,
        // although it is itself a valid player id.
        EXPECT_EQ(mapTonestackModelIdForPlayer(text(key)).toStdString(), "MarshallJCM800");
        EXPECT_EQ(mapTonestackModelId(text(key)).toStdString(), "NeuralMimeonTonestackModelJCM800");
    }
    EXPECT_EQ(defaultTonestackModel().toStdString(), "TonestackModelGenericAmp");
}

TEST(TraceVocabulary, EveryPlayerIdOfThePreviewMappingIsAPlayerTonestackAndAllThirtyAreReached)
{
    std::set<std::string> playerIds;
    for (int i = 0; i < TracePlayerVocabulary::tonestackIdCount; ++i)
        playerIds.insert(TracePlayerVocabulary::tonestackId(i).toStdString());
    // The set drops repeats, so this counts distinct ids. The expected rows above agree: 33 keys,
    // less one repeat of MarshallJCM800 and two of MaxonOD808, leave 30.
    EXPECT_EQ(playerIds.size(), 30u);
    std::set<std::string> reached;
    for (const TonestackModelEntry& entry : tonestackModelTable())
    {
        EXPECT_TRUE(playerIds.count(entry.playerId.toStdString())) << entry.playerId.toStdString();
        reached.insert(entry.playerId.toStdString());
    }
    // The loop has checked that each mapped id is known to the player; equality adds the reverse,
    // that no player id is left without a key leading to it.
    EXPECT_EQ(reached, playerIds);
}

TEST(TraceVocabulary, TraceKeysAndTheirDefaults)
{
    ASSERT_EQ(traceKeyCount, 22);
    EXPECT_EQ(traceKey(traceDataKey).toStdString(), "TraceData");
    EXPECT_EQ(traceKey(stompKey).toStdString(), "Stomp");
    // The cast below needs the TraceKey values to run from 0 to traceKeyCount - 1 without gaps.
    for (int k = 0; k < traceKeyCount; ++k)
    {
        const auto key = static_cast<TraceKey>(k);
        const Variant value = traceKeyDefault(key);
        SCOPED_TRACE(traceKeyTexts[(size_t)k]);
        if (key == cabMatchingAudioFileStartTimeKey || key == cabMatchingAudioFileEndTimeKey)
            ASSERT_TRUE(value.isDouble());
        else if (key == tonestackModelKey)
            EXPECT_EQ(value.getString().toStdString(), "TonestackModelGenericAmp");
        else
        {
            // The type is asserted before the content, so a default that is empty but not a string
            // fails here and ends the test.
            ASSERT_TRUE(value.isString());
            EXPECT_TRUE(value.getString().isEmpty());
        }
    }
    // An exact comparison. The literals are the single-precision values nearest 0.088 and 0.335
    // widened to double, so a default stored as the double 0.088 would not match.
    EXPECT_EQ(traceKeyDefault(cabMatchingAudioFileStartTimeKey).getDouble(), 0.08799999952316284);
    EXPECT_EQ(traceKeyDefault(cabMatchingAudioFileEndTimeKey).getDouble(), 0.33500000834465027);
}

TEST(TraceVocabulary, DisplayTraceTypesMapToPlayerTypes)
{
    // The leading rows must follow the order of TraceTypeChoice, because the last loop uses the
    // enum value as an index: value 1 is checked against "Amp + Cab", which has a cabinet.
    const struct
    {
        const char* display;
        const char* player; // null: no player equivalent
        bool cabinet;
    } cases[] = {
        { "Amp", "Amp", false },
        { "Amp + Cab", "AmpCab", true },
        { "Stomp", "Stomp", false },
        { "Stomp + Amp", "StompAmp", false },
        { "Stomp + Amp + Cab", "StompAmpCab", true },
        { "AmpCab", nullptr, false },
        { "amp", nullptr, false },
        { "", nullptr, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.display);
        // Filled beforehand to show that a failed mapping leaves the output argument untouched.
        // For "AmpCab", a player type and not a display type, the call returns false and the text
        // stays "unchanged".
        String player = text("unchanged");
        EXPECT_EQ(toPlayerTraceType(text(c.display), player), c.player != nullptr);
        EXPECT_EQ(player.toStdString(), c.player != nullptr ? c.player : "unchanged");
    }
    // Only the first traceTypeChoiceCount rows are read here, so the count must not exceed the
    // number of cases.
    for (int t = 0; t < traceTypeChoiceCount; ++t)
        EXPECT_EQ(traceTypeHasCabinet(static_cast<TraceTypeChoice>(t)), cases[t].cabinet) << cases[t].display;
}

} // namespace
