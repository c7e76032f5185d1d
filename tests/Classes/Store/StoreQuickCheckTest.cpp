#include "Classes/Store/StoreQuickCheck.h"

#include "Classes/Store/StoreConnection.h"
#include "Classes/Store/StoreResult.h"
#include "support/common/ScratchFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

namespace ORVIA_UNITY_ID {

namespace {

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// A file of some hundred rows over many pages, whole, in the journal mode
// given (the library's files are in "wal", its template in "delete").
std::string WholeFile(const ScratchFolder& folder, const std::string& name, const char* mode)
{
    const std::string path = folder.Join(name);
    std::unique_ptr<CStoreConnection> connection;
    EXPECT_EQ(CStoreConnection::Open(path, &connection), StoreResult::kOk);
    {
        CStoreSession session(*connection);
        EXPECT_EQ(session.Exec(std::string("PRAGMA journal_mode=") + mode +
                               "; CREATE TABLE Row (N integer, Body blob);"
                               "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                               "INSERT INTO Row SELECT i, randomblob(300) FROM n"),
                  StoreResult::kOk);
    }
    connection.reset();
    return ScratchFolder::ReadFile(path);
}

TEST(StoreQuickCheckTest, DamageIsReportedAndNoFileIsWritten)
{
    ScratchFolder folder;
    const std::string whole = WholeFile(folder, "whole.sqlite", "delete");
    ASSERT_GT(whole.size(), 100000u);
    // A page of the table's, half way in, turned to noise.
    constexpr size_t kPage = 4096;
    std::string noisy = whole;
    noisy.replace(whole.size() / 2 / kPage * kPage, kPage, std::string(kPage, '\x5a'));
    const struct {
        const char* name;
        std::string bytes;
        int code;
        const char* words; // part of the message
    } cases[] = {
        {"garbage", std::string(8192, '\x5a'), StoreResult::kDamaged, "file is not a database"},
        // Shorter than a database header: not taken for a new, empty file.
        {"short text", "not a library\n", StoreResult::kDamaged, "file is not a database"},
        {"header only", whole.substr(0, 100), StoreResult::kDamaged, "bytes of"},
        {"half", whole.substr(0, whole.size() / 2), StoreResult::kDamaged, "bytes of"},
        {"noise page", noisy, StoreResult::kDamaged, "malformed"},
        {"whole", whole, StoreResult::kOk, ""},
        {"empty", "", StoreResult::kOk, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.WriteFile(std::string(c.name) + ".sqlite", c.bytes);
        std::string message = "untouched";
        EXPECT_EQ(StoreQuickCheck(path, &message), c.code);
        if (c.code == StoreResult::kOk)
            EXPECT_EQ(message, "untouched");
        else
            EXPECT_NE(message.find(c.words), std::string::npos) << message;
        EXPECT_EQ(ScratchFolder::ReadFile(path), c.bytes);
        for (const char* beside : {"-wal", "-shm", "-journal"})
            EXPECT_FALSE(Exists(path + beside)) << beside;
    }
}

TEST(StoreQuickCheckTest, FileInUseByTheStorePassesUnchanged)
{
    ScratchFolder folder;
    const std::string whole = WholeFile(folder, "library.sqlite", "wal");
    const std::string path = folder.Join("library.sqlite");
    std::string message;
    EXPECT_EQ(StoreQuickCheck(path, &message), StoreResult::kOk) << message;
    EXPECT_EQ(ScratchFolder::ReadFile(path), whole);
    // With a writer's connection open on it, changes not yet in the file.
    std::unique_ptr<CStoreConnection> writer;
    ASSERT_EQ(CStoreConnection::Open(path, &writer), StoreResult::kOk);
    CStoreSession session(*writer);
    ASSERT_EQ(session.Exec("PRAGMA wal_autocheckpoint=0; DELETE FROM Row WHERE N > 10"), StoreResult::kOk);
    const std::string before = ScratchFolder::ReadFile(path);
    EXPECT_EQ(StoreQuickCheck(path, &message), StoreResult::kOk) << message;
    EXPECT_EQ(ScratchFolder::ReadFile(path), before);
}

TEST(StoreQuickCheckTest, MissingFileIsNoDamageAndAFolderNoDatabase)
{
    ScratchFolder folder;
    std::string message;
    EXPECT_EQ(StoreQuickCheck(folder.Join("absent.sqlite"), &message), StoreResult::kOk);
    EXPECT_FALSE(Exists(folder.Join("absent.sqlite")));
    // A folder in the file's place reads as no database at all.
    EXPECT_NE(StoreQuickCheck(folder.Path(), &message), StoreResult::kOk);
    EXPECT_FALSE(message.empty());
}

} // namespace

}  // namespace ORVIA_UNITY_ID
