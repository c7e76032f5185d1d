// The library model over a scratch container and the kit's test double:
// books are written into Documents (or the store folders), the model is
// made as the library screen makes it, and covers are read back.
#pragma once

#include "Classes/BookStore/BookStoreBookTemporaryInfo.h"
#include "Classes/Store/StoreConnection.h"
#include "Platform/Foundation/PlistCodec.h"
#include "Platform/Graphics/Image.h"
#include "tests/support/kit/OrviaKitDouble.h"
#include "tests/support/views/LibraryFixture.h"

#include <memory>
#include <string>

// The cover file the model writes for a book path, and its picture.
inline std::string BookCoverFile(const std::u16string& path) { return pf::ToUTF8(BookSrcData::coverPathOfBook(path)); }
inline pf::CImage BookCover(const std::u16string& path) { return pf::CImage::FromFile(BookCoverFile(path)); }

class LibraryModelFixture : public LibraryFixture {
protected:
    void SetUp() override
    {
        LibraryFixture::SetUp();
        kit = std::make_unique<OrviaKitDoubleScope>();
        BookStoreBookTemporaryInfo::getBookTemporaryInfo().resetBookTemporaryInfo();
    }
    void TearDown() override
    {
        model.reset();
        shared.reset();
        kit.reset();
        LibraryFixture::TearDown();
    }

    OrviaKitDoubleScript& Script() { return kit->Double().script; }

    // The model as the library screen makes it; with firstStart false a
    // first start (template and help book) is made and left behind first.
    BookSrcData& Model(bool firstStart = false)
    {
        if (!firstStart)
            MakeModel();
        return MakeModel();
    }
    BookSrcData& MakeModel()
    {
        model.reset();
        shared.reset();
        model = std::make_unique<BookSrcData>();
        model->setDatabaseOpener([this] {
            shared = std::make_shared<BookDatabase>(DatabaseFile());
            return shared;
        });
        model->initMembers();
        return *model;
    }

    // A book file (content unread by the double) under the container.
    std::u16string Put(const std::string& relative, const std::string& content = "book")
    {
        const std::string path = folder.Join(relative);
        const size_t slash = path.find_last_of('/');
        pf::CFileManager::MakeFolder(path.substr(0, slash), true);
        folder.WriteFile(relative, content);
        return pf::FromUTF8(path);
    }

    std::shared_ptr<BookBaseFullInfo> Record(const std::u16string& path)
    {
        return shared->getFileBaseFullInfoByPath(path);
    }

    static std::string CoverFile(const std::u16string& path) { return BookCoverFile(path); }
    static pf::CImage Cover(const std::u16string& path) { return BookCover(path); }

    int Exec(const std::string& sql)
    {
        CStoreSession session(shared->connection());
        return session.Exec(sql);
    }
    // The first column of the first row, -1 without one.
    int64_t Query(const std::string& sql)
    {
        CStoreSession session(shared->connection());
        CStoreStatement statement(session, sql);
        return statement.Next() ? statement.ColumnInt64(0) : -1;
    }

    std::unique_ptr<OrviaKitDoubleScope> kit;
    std::shared_ptr<BookDatabase> shared;
    std::unique_ptr<BookSrcData> model;
};

// What a cover file shows.
enum class ECoverKind { kNone, kDefault, kDefaultLocked, kOwn, kRendered };

// Told apart by size (the phone's default cover is 600 x 800 at scale 2),
// the lock badge's gold in the bottom-right corner, and the double's own
// cover (coloured) against its rendered page (black).
inline ECoverKind KindOfCover(const pf::CImage& cover)
{
    if (!cover)
        return ECoverKind::kNone;
    const int w = cover.PixelWidth(), h = cover.PixelHeight();
    const pf::CColor255 corner = cover.PixelAt(w * 86 / 100, h * 91 / 100);
    const bool gold = corner.red > 180 && corner.green > 120 && corner.blue < 120;
    if (w >= 300)
        return gold ? ECoverKind::kDefaultLocked : ECoverKind::kDefault;
    const pf::CColor255 middle = cover.PixelAt(w / 2, h / 2);
    return middle.red < 40 && middle.green < 40 && middle.blue < 40 ? ECoverKind::kRendered : ECoverKind::kOwn;
}
