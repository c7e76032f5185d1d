// The input as an archive handed in by another application: its first byte
// chooses a ZIP (even) or a RAR (odd), the rest is the file. The books are
// unpacked into a scratch Documents as the import does, with small caps.
// Whatever the archive holds: nothing is written outside Documents, every
// file written there is a book of more than 200 bytes within the cap, and
// nothing temporary stays behind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Classes/BookManager/ArchiveBooks.h"
#include "Classes/BookManager/BookManagerViewController.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/FileManager.h"
#include "fuzz/FuzzTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr uint64_t kEntryCap = 1 << 20;

struct ArchiveWorld {
    ArchiveWorld()
    {
        char name[] = "/tmp/orvia-archive-fuzz-XXXXXX";
        if (const char* made = mkdtemp(name)) {
            home = made;
            documents = home + "/Documents";
            pf::CFileManager::MakeFolder(documents, true);
        }
        CArchiveLimits limits;
        limits.entryBytes = kEntryCap;
        limits.totalBytes = 4 * kEntryCap;
        CArchiveBooks::SetLimits(limits);
    }
    std::string home, documents;
};

ArchiveWorld& World()
{
    static ArchiveWorld world;
    return world;
}

bool IsBook(const std::u16string& name) { return !BookManagerViewController::checkBookFormat({name}).empty(); }

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ArchiveWorld& world = World();
    if (world.home.empty() || size == 0)
        return 0;
    const std::string archive = world.home + ((data[0] & 1) ? "/in.rar" : "/in.zip");
    if (pf::WriteFileAtomically(archive, std::string_view(reinterpret_cast<const char*>(data + 1), size - 1)) != 0)
        return 0;
    std::vector<std::string> placed;
    // Past the first gate once the archive opens as a ZIP or a RAR.
    if (CArchiveBooks::Unpack(archive, world.documents, IsBook, placed))
        FuzzGatePassed();
    std::vector<std::string> around;
    pf::CFileManager::List(world.home, around);
    for (const std::string& name : around)
        if (name != "Documents" && name != "in.rar" && name != "in.zip")
            std::abort(); // written outside Documents
    std::vector<std::string> written;
    pf::CFileManager::List(world.documents, written);
    if (written.size() != placed.size())
        std::abort(); // a temporary file left, or a name placed twice
    for (const std::string& name : written) {
        pf::CFileAttributes attributes;
        const std::string path = world.documents + "/" + name;
        if (pf::CFileManager::Attributes(path, attributes) != 0 || attributes.isLink || attributes.isFolder ||
            attributes.size <= 200 || uint64_t(attributes.size) > kEntryCap)
            std::abort();
        pf::CFileManager::Remove(path);
    }
    pf::CFileManager::Remove(archive);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
