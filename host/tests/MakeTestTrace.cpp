// Writes a saved user trace for the end-to-end tests: the default trace program holding a neural
// model file as its model (Base64 text), a trace type, the JCM800 tonestack and a flat
// compensation response (without one the player keeps an amplifier trace silent), as the
// capture's save step writes a trace file.
//
//   rigvale_make_test_trace OUT.kvntrc MODEL.nam TRACE_TYPE
#include "Source/neural_mimeon/training/TraceProgram.h"

#include "framework/core/Base64.h"
#include "framework/core/File.h"
#include "framework/core/JSON.h"

#include <cstdio>
#include <fstream>
#include <sstream>

using namespace Ostrum;

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fputs("usage: rigvale_make_test_trace OUT.kvntrc MODEL.nam TRACE_TYPE\n", stderr);
        return 2;
    }
    std::ifstream file(argv[2], std::ios::binary);
    std::ostringstream model;
    model << file.rdbuf();
    if (!file.good() || model.str().empty())
    {
        std::fprintf(stderr, "cannot read the model '%s'\n", argv[2]);
        return 1;
    }

    // The flat response at 44.1 kHz: its little-endian floats, the rate first.
    const float response[] = { 44100.0f, 1.0f, 0.0f, 0.0f, 0.0f };
    const String compensation =
        String::fromOwnedBuffer(encodeBase64(reinterpret_cast<const uint8_t*>(response), sizeof(response), base64Alphabet));

    Program trace = makeDefaultTraceProgram();
    const File out(String::fromUTF8(argv[1]));
    trace.setName(out.getFileName(false));
    trace.setMetadataValue(String::fromUTF8("TraceType"), Variant::fromUTF8(argv[3]));
    trace.setMetadataValue(String::fromUTF8("TraceData"), Variant::fromString(encodeBase64String(String::fromUTF8(model.str().c_str()))));
    trace.setMetadataValue(String::fromUTF8("TonestackModel"), Variant::fromUTF8("TonestackModelJCM800"));
    trace.setMetadataValue(String::fromUTF8("CompensationSpectrum"), Variant::fromString(compensation));
    Variant json = Variant::makeEmpty(Variant::objectKind);
    trace.toJson(json);
    const Result written = out.replaceWithText(JSON::write(json));
    if (!written.ok)
    {
        std::fprintf(stderr, "cannot write '%s': %s\n", argv[1], written.message.toUTF8());
        return 1;
    }
    return 0;
}
