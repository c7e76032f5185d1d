// The library model's book information on the kit's double: the builders of
// each format by the kit's open result, the default record, the pre-open
// with a password, and the covers they write.
#include "Classes/BookManager/Library/BookSrcData.h"
#include "Platform/Foundation/Device.h"
#include "tests/support/views/LibraryModelFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace ORVIA_UNITY_ID {

namespace {

// Drives the library model against a scripted double: a test sets the double's answers through
// Script() where it needs them, puts a book file in the fixture's folder, asks the model for a
// record, then reads back the record and the cover file written for it. The script has to be set
// before the record is asked for, because that call is what opens the book. Covers are judged from
// pixels, either by their kind or by how far the title area differs from a freshly drawn default
// cover. The store's temporary values and the current device are shared state outside the model,
// so tests that depend on them set them first.
class BookSrcDataInfoTest : public LibraryModelFixture {};

struct BuilderCase {
    const char* file;
    // 0 is an opened document. For a protected one, 2 means that no password was given and 1 that
    // it was wrong, as the pre-open test below shows.
    int32_t openResult;
    const char16_t* title;
    // What the record must hold: the double's title once the book is open, otherwise the file name
    // without its extension. Text files keep the file name even when they open.
    const char16_t* author; // null: none
    // The count kept for a book that did not open depends on the format: VELM stores 0 and PDF
    // stores 1, while EPUB stores 1 for results 1 and 2 but 0 for 4.
    int64_t pages;
    ECoverKind cover;
};

// The double's book: title "Double", author "Orvia", 100 pages, a red own
// cover and a black first page.
const BuilderCase kBuilderCases[] = {
    {"Book.velm", 0, u"Double", u"Orvia", 100, ECoverKind::kOwn},
    {"Book.velm", 1, u"Book", nullptr, 0, ECoverKind::kDefault},
    {"Book.velm", 2, u"Book", nullptr, 0, ECoverKind::kDefaultLocked},
    {"Book.velm", 4, u"Book", nullptr, 0, ECoverKind::kDefault},
    {"Book.pdf", 0, u"Double", u"Orvia", 100, ECoverKind::kRendered},
    {"Book.pdf", 1, u"Book", nullptr, 1, ECoverKind::kDefault},
    {"Book.pdf", 2, u"Book", nullptr, 1, ECoverKind::kDefaultLocked},
    {"Book.pdf", 4, u"Book", nullptr, 1, ECoverKind::kDefault},
    {"Book.txt", 0, u"Book", nullptr, 100, ECoverKind::kDefault},
    {"Book.txt", 1, u"Book", nullptr, 1, ECoverKind::kDefault},
    {"Book.txt", 2, u"Book", nullptr, 1, ECoverKind::kDefault},
    {"Book.epub", 0, u"Double", u"Orvia", 100, ECoverKind::kOwn},
    {"Book.epub", 1, u"Book", nullptr, 1, ECoverKind::kDefault},
    {"Book.epub", 2, u"Book", nullptr, 1, ECoverKind::kDefaultLocked},
    {"Book.epub", 4, u"Book", nullptr, 0, ECoverKind::kDefault},
};

TEST_F(BookSrcDataInfoTest, BuildersByOpenResult)
{
    BookSrcData& library = Model();
    Script().ownCoverColor = pf::CColor255{220, 30, 30, 255};
    for (const BuilderCase& c : kBuilderCases) {
        SCOPED_TRACE(std::string(c.file) + " open " + std::to_string(c.openResult));
        Script().openResult = c.openResult;
        const std::u16string path = Put(std::string("Documents/") + c.file);
        // Rows of one format share a path, so a cover left by the row before would hide a builder
        // that wrote none.
        pf::CFileManager::Remove(CoverFile(path));
        const std::shared_ptr<BookBaseFullInfo> full = library.generateBookFullInfo(path);
        ASSERT_TRUE(full);
        EXPECT_EQ(full->title(), BookText(c.title));
        // A missing author has to be absent from the record; an empty text would not compare equal
        // to nullopt.
        EXPECT_EQ(full->author(), c.author ? BookText(c.author) : std::nullopt);
        // A record without a page count reads as -1 here, which keeps it apart from a stored 0.
        EXPECT_EQ(full->totalNo().value_or(-1), c.pages);
        EXPECT_EQ(full->coverPath(), BookText(BookSrcData::coverPathOfBook(path)));
        EXPECT_EQ(KindOfCover(Cover(path)), c.cover);
        // The publisher comes from the opened document. Text books are left out, since they take
        // neither title nor author from it either.
        if (c.openResult == 0 && std::string(c.file) != "Book.txt") {
            EXPECT_EQ(full->publisher(), BookText(u"Kit"));
        }
    }
}

TEST_F(BookSrcDataInfoTest, UntitledBooksTakeTheirFileName)
{
    BookSrcData& library = Model();
    // A VELM book without a title (and without a cover of its own) shows its
    // first page; a PDF title of white space is no title.
    Script().title = u"";
    Script().author = u"";
    // With no cover of its own, the book falls to the next choice, the rendered first page, so the
    // kind expected below is kRendered.
    Script().hasOwnCover = false;
    const std::u16string velm = Put("Documents/Book.velm");
    std::shared_ptr<BookBaseFullInfo> full = library.generateBookFullInfo(velm);
    EXPECT_EQ(full->title(), BookText(u"Book"));
    EXPECT_FALSE(full->author());
    EXPECT_EQ(KindOfCover(Cover(velm)), ECoverKind::kRendered);

    // Tabs and line breaks count as white space too, not just blanks.
    Script().title = u" \t\r\n ";
    Script().author = u"  ";
    const std::u16string pdf = Put("Documents/Spaces.pdf");
    full = library.generateBookFullInfo(pdf);
    EXPECT_EQ(full->title(), BookText(u"Spaces"));
    EXPECT_FALSE(full->author());

    // A title from the document keeps its spaces.
    Script().title = u"  Padded  ";
    // The same path is built a second time and gives the new title, so the record follows the
    // document and not the earlier result.
    full = library.generateBookFullInfo(pdf);
    EXPECT_EQ(full->title(), BookText(u"  Padded  "));
    // Not a book by its extension: no record.
    EXPECT_FALSE(library.generateBookFullInfo(Put("Documents/notes.zip")));
    EXPECT_FALSE(library.getDefaultBookFullInfo(Put("Documents/notes.doc")));
}

// Pixels of the cover's title area that differ clearly between two pictures.
int TitleAreaDifference(const pf::CImage& a, const pf::CImage& b)
{
    // Samples every fourth pixel of a 600 by 800 cover: 115 columns by 50 rows, 5750 points in
    // all. Only red is compared, and a gap of 60 or less is ignored because the written cover has
    // been through a jpg file. A cover of the smaller 300 by 400 size would not contain this area.
    int differs = 0;
    for (int y = 150; y < 350; y += 4)
        for (int x = 70; x < 530; x += 4)
            differs += std::abs(a.PixelAt(x, y).red - b.PixelAt(x, y).red) > 60;
    return differs;
}

// A titled book the kit draws no picture of: the default cover written over
// the first record's carries the title, not the file name.
TEST_F(BookSrcDataInfoTest, ACoverWithoutAPictureCarriesTheTitle)
{
    BookSrcData& library = Model();
    Script().title = u"Packaged Title";
    Script().hasOwnCover = false;
    // Neither an own cover nor a page picture is left, so the default cover is the only one that
    // can be written.
    Script().rendersPage = false;
    for (const char* file : {"Named.epub", "Named.pdf"}) {
        SCOPED_TRACE(file);
        const std::u16string path = Put(std::string("Documents/") + file);
        // This call comes first because it writes a cover with the file name on it. The full
        // record must then replace that file at the same path; in the reverse order the file name
        // would be what remains.
        const std::shared_ptr<BookBaseFullInfo> first = library.getDefaultBookFullInfo(path);
        ASSERT_TRUE(first);
        ASSERT_EQ(first->title(), BookText(u"Named"));
        const std::shared_ptr<BookBaseFullInfo> full = library.generateBookFullInfo(path);
        ASSERT_EQ(full->title(), BookText(u"Packaged Title"));
        const pf::CImage written = Cover(path);
        ASSERT_TRUE(written);
        EXPECT_LT(TitleAreaDifference(written, library.getBookDefaultCoverImage(u"Packaged Title", path)), 20);
        // The second comparison shows that the area can tell the two titles apart; without it, a
        // blank title area in every picture would pass the first.
        EXPECT_GT(TitleAreaDifference(written, library.getBookDefaultCoverImage(u"Named", path)), 100);
    }
}

// A book whose name nearly fills the file systems' limit gets its cover
// under a shortened name, the one the record keeps.
TEST_F(BookSrcDataInfoTest, ALongNameGetsItsCover)
{
    BookSrcData& library = Model();
    for (const char* extension : {".pdf", ".epub", ".txt"}) {
        SCOPED_TRACE(extension);
        // The whole name is 250 bytes for each extension: 246 letters before .pdf, 245 before
        // .epub.
        const std::u16string path = Put("Documents/" + std::string(250 - std::strlen(extension), 'n') + extension);
        const std::shared_ptr<BookBaseFullInfo> full = library.generateBookFullInfo(path);
        ASSERT_TRUE(full && full->coverPath());
        // The path is worked out again from the book's path, so the shortening must give the same
        // result each time or the cover could not be found later.
        EXPECT_EQ(*full->coverPath(), BookSrcData::coverPathOfBook(path));
        const std::string cover = pf::ToUTF8(*full->coverPath());
        // Measures the last path component in UTF-8 bytes, the unit in which file systems commonly
        // limit names.
        EXPECT_LE(cover.size() - cover.find_last_of('/') - 1, 255u);
        EXPECT_TRUE(Cover(path));
    }
}

TEST_F(BookSrcDataInfoTest, OwnCoversAreFittedToTheShelf)
{
    struct Case {
        pf::EDeviceProfile profile;
        pf::CSize own;
        int width, height;
    };
    // Covers are shrunk to fit 240 by 320 on the phone and 120 by 160 on the tablet, keeping their
    // proportions. A 300 by 100 picture is limited by its width: 240 / 300 is 0.8, which gives 240
    // by 80. One that already fits, such as 100 by 100, is not enlarged.
    const Case cases[] = {
        {pf::EDeviceProfile::kPhone, {600, 800}, 240, 320},
        {pf::EDeviceProfile::kTablet, {600, 800}, 120, 160},
        {pf::EDeviceProfile::kPhone, {100, 100}, 100, 100},
        {pf::EDeviceProfile::kPhone, {300, 100}, 240, 80},
        {pf::EDeviceProfile::kTablet, {120, 160}, 120, 160},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.own.width) + "x" + std::to_string(c.own.height));
        // The device decides the size of the box, so it is set before the cover is written.
        pf::SetCurrentDevice(pf::DeviceProfile(c.profile));
        BookSrcData& library = Model();
        Script().ownCoverSize = c.own;
        Script().ownCoverColor = pf::CColor255{30, 200, 30, 255};
        const std::u16string path = Put("Documents/Own.velm");
        library.generateBookFullInfo(path);
        const pf::CImage cover = Cover(path);
        ASSERT_TRUE(cover);
        EXPECT_EQ(cover.PixelWidth(), c.width);
        EXPECT_EQ(cover.PixelHeight(), c.height);
        // The middle must still show the picture's green of 200, with room for the loss in the jpg
        // file.
        EXPECT_GT(cover.PixelAt(c.width / 2, c.height / 2).green, 150);
    }
    // A picture without area is never scaled (the rule divides by its sides).
    EXPECT_FALSE(BookSrcData::coverScaledSize(pf::MakeSize(0, 800)));
    EXPECT_FALSE(BookSrcData::coverScaledSize(pf::MakeSize(600, 0)));
}

