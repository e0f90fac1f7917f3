/*
 * Turns the wizard's current trace into a stored one. saveTrace runs its checks first, each ending
 * the save with false, then hashes the test tone and the recording, and only then stamps the
 * metadata and passes the trace to the store. The trained model travels inside the metadata as
 * Base64 text, and the two audio files are represented by their MD5 digests.
 */
#include "Source/ui/capture/juce_ext/TraceSaving.h"

#include "Source/neural_mimeon/training/TraceProgram.h"
#include "Source/ui/platform/juce_ext/DesktopServices.h"

#include "framework/core/MD5.h"

#include <array>

namespace CaptureTraceSaving
{
namespace
{
Ostrum::String key(const char* k) { return Ostrum::String::fromUTF8(k); }

bool hasText(const Ostrum::Program& trace, const char* k) { return !Ostrum::traceMetadataText(trace, key(k)).isEmpty(); }

void stamp(Ostrum::Program& trace, const char* k, const juce::String& value)
{
    Ostrum::stampTraceMetadata(trace, key(k), Ostrum::Variant::fromString(Ostrum::String::fromJuceString(value)));
}

// Returns at once, since the box is asynchronous and no callback is given; the caller goes on to
// return false while it is still open.
void showError(juce::Component& over, const juce::String& message)
{
    DesktopServices::get().showMessageBox(juce::MessageBoxOptions()
                                              .withTitle(juce::translate("Error"))
                                              .withMessage(message)
                                              .withButton(juce::translate("OK"))
                                              .withAssociatedComponent(over.getTopLevelComponent()),
                                          nullptr);
}

// A negative result means that no folder has this name.
int folderIndex(NeuralTraceManager& manager, const juce::String& name)
{
    return manager.getTraceBanks().indexOfBank(Ostrum::String::fromJuceString(name));
}
} // namespace

std::optional<juce::String> fileChecksum(const juce::File& file)
{
    if (!file.existsAsFile())
        return std::nullopt;
    juce::FileInputStream in(file);
    if (in.failedToOpen())
        return std::nullopt;
    Ostrum::MD5 md5;
    std::array<char, 1 << 16> block;
    for (;;)
    {
        // Zero marks the end of the stream and a negative value an error; both leave the loop, and
        // the position check below tells them apart.
        const int read = in.read(block.data(), static_cast<int>(block.size()));
        if (read <= 0)
            break;
        md5.update(block.data(), static_cast<uint64_t>(read));
    }
    // A read that ended early (an I/O error) has not hashed the whole file.
    if (in.getPosition() != file.getSize())
        return std::nullopt;
    uint8_t digest[16];
    md5.finalise(digest);
    // Group size 0 puts no spaces between the bytes, so 16 bytes give exactly 32 digits.
    return juce::String::toHexString(digest, 16, 0);
}

juce::String encodeModel(const nlohmann::json& model)
{
    // Indent -1 gives the compact form. With the replace handler, invalid UTF-8 in a string
    // becomes the replacement character instead of throwing out of the save.
    const std::string text = model.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return juce::Base64::toBase64(text.data(), text.size());
}

bool saveTrace(CaptureWizardHost& host, juce::Component& over)
{
    NeuralTraceManager& manager = host.getTraceManager();
    // A reference, so the stamps below change the wizard's own trace and not a copy.
    Ostrum::Program& trace = manager.currentTrace;
    if (!hasText(trace, "InstrumentType"))
    {
        showError(over, juce::translate("Please select a Trace instrument type"));
        return false;
    }
    if (!hasText(trace, "GainType"))
    {
        showError(over, juce::translate("Please select a Trace gain type"));
        return false;
    }
    CaptureTraceStore* store = host.getTraceStore();
    if (store == nullptr)
        return false;
    if (manager.trainedModel.is_null() || manager.trainedModel.empty())
    {
        showError(over, juce::translate("The Trace has no trained model. Please run the Tracing first."));
        return false;
    }
    const juce::String folder = manager.saveFolderName;
    if (folderIndex(manager, folder) < 0 && !store->createFolder(folder))
        return false;

    // Both files are hashed before anything is stamped: an unreadable one fails the save.
    const juce::File tone = host.getTestToneFile();
    const juce::File recording(manager.processedFilePath);
    const std::optional<juce::String> toneChecksum = fileChecksum(tone);
    // An empty or relative path counts as unreadable and ends in the error below.
    const std::optional<juce::String> recordingChecksum =
        juce::File::isAbsolutePath(manager.processedFilePath) ? fileChecksum(recording) : std::nullopt;
    // The tone comes first, so it is the file named when neither can be read.
    for (const auto& [checksum, file] : { std::pair{ &toneChecksum, tone }, std::pair{ &recordingChecksum, recording } })
        if (!checksum->has_value())
        {
            showError(over, juce::translate("Could not read the file: ") + file.getFullPathName());
            return false;
        }

    // Both checksums hold a value from here on, which the dereferences below rely on.
    stamp(trace, "TraceData", encodeModel(manager.trainedModel));
    stamp(trace, "UnprocessedMimeonAudioFileChecksum", *toneChecksum);
    stamp(trace, "ProcessedMimeonAudioFilePath", manager.processedFilePath);
    stamp(trace, "ProcessedMimeonAudioFileChecksum", *recordingChecksum);
    manager.setTraceType();

    const juce::String name = trace.name.toJuceString();
    // The index is looked up again because the folder may have been created just above, when the
    // first lookup found none.
    if (!store->addTrace(trace, folderIndex(manager, folder), name))
        return false;
    store->rebuildTraceBrowser();
    return true;
}

} // namespace CaptureTraceSaving
