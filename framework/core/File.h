#pragma once

#include "framework/core/Comparator.h"
#include "framework/core/ElementTraits.h"
#include "framework/core/Result.h"
#include "framework/core/Singleton.h"
#include "framework/core/String.h"
#include "framework/core/Uncopyable.h"

#include <cstdint>
#include <type_traits>

namespace juce
{
class File;
class String;
} // namespace juce

namespace Ostrum
{

/** A location in the file system: one absolute path text in normal form.

    Normal form: '/' separators, absolute (beginning with '/'), no trailing '/' except for the
    root "/" itself. "." and ".." parts and doubled separators inside a path are kept as they are.
    A backslash is an ordinary character of a name, as the file system treats it.

    The null File holds no path text at all; it is what an unavailable special folder and an
    exhausted DirectoryIterator give. A File whose path is the empty text is a different value;
    both fail every test (exists, isDirectory, getSize) without asking the system.

    Special-folder tokens: a path beginning with a token such as "${documents}" is expanded when
    a File is made from text. A token that is unknown or whose folder is unavailable makes the
    whole path empty, so that nothing is ever rooted at "/" by accident.

    Equality of Files (arrays, sets) is equality of the path bytes, letter case included: the
    file system tells "a" and "A" apart. Listings are ordered ignoring case with the two
    comparators below.

    A File is an immutable value and may be used from any thread. */
class File
{
public:
    // Ids of the special locations (getSpecialLocation).
    enum SpecialLocationId
    {
        homeFolder = 0,
        documentsFolder = 1,
        desktopFolder = 2,
        musicFolder = 3,
        videosFolder = 4,
        picturesFolder = 5,
        userApplicationDataFolder = 6,
        commonApplicationDataFolder = 7,
        commonDocumentsFolder = 8,
        programsFolder = 9,
        tempFolder = 10,
        currentExecutableFile = 11,
        currentApplicationFile = 12,
        currentWorkingDirectory = 13,
        invokedExecutableFile = 14,
        hostApplicationPath = 15,
    };

    // getAttributes: the path does not exist / it is a directory / it is anything else.
    static constexpr uint32_t invalidAttributes = 0xFFFFFFFFu;
    static constexpr uint32_t directoryAttribute = 0x10u;
    static constexpr uint32_t normalAttribute = 0x80u;

    /** The null File. */
    File() noexcept = default;

    /** The path expanded (expandLocationToken) and then normalised (normalisePath). */
    explicit File(const String& path);

    /** A File holding the path text unchanged, with no expansion and no normalisation (for paths
        that come from the toolkit or the system in their final form). */
    static File fromFullPath(const String& path);

    /** The toolkit's path text (a juce::String, or the full path of a juce::File) unchanged, with
        no expansion and no normalisation (defined in ostrum_core_juce). */
    static File fromJuceString(const juce::String& path);
    static File fromJuceFile(const juce::File& file);

    /** A juce::File of the path text; the null and the empty File give juce::File() (defined in
        ostrum_core_juce). */
    juce::File toJuceFile() const;

    const String& getFullPath() const noexcept { return path; }
    bool isNull() const noexcept { return path.isNull(); }

    static const String& getSeparatorString();

    // ---- special locations --------------------------------------------------------------------

    /** The id of a token ("${home}" ... "${host_application_path}"), matched exactly with case;
        -1 for any other text. */
    static int getSpecialLocationId(const String& token);

    /** The folder or file of a special location, asked from the system on every call (nothing is
        cached); the null File for an id outside 0 to 15 or when the location is unavailable.
        Folders are not created.

        Linux locations: home = $HOME; documents = $RIGVALE_DOCUMENTS_DIR, else the XDG documents
        folder (user-dirs.dirs), else ~/Documents; desktop, music, videos and pictures = their
        XDG folders (default ~/Desktop, ~/Music, ~/Videos, ~/Pictures); user application data =
        $XDG_CONFIG_HOME or ~/.config; common application data and common documents = the
        all-users data root $RIGVALE_DATA_DIR, else /usr/local/share; programs = /usr/bin;
        temp = $TMPDIR or /tmp; the executable and host ids = the running program's file;
        current working directory = the process's working directory. */
    static File getSpecialLocation(int id);

    /** A path beginning with a token of the table has the token replaced by its location's path
        text (nothing inserted in between); an unknown token or an unavailable location gives the
        empty text. A path not beginning with "${", or without a closing '}', is unchanged. */
    static String expandLocationToken(const String& path);

    /** The working directory of the process; the null File when it cannot be read. */
    static File getCurrentWorkingDirectory();

    /** The file of the loaded module (program or shared library) that holds the given address;
        null asks for the running program's file. */
    static File getModuleFile(const void* addressInModule);

    // ---- path texts -----------------------------------------------------------------------------