TEST_F(BookSrcDataInfoTest, SeeThroughCoversAreLaidOverWhite)
{
    BookSrcData& library = Model();
    // Black with no opacity: if the alpha were just dropped when the jpg is written, the cover
    // would turn out black.
    Script().ownCoverColor = pf::CColor255{0, 0, 0, 0};
    // Small enough not to be scaled, so the pixel at 45, 45 is the middle of the written cover.
    Script().ownCoverSize = pf::MakeSize(90, 90);
    const std::u16string path = Put("Documents/Clear.epub");
    library.generateBookFullInfo(path);
    const pf::CImage cover = Cover(path);
    ASSERT_TRUE(cover);
    const pf::CColor255 pixel = cover.PixelAt(45, 45);
    EXPECT_GT(pixel.red, 245);
    EXPECT_GT(pixel.green, 245);
    EXPECT_GT(pixel.blue, 245);
}

TEST_F(BookSrcDataInfoTest, DefaultRecordTakesTheStoresValuesOnce)
{
    BookSrcData& library = Model();
    // One object shared by the whole process. Values left in it would end up in the record of
    // whichever book came next.
    BookStoreBookTemporaryInfo& store = BookStoreBookTemporaryInfo::getBookTemporaryInfo();
    store.setTitle(u"From the Store");
    store.setAuthor(u"Store Author");
    store.setPublisher(u"Store House");
    const std::u16string first = Put("Documents/Vol.1 Intro.txt");
    const std::shared_ptr<BookBaseFullInfo> a = library.getDefaultBookFullInfo(first);
    EXPECT_EQ(a->title(), BookText(u"From the Store"));
    EXPECT_EQ(a->author(), BookText(u"Store Author"));
    EXPECT_EQ(a->publisher(), BookText(u"Store House"));
    EXPECT_EQ(KindOfCover(Cover(first)), ECoverKind::kDefault);
    // The next record no longer sees them: its title is the file name cut
    // at its first ".".
    const std::shared_ptr<BookBaseFullInfo> b = library.getDefaultBookFullInfo(first);
    EXPECT_EQ(b->title(), BookText(u"Vol"));
    EXPECT_FALSE(b->author());
    EXPECT_FALSE(store.title());
}

