// The input as the library's database file: the open sequence (damage
// check, migrations, the kit's table), every group listing and the recent
// books, a search and a position write. A file that does not open gives
// empty results; nothing may crash, and a damaged file is left as it was.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/Library/BookDatabase.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Log.h"
#include "fuzz/FuzzTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

// One container for the whole run, made at the first input and removed at
// the end.
struct FuzzContainer {
    FuzzContainer()
    {
        char name[] = "/tmp/orvia-library-fuzz-XXXXXX";
        if (const char* made = mkdtemp(name))
            path = made;
    }
    ~FuzzContainer()
    {
        if (!path.empty())
            pf::CFileManager::Remove(path);
    }
    std::string path;
};

const std::string& Container()
{
    static const FuzzContainer container;
    return container.path;
}

bool WriteInput(const std::string& file, const uint8_t* data, size_t size)
{
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, out) == size;
    return std::fclose(out) == 0 && written;
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The log lines of damaged files are expected; keep them off the output.
    static const bool quiet = [] {
        pf::SetLogSink([](pf::ELogLevel, std::string_view) {});
        return true;
    }();
    (void)quiet;
    if (Container().empty())
        return 0;
    ORGloble::setContainerHome(Container());
    const std::string folder = Container() + "/Library/UserData/Database";
    pf::CFileManager::MakeFolder(folder, true);
    const std::string file = folder + "/" + BookDatabase::kDatabaseFileName;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        std::remove((file + suffix).c_str());
    if (!WriteInput(file, data, size))
        return 0;
    {
        BookDatabase database(file);
        database.handToKit();
        if (database.openResult() == 0)
            FuzzGatePassed();
        std::shared_ptr<BookInfo> first;
        for (const std::shared_ptr<BookGroupInfo>& group : database.getFileGroupInfo()) {
            for (const std::shared_ptr<BookInfo>& book : database.getBooksByGroup(*group)) {
                FUZZ_CHECK(book != nullptr);
                if (!first)
                    first = book;
            }
        }
        const std::optional<BookInfoList> found = database.searchBooksByKey(std::u16string(u"a%'_"), 1, 3);
        if (database.openResult() != 0) {
            FUZZ_CHECK(database.getFileGroupInfo().size() == 1);
            FUZZ_CHECK(!found || found->empty());
            FUZZ_CHECK(database.getFileInfoCount() == 0);
        }
        BookHistoryInfo history(first ? first->path() : std::u16string(u"none.pdf"));
        history.curPageNo = 3;
        database.updateFileHistory(history);
        database.getFileHistoryByPath(history.path);
        database.getGroupInfoRange(0, 10);
    }
    ORGloble::setContainerHome({});
    return 0;
}

}  // namespace ORVIA_UNITY_ID
