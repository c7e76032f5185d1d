// A container of the application in a scratch folder with the library
// database copied from the build's template and opened, and builders of
// book rows, for the library's tests.
#pragma once

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/Library/BookDatabase.h"
#include "Classes/BookManager/Library/BookSrcData.h"
#include "Classes/Store/StoreStatement.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Text.h"
#include "tests/support/common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

class LibraryFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ORGloble::setContainerHome(folder.Path());
        pf::CFileManager::MakeFolder(folder.Join("Documents"), true);
        pf::CFileManager::MakeFolder(folder.Join("Library/Caches"), true);
        pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kPhone));
    }
    void TearDown() override
    {
        database.reset();
        ORGloble::setContainerHome({});
        pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kPhone));
    }

    std::string DatabaseFile() const { return pf::ToUTF8(BookSrcData::getDatabasePath()); }

    // The template copied (first time only) and the file opened.
    BookDatabase& Open()
    {
        database.reset();
        BookSrcData::copyDatabaseToDocument();
        database = std::make_unique<BookDatabase>(DatabaseFile());
        database->handToKit();
        return *database;
    }

    std::u16string Documents(const std::string& name) const { return pf::FromUTF8(folder.Join("Documents/" + name)); }

    // A book record under Documents (or, with a "OnlineShop/" name, under Caches).
    static BookBaseFullInfo Book(const std::u16string& path, const char16_t* title, const char16_t* author = nullptr,
                                 int32_t group = kLocalGroupID, int32_t source = kBookSourceLocal)
    {
        BookBaseFullInfo book(path);
        book.setTitle(std::u16string(title));
        if (author != nullptr)
            book.setAuthor(std::u16string(author));
        book.setGroupID(group);
        book.setClassifier(source);
        book.setDate(u"2026-01-01 00:00:00 +0000");
        book.setTotalNo(10);
        return book;
    }

    // Runs statements on the database's connection, under its lock.
    int Exec(const std::string& sql)
    {
        CStoreSession session(database->connection());
        return session.Exec(sql);
    }
    int64_t Integer(const std::string& sql)
    {
        CStoreSession session(database->connection());
        CStoreStatement statement(session, sql);
        return statement.Next() ? statement.ColumnInt64(0) : -1;
    }
    std::string Text(const std::string& sql)
    {
        CStoreSession session(database->connection());
        CStoreStatement statement(session, sql);
        std::string all;
        while (statement.Next())
            all += std::string(statement.ColumnText(0)) + "\n";
        return all;
    }

    ScratchFolder folder;
    std::unique_ptr<BookDatabase> database;
};