TEST_F(BookSrcDataInfoTest, PreOpenWithPasswordCompletesTheRecord)
{
    BookSrcData& library = Model();
    Script().password = u"secret";
    const std::u16string path = Put("Documents/Locked.pdf");
    library.setCurrentGroupID(kLocalGroupID);
    ASSERT_TRUE(library.addLocalBook(path));
    std::shared_ptr<BookBaseFullInfo> stored = Record(path);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->title(), BookText(u"Locked"));
    // One page and a locked cover are what the builder gives a PDF with open result 2, as in the
    // table above.
    EXPECT_EQ(stored->totalNo(), 1);
    EXPECT_EQ(KindOfCover(Cover(path)), ECoverKind::kDefaultLocked);

    BookGroupInfo group;
    group.setGroupName(u"Shelf Two");
    ASSERT_TRUE(library.insertBookGroupInfo(group, 3));
    // Inserting reports success but not the new id, so the id is looked up by name. If the group
    // is missing, -1 stays and the check below stops the test.
    int32_t groupID = -1;
    for (const auto& g : library.getBookGroupInfo()) {
        if (g->groupName() == BookText(u"Shelf Two"))
            groupID = g->groupID();
    }
    ASSERT_GT(groupID, kDownloadGroupID);
    ASSERT_TRUE(library.updateBooksGroupID(path, groupID));
    // A fixed date in the past, so that a completion which stamped the record anew would be
    // noticed.
    Exec("UPDATE FileInfo SET DateAdded = '2020-02-02 02:02:02 +0000'");

    // Without a password, and with a wrong one, nothing changes.
    EXPECT_EQ(library.openBookPre(path, std::nullopt), 2);
    EXPECT_EQ(library.openBookPre(path, u"wrong"), 1);
    EXPECT_EQ(Record(path)->title(), BookText(u"Locked"));

    EXPECT_EQ(library.openBookPre(path, u"secret"), 0);
    stored = Record(path);
    EXPECT_EQ(stored->title(), BookText(u"Double"));
    EXPECT_EQ(stored->author(), BookText(u"Orvia"));
    EXPECT_EQ(stored->publisher(), BookText(u"Kit"));
    EXPECT_EQ(stored->totalNo(), 100);
    // The group and the date belong to the shelf and not to the document, so completing the record
    // must carry them over.
    EXPECT_EQ(stored->groupID(), groupID);
    EXPECT_EQ(stored->date(), BookText(u"2020-02-02 02:02:02 +0000"));
    // The badge stays after a successful pre-open, although the title and page count are now
    // known.
    EXPECT_EQ(KindOfCover(Cover(path)), ECoverKind::kDefaultLocked);

    EXPECT_EQ(library.openBookPre(Put("Documents/readme.md"), std::nullopt), BookSrcData::kPreOpenNoDocument);
}

