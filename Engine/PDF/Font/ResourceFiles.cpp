/*
 * Opens the font code's resource files for reading, turning a CMap or collection name into a path
 * below the resource root. Both openers go through OpenResourceFile, which checks the name before
 * any path is built, so a name holding a slash stops there.
 */
#include "Engine/PDF/Font/ResourceFiles.h"

#include <memory>
#include <new>
#include <string>

#include "Engine/PDF/Core/ResourceRoot.h"
#include "Engine/PDF/Core/StdFile.h"

namespace {

// A resource file below the root, opened for reading; null when the name is
// not a plain file name or the file does not open.
CDPKStdFile* OpenResourceFile(const char* folder, const char* name, const char* suffix)
{
    if (!DPKIsResourceFileName(name))
        return nullptr;
    std::string relative = std::string(folder) + name + suffix;
    std::string path = DPKResourcePath(relative.c_str());
    if (path.empty())
        return nullptr;
    // The unique_ptr deletes the object when Open fails; release hands it to the caller on
    // success.
    std::unique_ptr<CDPKStdFile> file(new (std::nothrow) CDPKStdFile);
    if (file == nullptr || file->Open(path.c_str(), "r") == 0)
        return nullptr;
    return file.release();
}

} // namespace

CDPKStdFile* DPKOpenCMapFile(const char* name) { return OpenResourceFile("Resource/CMap/", name, ""); }

CDPKStdFile* DPKOpenUnicodeTableFile(const char* collection)
{
    return OpenResourceFile("Resource/CIDToUnicode/", collection, ".cidToUnicode");
}

bool DPKIsResourceFileName(const char* name)
{
    if (name == nullptr || name[0] == '\0' || name[0] == '.')
        return false;
    size_t length = 0;
    for (const char* p = name; *p != '\0'; ++p, ++length) {
        // The length counts characters already accepted, so the 128th character finds 127 and ends
        // the scan, however long the name is.
        if (length >= kDPKMaxResourceFileName)
            return false;
        char c = *p;
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                     c == '_' || c == '+' || c == '-';
        if (!plain)
            return false;
    }
    return true;
}
