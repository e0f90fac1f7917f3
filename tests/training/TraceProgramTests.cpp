// The trace program template, the trace-type rule that empties a trace's descriptive keys, and
// the test of a stored trace file's text, and the setting and reading of one entry.
#include "Source/neural_mimeon/training/TraceProgram.h"

#include "Source/processor/TraceVocabulary.h"
#include "tests/training/TraceFixtures.h"

#include <gtest/gtest.h>

namespace
{
using namespace trace_test;
namespace tv = Ostrum::TraceVocabulary;
using Ostrum::Program;
using Ostrum::Variant;
} // namespace

TEST(TraceProgram, TheTemplateHoldsTheKnobsAndTheTraceKeys)
{
    const Program trace = Ostrum::makeDefaultTraceProgram();
    EXPECT_EQ(text(trace.name), "Default");
    EXPECT_FALSE(trace.readOnly);
    EXPECT_TRUE(trace.copyable);

    // Every knob centred, but the cabinet's microphone depth and angle, resonance and high-pass
    // at 0 and its low-pass open at 1; each the default of its parameter too.
    ASSERT_EQ(trace.getParameterCount(), 15);
    for (int i = 0; i < 15; ++i)
    {
        const float expected = i == 14 ? 1.0f : i >= 10 ? 0.0f : 0.5f;
        EXPECT_EQ(trace.getParameter(i).value, expected) << text(trace.getParameter(i).name);
        EXPECT_EQ(trace.getParameter(i).defaultValue, expected) << text(trace.getParameter(i).name);
    }
    EXPECT_EQ(text(trace.getParameter(10).name), "CabMicZPosition");
    EXPECT_EQ(text(trace.getParameter(14).name), "CabLPFFrequency");

    // Every key is the empty text but the two matching times, single-precision constants.
    for (int key = 0; key < tv::traceKeyCount; ++key)
    {
        const Variant& value = trace.metadataValue(tv::traceKey(static_cast<tv::TraceKey>(key)));
        if (key == tv::cabMatchingAudioFileStartTimeKey)
            EXPECT_EQ(value.getDouble(), 0.08799999952316284);
        else if (key == tv::cabMatchingAudioFileEndTimeKey)
            EXPECT_EQ(value.getDouble(), 0.33500000834465027);
        else
        {
            ASSERT_TRUE(value.isString()) << tv::traceKeyTexts[key];
            EXPECT_EQ(text(value.getString()), "") << tv::traceKeyTexts[key];
        }
    }
}

TEST(TraceProgram, ATraceTypeEmptiesTheKeysItDoesNotHold)
{
    struct Case
    {
        const char* type;
        std::vector<std::string> kept; // of Amplifier, Cabinet, Microphone, Stomp
    };
    const Case cases[] = {
        { "Amp", { "Amplifier" } },
        { "Amp + Cab", { "Amplifier", "Cabinet", "Microphone" } },
        { "Stomp", { "Stomp" } },
        { "Stomp + Amp", { "Amplifier", "Stomp" } },
        { "Stomp + Amp + Cab", { "Amplifier", "Cabinet", "Microphone", "Stomp" } },
        { "", { "Amplifier", "Cabinet", "Microphone", "Stomp" } },
        { "amp", { "Amplifier", "Cabinet", "Microphone", "Stomp" } },
    };
    const char* const described[] = { "Amplifier", "Cabinet", "Microphone", "Stomp" };
    for (const Case& c : cases)
    {
        Program trace = Ostrum::makeDefaultTraceProgram();
        trace.setMetadataValue(str("TraceType"), Variant::fromUTF8(c.type));
        for (const char* key : described)
            trace.setMetadataValue(str(key), Variant::fromUTF8("named"));
        Ostrum::settleTraceType(trace);
        std::vector<std::string> kept;
        for (const char* key : described)
            if (text(trace.metadataValue(str(key)).getString()) == "named")
                kept.push_back(key);
        EXPECT_EQ(kept, c.kept) << c.type;
        EXPECT_EQ(text(trace.metadataValue(str("TraceType")).getString()), c.type);
    }
}

TEST(TraceProgram, ATraceFileIsTheTextOfAProgramObject)
{
    EXPECT_TRUE(Ostrum::isTraceFileText(str(traceJson({ "A", "B" }))));
    for (const char* notTrace : { "", " {}", "[{}]", "\xef\xbb\xbf{}", "x{" })
        EXPECT_FALSE(Ostrum::isTraceFileText(str(notTrace))) << notTrace;
}

TEST(TraceProgram, AStampKeepsTheEntrysDefaultAndAddsAMissingOne)
{
    Program trace = Ostrum::makeDefaultTraceProgram();
    const Ostrum::String present = tv::traceKey(tv::traceUuidKey), missing = Ostrum::String::fromUTF8("KeyOfNoTrace");
    ASSERT_EQ(trace.findMetadata(missing), nullptr);

    Ostrum::stampTraceMetadata(trace, present, Variant::fromUTF8("uuid"));
    Ostrum::stampTraceMetadata(trace, missing, Variant::fromUTF8("abc"));
    // A stored entry keeps its default, so a reset still empties it; an added one starts there.
    EXPECT_EQ(text(trace.findMetadata(present)->value.getString()), "uuid");
    EXPECT_EQ(text(trace.findMetadata(present)->defaultValue.getString()), "");
    ASSERT_NE(trace.findMetadata(missing), nullptr);
    EXPECT_EQ(text(trace.findMetadata(missing)->defaultValue.getString()), "abc");

    // The text of an entry that is a text; empty for a missing entry or another kind.
    EXPECT_EQ(text(Ostrum::traceMetadataText(trace, present)), "uuid");
    EXPECT_EQ(text(Ostrum::traceMetadataText(trace, Ostrum::String::fromUTF8("NoSuchKey"))), "");
    EXPECT_EQ(text(Ostrum::traceMetadataText(trace, tv::traceKey(tv::cabMatchingAudioFileStartTimeKey))), "");
}
