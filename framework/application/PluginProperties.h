#pragma once

#include "framework/application/ApplicationDescriptor.h"
#include "framework/application/InstalledDataRoots.h"
#include "framework/core/File.h"
#include "framework/core/Singleton.h"
#include "framework/core/String.h"
#include "framework/core/Uncopyable.h"

namespace juce
{
class File;
class String;
} // namespace juce

/** The product's application descriptor, and the one place that knows where the product keeps
    its files.

    User data lives below the user's Documents folder, installed data below a data root, each in
    the maker's folder and then the product's folder: ".../Korvane/Rigvale Sola". On this
    platform the Documents folder is $RIGVALE_DOCUMENTS_DIR when set (else the XDG documents
    folder, else ~/Documents; see Ostrum::File::getSpecialLocation). The data root is
    $RIGVALE_DATA_DIR when set, else the first root of the installation's own share folder and
    the XDG data folders that holds the product's folder (InstalledDataRoots), so an installed
    plug-in finds its data with no variable set.

    Every folder and file getter builds its path on its first call and returns that same value for
    the rest of the process (thread-safe one-time initialisation); a later change of the base
    folders is not seen. No getter creates a folder or a file. When a base folder cannot be found
    at all (no home folder), the paths below it are the empty File, which every file operation
    refuses, and the problem is reported once on the standard error stream; nothing is ever
    rooted at "/Korvane".

    The getters that hand out toolkit types (juce::File, juce::String) are defined in the
    JUCE-facing library; the JUCE-free path texts they are made from are available here too. */
class PluginProperties : public Ostrum::AudioApplicationDescriptor, public Ostrum::Singleton<PluginProperties>, private Ostrum::Uncopyable
{
public:
    /** The product's one descriptor (built on first use, kept until the process ends). */
    using Ostrum::Singleton<PluginProperties>::getInstance;

    /** The Documents banks folder (the folder of legacy bank files), whatever banks folder was
        set on the descriptor. */
    Ostrum::File getBanksFolder() const override;

    // ---- user data, below the Documents folder ----------------------------------------------

    /** ".../Settings.json": the global settings file. */
    static const Ostrum::File& getSettingsFile();

    /** ".../Pack Settings": the per-pack settings files. */
    static const Ostrum::File& getPackSettingsFolder();

    /** ".../GlobalMidiBindings.rvmb": the global MIDI bindings file. */
    static const Ostrum::File& getGlobalMidiBindingsFile();

    /** ".../User Presets": the user presets. */
    static juce::File getUserPresetsFolder();
    static const Ostrum::String& getUserPresetsFolderPath();

    /** ".../User Traces": the user's saved traces. */
    static juce::File getUserTracesFolder();
    static const Ostrum::String& getUserTracesFolderPath();

    // ---- installed data, below the data root ---------------------------------------------------

    /** The product folders searched for the installed data, in order, and the one taken (asked
        afresh at every call; the getters below keep what they found first). */
    static InstalledDataRoots::Search searchDataFolder();

    /** ".../Resources": the installed resource archives. */
    static const Ostrum::File& getResourcesFolder();

    /** ".../Resources/Cabinets": the installed cabinet packages. */
    static juce::File getCabinetsFolder();
    static const Ostrum::String& getCabinetsFolderPath();

    /** ".../Audio/MimeonTone.wav": the reference test tone of the capture workflow. */
    static juce::File getMimeonToneFile();
    static const Ostrum::String& getMimeonToneFilePath();

    /** ".../Audio/WhiteNoise.wav": the white-noise recording of the capture workflow. */
    static juce::File getWhiteNoiseFile();
    static const Ostrum::String& getWhiteNoiseFilePath();

    /** ".../Traces": the installed traces. */
    static const Ostrum::File& getTracesFolder();

    /** ".../Traces/Refs": the installed reference traces. */
    static const Ostrum::File& getReferenceTracesFolder();

    /** ".../Manual/Korvane Rigvale Sola User Manual.pdf": the user manual. */
    static const Ostrum::File& getUserManualFile();

    // ---- fixed texts (a new juce::String at every call; the web page is built once) ---------

    /** "rvup": the extension of a user preset file (no dot). */
    static juce::String getUserPresetExtension();

    /** "kvntrc": the extension of a saved trace file. */
    static juce::String getTraceExtension();

    /** "rvc": the extension of a cabinet package. */
    static juce::String getCabinetExtension();

    /** "Rigvale Sola Core": the built-in bank of factory presets. */
    static juce::String getCoreBankName();

    /** The address of the product's web page. */
    static juce::String getProductWebPage();

    /** The build number text read as an int, as the C function atoi reads it (0 when it does not
        start with digits): 198 for this product. The update check asks the version service
        with it. */
    static int getProductNumber();

    // The same fixed texts without the toolkit.
    static const char* const userPresetExtension;
    static const char* const traceExtension;
    static const char* const cabinetExtension;
    static const char* const coreBankName;
    static const char* const productWebPage;

private:
    friend class Ostrum::Singleton<PluginProperties>;
    PluginProperties();
};
