/*
 * Construction goes in order: folders first, then the container home, then the database copy,
 * whose path is asked for and opened last. Write puts a callback between BEGIN and COMMIT on that
 * connection. PrepareScreen stores the state the library screen starts from.
 */
#include "bench/BenchLibrary.h"

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/BookManagerViewController.h"
#include "Classes/BookManager/LastBookRecord.h"
#include "Classes/BookManager/Library/BookSrcData.h"
#include "Classes/Store/StoreStatement.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Text.h"

#include <unistd.h>

CBenchLibrary::CBenchLibrary(const std::string& name)
    : home("/tmp/orvia-" + name + "-bench-" + std::to_string(getpid()))
{
    // Clears what an earlier process with the same name and pid may have left.
    pf::CFileManager::Remove(home);
    pf::CFileManager::MakeFolder(home + "/Documents", true);
    pf::CFileManager::MakeFolder(home + "/Library/Caches", true);
    ORGloble::setContainerHome(home);
    BookSrcData::copyDatabaseToDocument();
    file = pf::ToUTF8(BookSrcData::getDatabasePath());
    database = std::make_shared<BookDatabase>(file);
}

CBenchLibrary::~CBenchLibrary()
{
    // Lets go of the database before its folder is deleted.
    database.reset();
    pf::CFileManager::Remove(home);
}

bool CBenchLibrary::Write(const std::function<void()>& writes)
{
    // Each session holds the connection: it ends before the writes take the
    // connection again.
    {
        CStoreSession session(database->connection());
        if (session.Exec("BEGIN") != 0)
            return false;
    }
    // Not reached when BEGIN fails; the callback returns nothing, so false means BEGIN or COMMIT
    // failed.
    writes();
    CStoreSession session(database->connection());
    return session.Exec("COMMIT") == 0;
}

bool CBenchLibrary::PrepareScreen()
{
    ORGloble::userDefaults().Set(u"everLaunched", pf::CValue::Boolean(true));
    BookManagerViewController::setKitTeardown([] {});
    return LastBookRecord::write(BookSrcData::getOppointedPlistPath(), u"", 0, kLocalGroupID) == 0;
}