TEST_F(BookSrcDataInfoTest, DisplayTitleComesFromTheScreen)
{
    struct FileNames : ReadBookDataDelegate {
        std::u16string getBookDisplayTitle(const BookInfo& book) override
        {
            // The name with its extension differs from the record's title by ".txt" alone, which
            // is enough to tell the two covers apart.
            return BookSrcData::getFileNameByExt(book.path()).value_or(u"");
        }
    } screen;
    BookSrcData& library = Model();
    const std::u16string path = Put("Documents/Shown.txt");
    const pf::CImage plain = library.getBookDefaultCoverImage(u"Shown", path);
    // The delegate has to be in place before the record is built, because the cover is drawn
    // during that call. It is handed over by address and lives until the test ends.
    library.setReadBookdelegate(&screen);
    library.generateBookFullInfo(path);
    const pf::CImage named = library.getBookDefaultCoverImage(u"Shown.txt", path);
    // The cover written carries the screen's title, not the record's.
    const pf::CImage written = Cover(path);
    ASSERT_TRUE(plain && named && written);
    int differsFromPlain = 0, differsFromNamed = 0;
    for (int y = 150; y < 350; y += 4) {
        for (int x = 70; x < 530; x += 4) {
            const pf::CColor255 w = written.PixelAt(x, y), n = named.PixelAt(x, y), p = plain.PixelAt(x, y);
            differsFromNamed += std::abs(w.red - n.red) > 60;
            differsFromPlain += std::abs(w.red - p.red) > 60;
        }
    }
    // The limits are out of the same 5750 sample points as in TitleAreaDifference: under 20 passes
    // as the same text, over 100 as a different one.
    EXPECT_LT(differsFromNamed, 20);
    EXPECT_GT(differsFromPlain, 100);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
