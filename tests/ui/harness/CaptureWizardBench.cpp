/*
 * Gives the capture wizard a host and trace store that write real files, then reads them back for
 * checking. Folders and traces are found by name in the manager's banks, so storing a trace must
 * come before looking up its index.
 */
#include "tests/ui/harness/CaptureWizardBench.h"

namespace UiHarness
{
namespace
{
Ostrum::String key(const char* k) { return Ostrum::String::fromUTF8(k); }
} // namespace

SavedTrace readSavedTrace(const juce::File& file)
{
    SavedTrace saved;
    // With exceptions turned off, unreadable text gives a discarded value, which is not an object,
    // so the result stays empty.
    const nlohmann::json program = nlohmann::json::parse(file.loadFileAsString().toStdString(), nullptr, false);
    if (!program.is_object() || !program.contains("Metadata"))
        return saved;
    saved.metadata = program["Metadata"];
    juce::MemoryOutputStream decoded;
    if (saved.metadata.contains("TraceData")
        && juce::Base64::convertFromBase64(decoded, juce::String(saved.metadata["TraceData"].get<std::string>())))
        saved.model = decoded.toString().toStdString();
    return saved;
}

CaptureWizardBench::CaptureWizardBench()
    : player(key("Neural Mimeon Preview Player"), 44100.0f)
    , traces(bench.processor, *bench.manager, bench.tracesFolder.getFile().getFullPathName(), {})
{
}

bool CaptureWizardBench::addTrace(const Ostrum::Program& trace, int folderIndex, const juce::String& name)
{
    return traces.addProgram(trace, folderIndex, name, false, true, false);
}

juce::File CaptureWizardBench::storeTrace()
{
    // The folder has to exist before cleansIndex can find it for addProgram below.
    traces.createFolderNamed("Cleans");
    Ostrum::Program trace = bench.manager->getDefaultTraceProgram();
    trace.setMetadataValue(key("TraceType"), Ostrum::Variant::fromUTF8("Amp"));
    trace.setMetadataValue(key("GainType"), Ostrum::Variant::fromUTF8("Clean"));
    if (!traces.addProgram(trace, cleansIndex(), "Lead", false, false, false))
        return {};
    return bench.tracesFolder.getFile().getChildFile("Cleans").getChildFile("Lead.kvntrc");
}

int CaptureWizardBench::cleansIndex() const { return bench.manager->getTraceBanks().indexOfBank(key("Cleans")); }

int CaptureWizardBench::leadIndex() const
{
    const int folder = cleansIndex();
    // Without the folder there is no bank to index, so the answer is the same as for a missing
    // trace.
    if (folder < 0)
        return -1;
    const Ostrum::ProgramBank& bank = bench.manager->getTraceBanks().banks[folder];
    for (int i = 0; i < bank.getProgramCount(); ++i)
        if (bank.getProgram(i)->name == key("Lead"))
            return i;
    return -1;
}

} // namespace UiHarness
