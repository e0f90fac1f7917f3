#include "framework/core/DirectoryIterator.h"

#include <cstring>
#include <string>

#include <dirent.h>

namespace Ostrum
{

DirectoryIterator::DirectoryIterator(const File& file) : directory(file.isDirectory() ? file : file.getParentDirectory())
{
    const std::string path = directory.getFullPath().toStdString();
    if (path.empty() || !directory.isDirectory())
        return;
    search = ::opendir(path.c_str());
    if (search != nullptr)
        advance();
}

DirectoryIterator::~DirectoryIterator()
{
    if (search != nullptr)
        ::closedir(static_cast<DIR*>(search));
}

void DirectoryIterator::advance()
{
    const dirent* entry = ::readdir(static_cast<DIR*>(search));
    waiting = entry != nullptr; // the end and an error both end the listing
    if (waiting)
    {
        // Names are kept as the file system's bytes, so that the File names the entry itself.
        const std::string prefix = directory.addTrailingSeparator().toStdString();
        const std::string full = prefix + entry->d_name;
        current = String::fromUTF8Bytes(full.data(), static_cast<int64_t>(full.size()));
    }
    else
        current = String();
}

File DirectoryIterator::next()
{
    if (!waiting)
        return File();
    File result(current);
    advance();
    return result;
}

} // namespace Ostrum
