// The record a trace slot keeps in a program: what it writes reads back, its bytes are those of a
// plain level-9 zlib stream, and every damaged, foreign or oversized record is refused whole.
#include "Source/processor/TraceSlotRecord.h"

#include "framework/core/Base64.h"
#include "framework/core/HeapBlock.h"
#include "framework/core/JSON.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

using namespace Ostrum;

namespace
{
String str(const std::string& text) { return String::fromUTF8(text.c_str()); }
// A null String becomes an empty std::string, as a std::string must not be built from a null
// pointer.
std::string s(const String& text) { return text.isNull() ? std::string() : std::string(text.toUTF8()); }

/** A trace with a few parameters and metadata entries of every kind a trace holds. */
Program smallTrace()
{
    Program trace(str("Plexi Crunch"), 3, String());
    trace.addParameter(0, str("Gain"), 0.5f, ParameterRange(), String(), false, 1);
    trace.addParameter(1, str("Volume"), 0.5f, ParameterRange(), String(), false, 1);
    trace.addParameter(2, str("TonestackBass"), 0.5f, ParameterRange(), String(), false, 1);
    // Differs from the 0.5 the parameter was added with, so a record that lost the value cannot
    // pass by falling back to it.
    trace.setValue(0, 0.75f);
    trace.addMetadata(str("TraceData"), Variant::fromString(encodeBase64String(str("{ \"version\" : \"0.5.2\" }"))));
    trace.addMetadata(str("TraceType"), Variant::fromString(str("Amp + Cab")));
    // A number, not text, so the record has to keep the kind of an entry too.
    trace.addMetadata(str("CabMatchingAudioFileStartTime"), Variant::fromDouble(0.088));
    // Quotes need escaping in JSON, and the last letter takes two bytes in UTF-8.
    trace.addMetadata(str("Notes"), Variant::fromString(str("Bridge pickup, \"edge\" of break-up \xc3\xa9")));
    return trace;
}

// Deflates text in one go with zlib itself, independently of the code under test. windowBits picks
// the wrapper: MAX_WBITS gives a zlib stream, 16 more a gzip one, and a negative value raw deflate
// data.
std::vector<unsigned char> zlibStream(const std::string& text, int level, int windowBits)
{
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound covers the worst case, so a single call with Z_FINISH can complete the stream.
    std::vector<unsigned char> out(deflateBound(&stream, static_cast<uLong>(text.size())) + 32);
    // zlib may declare next_in without const, but deflate only reads from it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // Cuts the buffer to the bytes really written; the unused rest would otherwise count as data
    // after the stream.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

String base64(const std::vector<unsigned char>& bytes)
{
    return String::fromOwnedBuffer(encodeBase64(bytes.data(), static_cast<int64_t>(bytes.size()), base64Alphabet));
}

// Decodes a record that should be refused and returns the reason, or "OK" if it was accepted,
// which matches no expected message.
std::string failureOf(const String& record)
{
    // Starts as a number, so that the null check proves decode cleared it and did not merely leave
    // it alone.
    Variant object = Variant(int32_t{ 1 });
    const Result result = RigvaleTraceSlotRecord::decode(record, object);
    EXPECT_TRUE(object.isNull()) << "a refused record holds nothing";
    return result.ok ? std::string("OK") : s(result.message);
}
} // namespace

TEST(TraceSlotRecord, AProgramReadsBackAsItsJsonObject)
{
    const Program trace = smallTrace();
    Variant written = Variant::makeObject(8);
    trace.toJson(written);

    Variant read;
    ASSERT_TRUE(RigvaleTraceSlotRecord::decode(RigvaleTraceSlotRecord::encode(trace), read).ok);
    ASSERT_TRUE(read.isObject());
    // Comparing the written JSON covers the names, values, order and kinds of all entries at once.
    EXPECT_EQ(s(JSON::write(read)), s(JSON::write(written)));

    // A Program built from the decoded object shows that the record is enough to restore the
    // trace.
    const Program again(read);
    EXPECT_EQ(s(again.name), "Plexi Crunch");
    EXPECT_FLOAT_EQ(again.getParameter(0).value, 0.75f);
    EXPECT_EQ(s(again.metadataValue(str("Notes")).getString()), "Bridge pickup, \"edge\" of break-up \xc3\xa9");
    EXPECT_DOUBLE_EQ(again.metadataValue(str("CabMatchingAudioFileStartTime")).getDouble(), 0.088);

    // An empty slot is no trace, and no failure.
    Variant none = Variant(int32_t{ 1 });
    // Succeeds and still clears the variant, which again started as a number.
    EXPECT_TRUE(RigvaleTraceSlotRecord::decode(str(""), none).ok);
    EXPECT_TRUE(none.isNull());
    EXPECT_TRUE(RigvaleTraceSlotRecord::read(String()).isNull());
}

TEST(TraceSlotRecord, TheRecordIsALevelNineZlibStreamInOneLineOfBase64)
{
    // The lambda is called on the spot and builds the JSON text that the record should hold.
    const std::string json = s(JSON::write([] {
        Variant object = Variant::makeObject(8);
        smallTrace().toJson(object);
        return object;
    }()));
    const String record = RigvaleTraceSlotRecord::encode(smallTrace());

    // The same bytes as an independent level-9 deflate in the zlib wrapper (header 78 DA), and the
    // same text every time.
    EXPECT_EQ(s(record), s(base64(zlibStream(json, 9, MAX_WBITS))));
    // 78 DA fills "eN" and part of the third character; the "p" also carries the top two bits of
    // the first compressed byte.
    EXPECT_EQ(s(record).substr(0, 3), "eNp");
    EXPECT_EQ(s(record), s(RigvaleTraceSlotRecord::encode(smallTrace())));
    EXPECT_EQ(s(record).find_first_of("\r\n"), std::string::npos);
    // Base64 with its padding comes in groups of four characters.
    EXPECT_EQ(s(record).size() % 4, 0u);
}

// Each case breaks one thing, so that it reaches one check and its message: the Base64 text, the
// wrapper, the compressed data, what follows it, and at last the JSON.
TEST(TraceSlotRecord, DamagedAndForeignRecordsAreRefusedWithTheirReason)
{
    const std::string json = "{ \"Name\" : \"T\" }";
    const std::vector<unsigned char> good = zlibStream(json, 9, MAX_WBITS);
    auto cut = good;
    // Removes the four bytes of the Adler-32 checksum and the last two bytes of the compressed
    // data.
    cut.resize(cut.size() - 6);
    auto badChecksum = good;
    // The last byte belongs to the checksum, so the text still inflates and only the final
    // comparison can fail.
    badChecksum.back() ^= 0x01;
    auto trailing = good;
    trailing.push_back(0x00);
    auto dictionary = good;
    dictionary[1] = 0x20; // FDICT set, check bits still right: 0x7820 % 31 == 0
    auto damaged = good;
    damaged[2] = 0xFF; // a reserved block type

    // The first text holds a character outside the alphabet, the second has six characters and no
    // padding. Further down, " { }" would be valid JSON but is refused, because the text must
    // begin with the brace itself.
    const std::pair<String, const char*> cases[] = {
        { str("eNr!"), "it is not Base64 text" },
        { str("eNrLSA"), "it is not Base64 text" },
        { base64(zlibStream(json, 9, MAX_WBITS + 16)), "it is not a zlib stream" }, // gzip
        { base64(zlibStream(json, 9, -MAX_WBITS)), "it is not a zlib stream" },     // raw deflate
        { base64(dictionary), "it is not a zlib stream" },
        { base64(cut), "its compressed data ends early" },
        { base64(badChecksum), "its compressed data is damaged" },
        { base64(damaged), "its compressed data is damaged" },
        { base64(trailing), "it holds data after the compressed stream" },
        { base64(zlibStream("[ 1, 2 ]", 9, MAX_WBITS)), "it holds no JSON object" },
        { base64(zlibStream(" { }", 9, MAX_WBITS)), "it holds no JSON object" },
        { base64(zlibStream("", 9, MAX_WBITS)), "it holds no JSON object" },
        { base64(zlibStream("{ \"Name\" : ", 9, MAX_WBITS)), "its JSON text is not valid" },
    };
    for (const auto& [record, reason] : cases)
        EXPECT_EQ(failureOf(record), std::string("Trace record refused: ") + reason) << s(record);
}

TEST(TraceSlotRecord, SizesAreBoundedBeforeAndWhileInflating)
{
    // A small record that would inflate past the bound stops at it: 1 MiB blocks of spaces,
    // each flushed so that it can be repeated, 17 times over after an object's opening.
    z_stream stream{};
    ASSERT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    const std::string opening = "{ \"Notes\" : \"", spaces(size_t{ 1 } << 20, ' ');
    std::vector<unsigned char> head(1 << 16), block(1 << 16);
    // Compresses one piece and shrinks out to the bytes this call produced. A full flush ends on a
    // byte border and forgets earlier data, so the piece can be repeated after itself. The lambda
    // returns nothing, as ASSERT_EQ leaves it with a plain return.
    auto flushed = [&stream](const std::string& in, std::vector<unsigned char>& out) {
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        stream.avail_in = static_cast<uInt>(in.size());
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        // total_out counts over the whole stream, so the length of this piece is the difference.
        const uLong before = stream.total_out;
        ASSERT_EQ(deflate(&stream, Z_FULL_FLUSH), Z_OK);
        out.resize(stream.total_out - before);
    };
    flushed(opening, head);
    flushed(spaces, block);
    // The stream is never finished, so the repeated blocks run on without a final block or
    // checksum, and the bound must stop the decoder before it misses them.
    deflateEnd(&stream);
    std::vector<unsigned char> bomb = head;
    // 17 blocks of 1 MiB inflate to just over 17 MiB, past the bound of 16 MiB.
    for (int i = 0; i < 17; ++i)
        bomb.insert(bomb.end(), block.begin(), block.end());
    // The compressed bytes stay below 1 MiB, so looking at their size alone would not reveal how
    // much they hold.
    EXPECT_LT(bomb.size(), size_t{ 1 } << 20);
    EXPECT_EQ(failureOf(base64(bomb)), "Trace record refused: it decompresses to more than 16 MiB");

    // A text longer than any record is refused before it is decoded.
    const std::string tooLong(static_cast<size_t>(RigvaleTraceSlotRecord::maximumRecordCharacters) + 4, 'A');
    // The text consists of Base64 characters only, so the reason given must be its length.
    EXPECT_EQ(failureOf(str(tooLong)), "Trace record refused: it is longer than any trace can be");
}