    /** The normal form of a path: relative paths are resolved below the working directory (the
        empty text when it cannot be read); trailing separators are removed. An empty or null path
        gives the empty text. */
    static String normalisePath(const String& path);

    /** True when the text is not empty and begins with '/'. */
    static bool isAbsolutePath(const String& path);

    /** The text after the last '/'. Without the extension, the text ends before the last '.'
        when that '.' is not the name's first character. "<null>" for the null File. */
    String getFileName(bool includeExtension = true) const;

    /** The path up to its last '/'; "/" for a path whose only '/' is its first character (the
        root is its own parent); the File itself when the path holds no '/'. */
    File getParentDirectory() const;

    /** A File below this one. An absolute relativePath gives that path alone. Leading "./" and
        "../" parts are resolved ("../" never climbs above the root); the same parts further
        inside relativePath stay as they are. Names that come from outside (files, packs, presets,
        archives, the sharing service) must go through joinConfined instead. The child of the
        null or empty File is the empty File. */
    File getChildFile(const String& relativePath) const;

    /** The path with one '/' appended unless it already ends with one. */
    String addTrailingSeparator() const;

    // ---- queries --------------------------------------------------------------------------------

    uint32_t getAttributes() const;
    bool exists() const;
    bool isDirectory() const;

    /** Size in bytes; 0 when it cannot be asked. */
    int64_t getSize() const;

    /** Failure with the system's text for the calling thread's last error (errno); success "OK"
        when it is 0. */
    static Result getLastSystemError();

    /** Failure with the system's text for the error code; success "OK" for 0. */
    static Result systemErrorResult(int errorCode);

    // ---- creation -------------------------------------------------------------------------------

    /** Creates an empty file and its missing parent folders. An existing file gives success
        "File already exists" and is not touched; an existing directory at the path is a failure
        ("Path is an existing directory"), because no file can be written there. */
    Result create() const;

    /** Creates the directory and every missing ancestor, outermost first. An existing directory
        gives success "Directory already exists"; a path without a parent (the empty path) gives
        "Cannot create parent directory"; a failure part-way leaves the folders made before it. */
    Result createDirectory() const;

    /** One directory: blanks (code 32) are cut from both ends and a relative path is resolved below
        the working directory. */
    static Result createSingleDirectory(const String& path);

    // ---- whole-file replacement -----------------------------------------------------------------

    /** Replaces the file's whole content with n bytes: they are written to a temporary file in the
        same folder, committed to disk and renamed over the file. On any failure the old file is
        left as it was, the temporary file is removed and the failure is returned. */
    Result replaceWithData(const void* data, int64_t n) const;

    /** replaceWithData of the text as written by OutputStream::writeText (UTF-8, no byte-order
        mark, a lone line feed written as CR LF). */
    Result replaceWithText(const String& text) const;

    // ---- order and equality ---------------------------------------------------------------------

    /** Both paths hold text and their bytes are equal. */
    bool operator==(const File& other) const noexcept { return path == other.path; }
    bool operator!=(const File& other) const noexcept { return !(*this == other); }

    /** Directories first, then names compared ignoring case (name with its extension). */
    class CaseInsensitiveTypeAndNameComparator : public AbstractComparator<File>,
                                                 public Singleton<CaseInsensitiveTypeAndNameComparator>,
                                                 private Uncopyable
    {
    public:
        int compare(const File& a, const File& b) const override;
        bool equals(const File& a, const File& b) const override;
    };

    /** Directories first, then names without their extension compared ignoring case. */
    class CaseInsensitiveTypeAndNameWithoutExtensionComparator : public AbstractComparator<File>,
                                                                 public Singleton<CaseInsensitiveTypeAndNameWithoutExtensionComparator>,
                                                                 private Uncopyable
    {
    public:
        int compare(const File& a, const File& b) const override;
        bool equals(const File& a, const File& b) const override;
    };

private:
    String path;
};

/** The one way a name that comes from outside (a file, a pack, a preset, an archive entry, the
    sharing service) becomes a file or folder below a folder of ours.

    relativeName may hold several parts separated by '/' or '\' (an archive entry such as
    "IRs/a.wav"); empty and "." parts are skipped. Refused with a failure and a message naming the
    problem: an empty name, an absolute name ("/x", "\x", a drive such as "C:"), a ".." part, and
    a name that reaches outside the folder through a symbolic link. On success result is the File
    below folder; on failure it is the null File. */
Result joinConfined(const File& folder, const String& relativeName, File& result);

/** A single file or folder name made from outside text: '/', '\' and control characters become
    '_', blanks are cut from both ends and dots from the start (so "." and ".." vanish and no
    hidden file is made), and the name is cut to 255 bytes at a character boundary. The result
    may be empty; the caller then chooses a name of its own. */
String legaliseFileName(const String& name);

template <>
struct IsBitwiseRelocatable<File> : std::true_type
{
};

} // namespace Ostrum
