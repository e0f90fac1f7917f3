/*
 * Packs a trace's JSON text into record text and unpacks it again through checks that run from
 * cheap to costly. On the way out, encode serialises the program and encodeText deflates and
 * encodes the bytes. On the way back, decode goes through length, Base64, zlib header, inflating
 * and parsing in that order and leaves at the first step that fails; read is the same path with
 * the message dropped. Nothing is kept between calls.
 */
#include "Source/processor/TraceSlotRecord.h"

#include "framework/core/Base64.h"
#include "framework/core/HeapBlock.h"
#include "framework/core/JSON.h"

#include <zlib.h>

#include <algorithm>
#include <new>
#include <vector>

using namespace Ostrum;

namespace RigvaleTraceSlotRecord
{
namespace
{
Result refused(const char* why) { return Result(false, String::fromUTF8("Trace record refused: ").concatenateUTF8(why)); }

/** Deflates at level 9 in the zlib wrapper; the deflate bound sizes the output once. */
bool deflateBytes(const unsigned char* in, uInt n, std::vector<unsigned char>& out)
{
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    out.resize(deflateBound(&stream, n));
    stream.next_in = const_cast<unsigned char*>(in);
    stream.avail_in = n;
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    // One call has to finish the stream: the bound was taken from this stream's own settings, so
    // Z_FINISH has room for everything, and any status but Z_STREAM_END counts as a failure.
    const int status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return status == Z_STREAM_END;
}

/** The two header bytes of a zlib stream: deflate with a window of at most 2^15, the check bits
    right, no preset dictionary (a trace never has one). */
bool isZlibHeader(const uint8_t* bytes, int64_t n)
{
    if (n < 2)
        return false;
    // Example: 0x78 0xDA has method 8 and window code 7 (2^15), 0x78DA is 30938 = 31 * 998, and
    // the dictionary bit 0x20 is clear, so it passes.
    const unsigned cmf = bytes[0], flg = bytes[1];
    return (cmf & 0x0f) == 8 && (cmf >> 4) <= 7 && ((cmf << 8) | flg) % 31 == 0 && (flg & 0x20) == 0;
}

/** Inflates one whole zlib stream into out, never past maximumInflatedBytes. */
Result inflateBytes(const uint8_t* in, int64_t n, std::vector<char>& out)
{
    z_stream stream{};
    if (inflateInit2(&stream, MAX_WBITS) != Z_OK)
        return refused("the decompressor could not start");
    stream.next_in = const_cast<uint8_t*>(in);
    stream.avail_in = static_cast<uInt>(n);
    // Deflate rarely shrinks a trace's text below a quarter; the buffer grows from there.
    size_t capacity = static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(n * 4, 4096), maximumInflatedBytes));
    Result result(true, "OK");
    try
    {
        out.resize(capacity);
        for (;;)
        {
            // Growing the buffer may move it, so the write position is worked out afresh from
            // total_out in each round.
            stream.next_out = reinterpret_cast<Bytef*>(out.data() + stream.total_out);
            stream.avail_out = static_cast<uInt>(out.size() - stream.total_out);
            const int status = inflate(&stream, Z_NO_FLUSH);
            if (status == Z_STREAM_END)
                break;
            if (status == Z_NEED_DICT || status == Z_DATA_ERROR)
            {
                result = refused("its compressed data is damaged");
                break;
            }
            if (status == Z_MEM_ERROR)
            {
                result = refused("out of memory while decompressing");
                break;
            }
            // A full buffer is looked at before starved input: inflate may have taken all its
            // input and still hold output that only a larger buffer can bring out.
            if (stream.avail_out == 0)
            {
                if (out.size() >= static_cast<size_t>(maximumInflatedBytes))
                {
                    result = refused("it decompresses to more than 16 MiB");
                    break;
                }
                // A 1000-byte stream starts with 4096 bytes, then gets 8192, 16384 and so on; the
                // last step is clipped to the bound.
                out.resize(std::min(out.size() * 2, static_cast<size_t>(maximumInflatedBytes)));
                continue;
            }
            if (stream.avail_in == 0 || status == Z_BUF_ERROR)
            {
                result = refused("its compressed data ends early");
                break;
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        result = refused("out of memory while decompressing");
    }
    if (result.ok && stream.avail_in != 0)
        result = refused("it holds data after the compressed stream");
    const size_t produced = stream.total_out;
    inflateEnd(&stream);
    // After a failure the buffer keeps its size and any partial text, so the caller must look at
    // the result first.
    if (result.ok)
        out.resize(produced);
    return result;
}
} // namespace

String encodeText(const String& json)
{
    std::vector<unsigned char> compressed;
    const auto* bytes = reinterpret_cast<const unsigned char*>(json.isNull() ? "" : json.toUTF8());
    if (!deflateBytes(bytes, static_cast<uInt>(json.getSizeInBytes()), compressed))
        return String::fromUTF8("");
    return String::fromOwnedBuffer(encodeBase64(compressed.data(), static_cast<int64_t>(compressed.size()), base64Alphabet));
}

String encode(const Program& trace)
{
    Variant object = Variant::makeObject(8);
    trace.toJson(object);
    return encodeText(JSON::write(object));
}

Result decode(const String& record, Variant& object)
{
    // Cleared first, so that each early return below leaves a null object and not the caller's old
    // value.
    object = Variant();
    if (record.isEmpty())
        return Result(true, "OK");
    const int64_t characters = record.getSizeInBytes();
    if (characters > maximumRecordCharacters)
        return refused("it is longer than any trace can be");

    HeapBlock<uint8_t> compressed;
    int64_t n = 0;
    if (!decodeBase64(record.toUTF8(), characters, base64Alphabet, compressed, n))
        return refused("it is not Base64 text");
    if (!isZlibHeader(compressed.getData(), n))
        return refused("it is not a zlib stream");

    std::vector<char> text;
    const Result inflated = inflateBytes(compressed.getData(), n, text);
    if (!inflated.ok)
        return inflated;
    // The brace must be the very first character: an array, or a text with a leading space, is
    // refused before the parser runs.
    if (text.empty() || text.front() != '{')
        return refused("it holds no JSON object");

    Variant parsed;
    const Result read = JSON::parse(String::fromUTF8Bytes(text.data(), static_cast<int64_t>(text.size())), parsed);
    if (!read.ok || !parsed.isObject())
        return refused("its JSON text is not valid");
    object = std::move(parsed);
    return Result(true, "OK");
}

Variant read(const String& record)
{
    Variant object;
    // The result can be dropped because decode fills object only on success.
    decode(record, object);
    return object;
}

} // namespace RigvaleTraceSlotRecord
