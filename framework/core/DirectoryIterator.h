#pragma once

#include "framework/core/File.h"
#include "framework/core/String.h"
#include "framework/core/Uncopyable.h"

namespace Ostrum
{

/** Lists the entries of one folder, one File at a time, in the order the file system gives them:
    every entry, "." and ".." included, hidden ones too; no filter, no recursion, no sorting.
    Readers collect the Files, sort them with a File comparator and skip what they do not want.

    Made on an existing directory, it lists that directory; made on anything else (a file, a
    path that does not exist), it lists that path's parent folder. A folder that cannot be read
    gives an iterator with nothing to list. Once exhausted, it stays so. */
class DirectoryIterator : private Uncopyable
{
public:
    explicit DirectoryIterator(const File& file);
    ~DirectoryIterator();

    /** True when next() will return an entry. */
    bool hasNext() const noexcept { return waiting; }

    /** The waiting entry (the folder's path, '/', the entry's name; dot parts kept: the "." entry
        of /a is /a/.) and moves on; the null File when nothing is waiting. */
    File next();

    /** The folder being listed. */
    const File& getDirectory() const noexcept { return directory; }

private:
    void advance();

    File directory;
    void* search = nullptr; // the system's directory stream
    bool waiting = false;
    String current;
};

} // namespace Ostrum
