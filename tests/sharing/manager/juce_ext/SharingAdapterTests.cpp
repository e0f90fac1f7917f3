// The product's sharing adapter: entity types and metadata, the details text, the trip of a
// trace through its file bytes, and storing downloads into the user's trace folders.

#include "tests/sharing/manager/juce_ext/SharingKit.h"

namespace Rigvale::Sharing::test
{
namespace
{

using Entries = std::vector<std::pair<std::string, std::string>>;

// Each test gets a manager that owns the adapter under test, while the inherited adapter pointer
// merely refers to it. As a member of the derived class, the manager is destroyed before the trace
// manager and views its adapter uses.
class AdapterTest : public SharingManagerTest
{
protected:
    void SetUp() override
    {
        // The base must run first, because makeManager dereferences the trace manager and links
        // the views created there.
        SharingManagerTest::SetUp();
        manager = makeManager();
    }

    RigvalePatchmartProgram trace(const std::string& name, const Entries& entries)
    {
        return RigvalePatchmartProgram(makeTrace(*traceManager, name, entries));
    }

    std::unique_ptr<PatchmartManager> manager;
};

TEST_F(AdapterTest, TraceTypesMapOntoEntityTypes)
{
    // The match is exact: "amp" in lower case gives no key. "Rig" gives none either, although it
    // is the label that the filter list below shows for entity_type_4, whose traces carry "Stomp +
    // Amp + Cab".
    const std::pair<const char*, const char*> table[] = { { "Amp", "entity_type_0" },
                                                          { "Amp + Cab", "entity_type_1" },
                                                          { "Stomp", "entity_type_2" },
                                                          { "Stomp + Amp", "entity_type_3" },
                                                          { "Stomp + Amp + Cab", "entity_type_4" },
                                                          { "Rig", "" },
                                                          { "amp", "" } };
    for (const auto& [type, key] : table)
    {
        EXPECT_EQ(adapter->getEntityType(trace("T", { { "TraceType", type } })), key) << type;
        // An empty key must count as invalid, so the expected validity is simply whether the key
        // has a first character.
        EXPECT_EQ(RigvalePatchmartImpl::isValidEntityType(key), key[0] != 0) << key;
    }
    // Comparing vectors checks the order too: the filters come in this sequence, not in that of
    // their key numbers.
    const std::vector<std::pair<std::string, std::string>> filters{ { "entity_type_1", "Amp + Cab" },
                                                                    { "entity_type_4", "Rig" },
                                                                    { "entity_type_0", "Amp" },
                                                                    { "entity_type_3", "Stomp + Amp" },
                                                                    { "entity_type_2", "Stomp" } };
    EXPECT_EQ(adapter->getEntityTypes(), filters);
    EXPECT_FALSE(RigvalePatchmartImpl::isValidEntityType("entity_type_5"));
}

TEST_F(AdapterTest, MetadataHoldsTheSearchableKeysInTheirOrder)
{
    // A trace that holds only two of the keys (the trace template holds every one).
    Ostrum::Program bare(Ostrum::String::fromUTF8("T"), 0, Ostrum::String::fromUTF8(""));
    // Notes goes in before TraceType but is expected after it, so the order comes from the adapter
    // and not from the program. Cable is not a searchable key and must be left out.
    bare.addMetadata(Ostrum::String::fromUTF8("Notes"), Ostrum::Variant::fromUTF8("Warm"));
    bare.addMetadata(Ostrum::String::fromUTF8("Cable"), Ostrum::Variant::fromUTF8("Long"));
    bare.addMetadata(Ostrum::String::fromUTF8("TraceType"), Ostrum::Variant::fromUTF8("Amp"));
    const auto metadata = adapter->getEntityMetadata(RigvalePatchmartProgram(bare));
    ASSERT_NE(metadata, nullptr);
    const auto& properties = metadata->getProperties();
    ASSERT_EQ(properties.size(), 2);
    EXPECT_EQ(properties.getName(0).toString(), "TraceType");
    EXPECT_EQ(properties.getName(1).toString(), "Notes");
    EXPECT_EQ(properties.getValueAt(1).toString(), "Warm");
}

TEST_F(AdapterTest, DetailsListTheLinesTheTypeHolds)
{
    // Each value is the first three letters of its own key, for example "Gai" for GainType, so a
    // line in the result shows which entry it was read from. A null type leaves TraceType out
    // altogether.
    const auto metadata = [](const char* type) {
        // The var returned below takes a counted reference to this object and frees it with the
        // last one.
        auto* object = new juce::DynamicObject();
        if (type != nullptr)
            object->setProperty("TraceType", type);
        for (const char* key : { "InstrumentType", "GainType", "Amplifier", "Cabinet", "Microphone", "Stomp", "Notes" })
            object->setProperty(key, juce::String(key).substring(0, 3));
        return juce::var(object);
    };
    const std::string common = "Instrument: Ins\nGain Type: Gai\n";
    // All the keys are present in every case, so the type alone decides which lines appear: the
    // cabinet and microphone only for "Amp + Cab", the stomp not for the two types without one.
    // With no type the Type line goes, and both amplifier and stomp are listed. No newline follows
    // the last line.
    const std::pair<const char*, std::string> table[] = {
        { "Stomp", "Type: Stomp\n" + common + "Stomp: Sto\nNotes: Not" },
        { "Amp", "Type: Amp\n" + common + "Amplifier: Amp\nNotes: Not" },
        { "Amp + Cab", "Type: Amp + Cab\n" + common + "Amplifier: Amp\nCabinet: Cab\nMicrophone: Mic\nNotes: Not" },
        { "Stomp + Amp", "Type: Stomp + Amp\n" + common + "Amplifier: Amp\nStomp: Sto\nNotes: Not" },
        { nullptr, common + "Amplifier: Amp\nStomp: Sto\nNotes: Not" },
    };
    for (const auto& [type, expected] : table)
        EXPECT_EQ(adapter->describeTrace(metadata(type), "entity_type_0"), expected) << (type != nullptr ? type : "(none)");
    // Metadata that is not an object gives an empty text.
    EXPECT_EQ(adapter->describeTrace(juce::var("text"), "entity_type_0"), "");
}

TEST_F(AdapterTest, ATraceMakesTheTripThroughItsFileBytes)
{
    // The quotes in the notes would break the JSON if they were not escaped on the way out and
    // restored on the way back.
    auto original = trace("Crunch", { { "TraceType", "Amp" }, { "Notes", "Tight \"low\" end" }, { "UserId", "u-7" } });
    const auto bytes = adapter->serializeProgram(original);
    ASSERT_TRUE(bytes.has_value());
    const auto back = adapter->makeProgramFromData(*bytes, "entity_type_0");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(adapter->getProgramName(*back), "Crunch");
    EXPECT_EQ(back->getUserId(), "u-7");
    EXPECT_EQ(adapter->getEntityType(*back), "entity_type_0");
    EXPECT_EQ(adapter->getEntityMetadata(*back)->getProperty("Notes").toString(), "Tight \"low\" end");

    // An object after a leading space, an array and plain text are all refused: the bytes must
    // begin directly with an object.
    for (const char* text : { " {\"Name\":\"x\"}", "[1]", "not a trace" })
        EXPECT_EQ(adapter->makeProgramFromData(juce::MemoryBlock(text, strlen(text)), "entity_type_0"), nullptr) << text;
    // The same bytes that loaded above are refused under an unknown entity type.
    EXPECT_EQ(adapter->makeProgramFromData(*bytes, "entity_type_9"), nullptr);

    // The linked views encode the program text, so without them there are no bytes to return.
    adapter->setViewLinks(nullptr);
    EXPECT_FALSE(adapter->serializeProgram(original).has_value());
}

TEST_F(AdapterTest, ADownloadIsStoredUnderACleanedNameInsideItsFolder)
{
    auto download = trace("x", { { "TraceType", "Amp" } });
    struct Case
    {
        const char* folder;
        const char* name;
        const char* error;    // "" stored
        const char* fileName; // the file below the folder when stored
    };
    // Separators become underscores and leading dots are dropped: "../../../evil" turns into
    // ".._.._.._evil" and then "_.._.._evil". The name ".." has nothing left after that and is
    // refused. A folder is not cleaned in this way: one that leads outside the traces folder is
    // refused outright.
    const Case cases[] = {
        { "Downloads", "Crunch", "", "Crunch.kvntrc" },
        { "Downloads", "../../../evil", "", "_.._.._evil.kvntrc" },
        { "Downloads", "a/b\\c", "", "a_b_c.kvntrc" },
        { "Downloads", "..", "Invalid Trace name.", nullptr },
        { "../outside", "Crunch", "Invalid folder name. Please try a different folder.", nullptr },
        { "/tmp", "Crunch", "Invalid folder name. Please try a different folder.", nullptr },
        { "Downloads", "Crunch", "", "Crunch.kvntrc" }, // the same name again replaces the trace
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.folder) + " " + c.name);
        // The list grows over all the cases, so each one is judged by the difference: one more
        // file when stored, none when refused.
        const size_t writtenBefore = views->written.size();
        EXPECT_EQ(adapter->saveIntoFolder(download, c.folder, c.name, "entity_type_0"), c.error);
        if (c.fileName != nullptr)
        {
            ASSERT_EQ(views->written.size(), writtenBefore + 1);
            EXPECT_EQ(views->written.back(), tracesFolder.getChildFile(c.folder).getChildFile(c.fileName));
        }
        else
        {
            EXPECT_EQ(views->written.size(), writtenBefore);
        }
    }
    // This is where "../outside" would have ended up, so the refusal must come before any folder
    // is created.
    EXPECT_FALSE(tracesFolder.getParentDirectory().getChildFile("outside").exists());
    // Four of the seven cases are stored, counting the repeated "Crunch", and each rebuilds the
    // trace data once; the three refusals do not.
    EXPECT_EQ(views->rebuilds, 4);
    // Four stores into the same folder still list it once.
    EXPECT_EQ(adapter->getFolderNames("entity_type_0"), juce::StringArray("Downloads"));
    // "Amp" is a trace type and not an entity type key, so no folders are offered for it.
    EXPECT_TRUE(adapter->getFolderNames("Amp").isEmpty());
}

