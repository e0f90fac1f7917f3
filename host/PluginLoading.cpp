/*
 * Turns a plug-in bundle on disk into one running instance, paired with the kind and, for LV2, the
 * URI that state handling needs later. Both loaders take the same path: list what the bundle
 * holds, narrow it to exactly one plug-in by the caller's choice, then instantiate it through
 * JUCE's format class. VST3 candidates come from JUCE's own scan, LV2 candidates from the text of
 * the bundle's manifest. When no single plug-in results, a Failure ends the attempt.
 */
#include "host/PluginLoading.h"

#include <algorithm>

namespace rigvale_host
{

namespace
{
// Turns JUCE's null result and error text into a Failure, so the loaders never return an empty
// processor.
std::unique_ptr<juce::AudioPluginInstance>
createFromDescription(juce::AudioPluginFormat& format, const juce::PluginDescription& description, double sampleRate, int blockSize)
{
    juce::String error;
    auto instance = format.createInstanceFromDescription(description, sampleRate, blockSize, error);
    if (instance == nullptr)
        throw Failure{ "cannot instantiate '" + description.name.toStdString() + "': " + error.toStdString() };
    return instance;
}

} // namespace

// Scans the manifest as text instead of parsing Turtle: a URI counts only when "a lv2:Plugin"
// follows its closing bracket directly. For example, "<urn:x> a lv2:Plugin ;" yields urn:x, while
// the file named in "rdfs:seeAlso <x.ttl> ." yields nothing.
std::vector<juce::String> lv2PluginUris(const juce::File& bundle)
{
    const juce::File manifest = bundle.getChildFile("manifest.ttl");
    if (!manifest.existsAsFile())
        throw Failure{ "'" + bundle.getFullPathName().toStdString() + "' is not an LV2 bundle (it has no manifest.ttl)" };
    const juce::String text = manifest.loadFileAsString();

    std::vector<juce::String> uris;
    juce::String subject;
    for (int i = 0; i < text.length();)
    {
        const juce::juce_wchar c = text[i];
        if (c == '<')
        {
            const int end = text.indexOfChar(i, '>');
            if (end < 0)
                break;
            subject = text.substring(i + 1, end);
            // Jumping past the bracket keeps a '#' inside a URI, as in a prefix ending in "core#",
            // from being taken for a comment below.
            i = end + 1;
            // The subject's first statement: "a lv2:Plugin".
            const juce::String rest = text.substring(i).trimStart();
            if (rest.startsWith("a ") && rest.substring(2).trimStart().startsWith("lv2:Plugin"))
                uris.push_back(subject);
            continue;
        }
        // Outside brackets '#' starts a comment; skipping to the next line keeps a commented-out
        // plug-in off the list.
        if (c == '#')
        {
            const int end = text.indexOfChar(i, '\n');
            i = end < 0 ? text.length() : end + 1;
            continue;
        }
        ++i;
    }
    return uris;
}

LoadedProcessor loadVst3(const juce::File& bundle, const std::string& wanted, double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, bundle.getFullPathName());
    if (types.isEmpty())
        throw Failure{ "'" + bundle.getFullPathName().toStdString() + "' holds no VST3 plug-in that can be loaded" };

    // An empty choice matches every type, so a bundle with one plug-in needs no --uri and one with
    // several reaches the error below. The pointers belong to types, which must outlive them.
    std::vector<const juce::PluginDescription*> chosen;
    for (const auto* type : types)
        if (wanted.empty() || type->name == juce::String(wanted) || type->createIdentifierString() == juce::String(wanted)
            || type->fileOrIdentifier == juce::String(wanted))
            chosen.push_back(type);

    if (chosen.empty())
        throw Failure{ "the VST3 bundle holds no plug-in named '" + wanted + "'" };
    if (chosen.size() > 1)
    {
        std::string names;
        for (const auto* type : chosen)
            names += "\n  " + type->name.toStdString();
        throw Failure{ "the VST3 bundle holds several plug-ins; choose one with --uri:" + names };
    }
    return { createFromDescription(format, *chosen.front(), sampleRate, blockSize), ProcessorKind::Vst3, {} };
}

LoadedProcessor loadLv2(const juce::File& bundle, const std::string& wanted, double sampleRate, int blockSize)
{
    const std::vector<juce::String> uris = lv2PluginUris(bundle);
    if (uris.empty())
        throw Failure{ "the LV2 bundle '" + bundle.getFullPathName().toStdString() + "' declares no plug-in" };

    juce::String uri;
    if (!wanted.empty())
    {
        if (std::find(uris.begin(), uris.end(), juce::String(wanted)) == uris.end())
            throw Failure{ "the LV2 bundle declares no plug-in with the URI '" + wanted + "'" };
        uri = juce::String(wanted);
    }
    else if (uris.size() == 1)
        uri = uris.front();
    else
    {
        std::string list;
        for (const auto& u : uris)
            list += "\n  " + u.toStdString();
        throw Failure{ "the LV2 bundle declares several plug-ins; choose one with --uri:" + list };
    }

    // The plug-in is picked by the URI its own bundle declares; the bundle's folder is added to the
    // places the LV2 world knows (~/.lv2, /usr/local/lib/lv2, /usr/lib/lv2) unless it is one of
    // them, which the world has read already and would read again, warning of every plug-in in it.
    juce::LV2PluginFormat format;
    // The false asks for no recursion: only a bundle directly inside a default folder counts as
    // known. The search is given the parent because LV2 search paths name folders that contain
    // bundles.
    if (!format.getDefaultLocationsToSearch().isFileInPath(bundle, false))
        format.searchPathsForPlugins(juce::FileSearchPath(bundle.getParentDirectory().getFullPathName()), false, false);
    juce::OwnedArray<juce::PluginDescription> types;
    // JUCE identifies an LV2 plug-in by its URI, not by a file path.
    format.findAllTypesForFile(types, uri);
    if (types.isEmpty())
        throw Failure{ "the LV2 plug-in '" + uri.toStdString() + "' cannot be loaded" };
    // The URI travels with the instance because toHostState builds the subject and the StateString
    // key of the saved state from it.
    return { createFromDescription(format, *types.getFirst(), sampleRate, blockSize), ProcessorKind::Lv2, uri };
}

} // namespace rigvale_host
