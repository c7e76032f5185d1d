// The input as an old installation's per-book property list beside a small
// book, imported as a first start imports it, in a scratch container, with
// the kit's test double standing in for the book's engine. Whatever the
// list holds, nothing may crash, the list is removed, and the book ends up
// recorded: from the list when it holds one dictionary, else by the next
// rescan from the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/Library/BookSrcData.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"
#include "fuzz/FuzzTarget.h"
#include "tests/support/kit/OrviaKitDouble.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr const char* kBookName = "small.pdf";

// One container and one library for the whole run, made at the first input
// and removed at the end.
struct LegacyLibrary {
    LegacyLibrary()
    {
        char name[] = "/tmp/orvia-legacy-list-fuzz-XXXXXX";
        const char* made = mkdtemp(name);
        if (made == nullptr)
            return;
        home = made;
        ORGloble::setContainerHome(home);
        pf::CFileManager::MakeFolder(home + "/Documents", true);
        pf::CFileManager::MakeFolder(home + "/Library/Caches", true);
        if (std::FILE* book = std::fopen((home + "/Documents/" + kBookName).c_str(), "wb")) {
            std::fputs("%PDF-1.4\n%%EOF\n", book);
            std::fclose(book);
        }
        kit = std::make_unique<OrviaKitDoubleScope>();
        // The second construction is no first start: a book the list did
        // not record is left to the rescan.
        for (int n = 0; n < 2; ++n) {
            model = std::make_unique<BookSrcData>();
            model->setDatabaseOpener([] {
                return std::make_shared<BookDatabase>(pf::ToUTF8(BookSrcData::getDatabasePath()));
            });
            model->initMembers();
        }
        documents = home + "/Documents";
        lists = ORGloble::getUserHistoryPath() + "/" + BookSrcData::kLocalBooksFolder;
        pf::CFileManager::MakeFolder(lists, true);
        book = pf::FromUTF8(documents + "/" + kBookName);
    }
    ~LegacyLibrary()
    {
        model.reset();
        kit.reset();
        if (!home.empty())
            pf::CFileManager::Remove(home);
    }
    std::string home, documents, lists;
    std::u16string book;
    std::unique_ptr<OrviaKitDoubleScope> kit;
    std::unique_ptr<BookSrcData> model;
};

LegacyLibrary& Library()
{
    static LegacyLibrary library;
    return library;
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        pf::SetLogSink([](pf::ELogLevel, std::string_view) {});
        return true;
    }();
    (void)quiet;
    LegacyLibrary& library = Library();
    if (library.home.empty() || !library.model || !library.model->bookDatabaseQuery())
        return 0;
    // The replay program runs other targets in the same process, each with
    // a container of its own.
    ORGloble::setContainerHome(library.home);
    BookDatabase& database = *library.model->bookDatabaseQuery();
    database.deleteFileInfoByPath(library.book);
    const std::string list = library.lists + "/" + kBookName + ".plist";
    std::FILE* out = std::fopen(list.c_str(), "wb");
    if (out == nullptr)
        return 0;
    const bool written = size == 0 || std::fwrite(data, 1, size, out) == size;
    if (std::fclose(out) != 0 || !written)
        return 0;
    library.model->importFromPlistToDatabase(library.documents, library.lists, kBookName);
    FUZZ_CHECK(!pf::CFileManager::Exists(list));
    if (database.fileExistsAtPathInDatabase(library.book))
        FuzzGatePassed();
    else
        library.model->loadBooksFromDir(library.documents, library.lists);
    FUZZ_CHECK(database.fileExistsAtPathInDatabase(library.book));
    return 0;
}

}  // namespace ORVIA_UNITY_ID