TEST_F(AdapterTest, SavingReportsWhatWentWrong)
{
    auto download = trace("x", { { "TraceType", "Amp" } });
    EXPECT_EQ(adapter->saveIntoFolder(download, "Downloads", "Crunch", "entity_type_7"), "Invalid entity type");
    // From here addProgram returns false before it writes, which stands for a failed store; the
    // trace data must then not be rebuilt.
    views->refuseAdding = true;
    EXPECT_EQ(adapter->saveIntoFolder(download, "Downloads", "Crunch", "entity_type_0"), "Cannot store the Trace 'Crunch' in 'Downloads'.");
    EXPECT_EQ(views->rebuilds, 0);
    adapter->setViewLinks(nullptr);
    // Without views the answer is the literal text "nullptr", and the check comes early enough
    // that the folder "Other" is not created.
    EXPECT_EQ(adapter->saveIntoFolder(download, "Other", "Crunch", "entity_type_0"), "nullptr");
    EXPECT_FALSE(tracesFolder.getChildFile("Other").exists());
}

TEST_F(AdapterTest, ANameIsCheckedInItsFolderIgnoringCase)
{
    auto download = trace("x", { { "TraceType", "Amp" } });
    EXPECT_EQ(adapter->checkNameInFolder("Downloads", "Crunch", "entity_type_0"), "") << "a folder that does not exist yet";
    // The clash below needs a stored trace, so a failure here ends the test.
    ASSERT_EQ(adapter->saveIntoFolder(download, "Downloads", "Crunch", "entity_type_0"), "");
    // The stored trace is "Crunch", yet "crunch" clashes with it; the message repeats the name as
    // it was asked for.
    EXPECT_EQ(adapter->checkNameInFolder("Downloads", "crunch", "entity_type_0"),
              "A Trace named 'crunch' already exists in 'Downloads'. Please remove it and try again or choose another name or folder.");
    EXPECT_EQ(adapter->checkNameInFolder("Downloads", "Clean", "entity_type_0"), "");
    EXPECT_EQ(adapter->checkNameInFolder("Downloads", "Crunch", "x"), "Invalid entity type");
}

TEST_F(AdapterTest, TheOverrideFileLivesInTheProductsDocumentsFolder)
{
    // The path is built below the folder passed in, so the test does not depend on the real
    // documents folder of the machine.
    EXPECT_EQ(RigvalePatchmartImpl::overrideFileIn(juce::File("/home/u/Documents")).getFullPathName(),
              "/home/u/Documents/Korvane/Korvane Rigvale Sola/patchmart_service_url.txt");
}

} // namespace
} // namespace Rigvale::Sharing::test
