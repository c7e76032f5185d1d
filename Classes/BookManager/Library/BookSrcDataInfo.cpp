// Book information through the reading kit's document object: the full and
// the default record of a path, the builder of each format, the publisher,
// and the library screen's pre-open of a book (with its password).
#include "Classes/BookManager/Library/BookSrcData.h"
#include "Classes/BookManager/Library/UIImageExt.h"
#include "Classes/BookStore/BookStoreBookTemporaryInfo.h"
#include "Classes/Kit/Scene/OrviaKitDoc.h"

namespace {

// The kit's open results.
constexpr int32_t kOpened = 0;
constexpr int32_t kOpenFailed = 1;
constexpr int32_t kNeedsPassword = 2;

// Empty text counts as blank, since the loop finds nothing to reject. The no-break space and the
// ideographic space are listed beside the ASCII ones, so a title made of those alone is blank too.
bool IsBlank(std::u16string_view text)
{
    for (const char16_t c : text) {
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f' && c != u'\v' && c != 0x3000 &&
            c != 0x00A0)
            return false;
    }
    return true;
}

std::u16string FileName(const BookInfo& book) { return BookSrcData::getFileNameByExt(book.path()).value_or(u""); }

// The extension is matched in any letter case and the name is cut at its first occurrence:
// "Guide.VELM" without ".velm" gives "Guide". A name that lacks the extension comes back whole.
std::u16string NameWithout(const BookInfo& book, std::u16string_view ext)
{
    return BookSrcData::getFileNameNoExt(FileName(book), ext).value_or(u"");
}

// Accepts a null document, as CoverOf does, because the builders are also called when no document
// could be created or opened.
std::shared_ptr<OrviaKitDocInfo> InfoOf(OrviaKitDoc* doc) { return doc != nullptr ? doc->getDocInfo() : nullptr; }

pf::CImage CoverOf(OrviaKitDoc* doc, bool rendered, pf::CSize size)
{
    return doc != nullptr ? doc->getCover(rendered, size) : pf::CImage();
}

// The presence of a password picks the overload, not its content: an empty string still counts as
// a password given.
int32_t Open(OrviaKitDoc& doc, const std::u16string& path, const std::optional<std::u16string>& password, int32_t type)
{
    return password ? doc.open(path, *password, type) : doc.open(path, type);
}

} // namespace

// The delegate, when set, decides the title drawn on the cover; the title stored in the record is
// not changed by it.
std::u16string BookSrcData::displayTitle(const BookInfo& book) const
{
    if (m_readBookdelegate != nullptr)
        return m_readBookdelegate->getBookDisplayTitle(book);
    return book.title().value_or(u"");
}

// The title is read from the record at this moment, so callers set the title first; otherwise the
// cover would show the earlier one.
void BookSrcData::WriteDefaultCover(BookInfo& book, const std::u16string& plistDir, bool locked) const
{
    pf::CImage cover = getBookDefaultCoverImage(displayTitle(book), book.path());
    if (locked)
        cover = getSecrecyCoverImage(cover);
    writeCover(cover, plistDir + u"/" + coverFileName(FileName(book)), book);
}

void BookSrcData::WriteScaledCover(const pf::CImage& cover, const std::u16string& plistDir, BookInfo& book) const
{
    const pf::CSize size = cover.Size();
    // The scaling rule divides by the sides: a picture without area is no cover.
    if (!(size.width > 0) || !(size.height > 0)) {
        WriteDefaultCover(book, plistDir, false);
        return;
    }
    pf::CImage fitted = cover;
    // No scaled size means the picture already fits the box, and it is then written at its own
    // size.
    if (const std::optional<pf::CSize> scaled = coverScaledSize(size))
        fitted = imageByScalingAndCroppingForSize(cover, *scaled);
    if (!fitted) {
        WriteDefaultCover(book, plistDir, false);
        return;
    }
    writeCover(fitted, plistDir + u"/" + coverFileName(FileName(book)), book);
}

void BookSrcData::WriteCoverOrDefault(const pf::CImage& cover, const std::u16string& plistDir, BookInfo& book) const
{
    // The default cover the first record got carries the file name: a book
    // the kit draws no picture of gets one with the title found since.
    if (cover)
        writeCover(cover, plistDir + u"/" + coverFileName(FileName(book)), book);
    else
        WriteDefaultCover(book, plistDir, false);
}

// Fills title, author, cover and page total for document type 0. The result code matters as much
// as the document: a book waiting for its password still has its information read, but gets the
// default cover with the lock badge instead of a picture from its content.
void BookSrcData::generateVELMBookInfo(const std::u16string& plistDir, BookInfo& book, OrviaKitDoc* doc,
                                       int32_t docType)
{
    const std::u16string name = NameWithout(book, u".velm");
    if (docType == kOpenFailed) {
        book.setTitle(name);
        book.setAuthor(std::nullopt);
        WriteDefaultCover(book, plistDir, false);
        return;
    }
    const std::shared_ptr<OrviaKitDocInfo> info = InfoOf(doc);
    const bool untitled = !info || info->title().empty();
    // The title is settled before any cover is written, because the default cover draws it.
    book.setTitle(untitled ? name : info->title());
    book.setAuthor(info && !info->author().empty() ? BookText(info->author()) : std::nullopt);
    const pf::CImage own = CoverOf(doc, false, velmPdfCoverSize());
    // The book's own cover comes first. Without one, an untitled book gets a picture rendered by
    // the kit, while a titled book gets the default cover, which shows that title.
    if (own && docType != kNeedsPassword)
        WriteScaledCover(own, plistDir, book);
    else if (untitled && docType != kNeedsPassword)
        WriteCoverOrDefault(CoverOf(doc, true, velmPdfCoverSize()), plistDir, book);
    else
        WriteDefaultCover(book, plistDir, docType == kNeedsPassword);
    book.setTotalNo(info ? int64_t(info->number()) : 0);
}

void BookSrcData::generatePDFBookInfo(const std::u16string& plistDir, BookInfo& book, OrviaKitDoc* doc, int32_t docType)
{
    const std::u16string name = NameWithout(book, u".pdf");
    // Unlike the VELM builder, any result but a clean open ends here, with the file name as title
    // and a total of 1. Only the password result adds the lock badge.
    if (docType != kOpened) {
        book.setTitle(name);
        book.setAuthor(std::nullopt);
        WriteDefaultCover(book, plistDir, docType == kNeedsPassword);
        book.setTotalNo(1);
        return;
    }
    const std::shared_ptr<OrviaKitDocInfo> info = InfoOf(doc);
    // Blank rather than merely empty is tested, so a title of spaces falls back to the file name.
    book.setTitle(info && !IsBlank(info->title()) ? info->title() : name);
    book.setAuthor(info && !IsBlank(info->author()) ? BookText(info->author()) : std::nullopt);
    // The rendered picture is asked for at the cover size and written as it comes, without the
    // fitting that an EPUB cover goes through.
    WriteCoverOrDefault(CoverOf(doc, true, velmPdfCoverSize()), plistDir, book);
    book.setTotalNo(info ? int64_t(info->number()) : 0);
}

void BookSrcData::generateTXTBookInfo(const std::u16string& plistDir, BookInfo& book, OrviaKitDoc* doc, int32_t docType)
{
    book.setTitle(NameWithout(book, u".txt"));
    book.setAuthor(std::nullopt);
    WriteDefaultCover(book, plistDir, false);
    // One page is the floor: it stays if the open failed, and a count of zero below is turned into
    // 1 as well, so the total is not zero for a text book.
    book.setTotalNo(1);
    if (docType != kOpenFailed) {
        const std::shared_ptr<OrviaKitDocInfo> info = InfoOf(doc);
        const int64_t pages = info ? int64_t(info->number()) : 0;
        book.setTotalNo(pages == 0 ? 1 : pages);
    }
}

// Takes the kit's title when there is one and tries two sources for the cover. An author is set
// only when the document names one; on a successful open the record otherwise keeps the author it
// had.
void BookSrcData::generateePubBookInfo(const std::u16string& plistDir, BookInfo& book, OrviaKitDoc* doc,
                                       int32_t docType)
{
    const std::u16string name = NameWithout(book, u".epub");
    if (docType == kOpenFailed || docType == kNeedsPassword) {
        book.setTitle(name);
        book.setAuthor(std::nullopt);
        WriteDefaultCover(book, plistDir, docType == kNeedsPassword);
        book.setTotalNo(1);
        return;
    }
    const std::shared_ptr<OrviaKitDocInfo> info = InfoOf(doc);
    book.setTitle(info && !info->title().empty() ? info->title() : name);
    if (info && !info->author().empty())
        book.setAuthor(info->author());
    book.setTotalNo(info ? int64_t(info->number()) : 0);
    // The embedded cover is tried before a rendered one, and both are fitted afterwards. With a
    // factor of 2 the kit is asked for 270 by 350; a picture of that size is then reduced to about
    // 247 by 320.
    pf::CImage cover = CoverOf(doc, false, epubCoverSize());
    if (!cover)
        cover = CoverOf(doc, true, epubCoverSize());
    if (cover)
        WriteScaledCover(cover, plistDir, book);
    else
        WriteDefaultCover(book, plistDir, false);
}

// With an open document the publisher is read from it and the document stays the caller's to
// close. Without one, a document is opened here, passed to this same method and closed again; the
// second call has a document, so the recursion ends after one step.
void BookSrcData::getBookPublisherAndDate(OrviaKitDoc* doc, BookBaseFullInfo& book)
{
    if (doc != nullptr) {
        const std::shared_ptr<OrviaKitDocInfo> info = doc->getDocInfo();
        if (info && !info->publisher().empty())
            book.setPublisher(info->publisher());
        return;
    }
    // These numbers must agree with the cases of BuilderOf: 0 VELM, 1 PDF, 2 TXT, 3 EPUB. A format
    // outside the four stays at -1 and is left without a lookup.
    int32_t type = -1;
    if (book.format() == u"VELM")
        type = 0;
    else if (book.format() == u"PDF")
        type = 1;
    else if (book.format() == u"EPUB")
        type = 3;
    else if (book.format() == u"TXT")
        type = 2;
    if (type < 0)
        return;
    std::unique_ptr<OrviaKitDoc> own = OrviaKitDoc::create();
    if (!own)
        return;
    if (own->open(book.path(), type) == kOpened)
        getBookPublisherAndDate(own.get(), book);
    // Runs after a failed open as well; the publisher is then left as it was.
    own->close();
    OrviaKitDoc::destroy(std::move(own));
}

namespace {

using Builder = void (BookSrcData::*)(const std::u16string&, BookInfo&, OrviaKitDoc*, int32_t);

// Returns a pointer to a member function, so the call needs an instance. A null result marks a
// type without a builder, and generateBookFullInfo gives up on it before a record or document is
// made.
Builder BuilderOf(int32_t type)
{
    switch (type) {
    case 0:
        return &BookSrcData::generateVELMBookInfo;
    case 1:
        return &BookSrcData::generatePDFBookInfo;
    case 2:
        return &BookSrcData::generateTXTBookInfo;
    case 3:
        return &BookSrcData::generateePubBookInfo;
    default:
        return nullptr;
    }
}

} // namespace

// Builds the record by opening the document once. The same open document serves the builder and
// then the publisher lookup, so it is closed only after both.
std::shared_ptr<BookBaseFullInfo> BookSrcData::generateBookFullInfo(const std::u16string& path)
{
    const int32_t type = docTypeOfPath(path);
    const Builder builder = BuilderOf(type);
    if (builder == nullptr)
        return nullptr;
    const std::shared_ptr<BookInfo> book = recordForPath(path);
    const std::u16string plistDir = getPlistPathfromBookPath(path);
    std::unique_ptr<OrviaKitDoc> doc = OrviaKitDoc::create();
    // This result reaches the builder if no document could be created, together with a null
    // document.
    int32_t result = kMKSceneNoEngine;
    if (doc) {
        result = doc->open(path, type);
        // A failed document is released at once and the builder gets null with the failure code. A
        // document that needs a password stays open, and the builder receives it.
        if (result == kOpenFailed) {
            doc->close();
            OrviaKitDoc::destroy(std::move(doc));
        }
    }
    (this->*builder)(plistDir, *book, doc.get(), result);
    auto full = std::make_shared<BookBaseFullInfo>();
    full->setBookInfo(book.get());
    if (doc) {
        // Text books skip the publisher lookup, as they do in openBookPre.
        if (type != 2)
            getBookPublisherAndDate(doc.get(), *full);
        doc->close();
        OrviaKitDoc::destroy(std::move(doc));
    }
    return full;
}

// Makes a record without opening the book: the values come from the store or from the file name,
// and the cover is the default one.
std::shared_ptr<BookBaseFullInfo> BookSrcData::getDefaultBookFullInfo(const std::u16string& path)
{
    // Checked before takeAll below, so an unsupported path does not use up the store's values.
    if (docTypeOfPath(path) < 0)
        return nullptr;
    const std::shared_ptr<BookInfo> book = recordForPath(path);
    // The store's values serve this one record only.
    BookStoreBookTemporaryInfo::Values store = BookStoreBookTemporaryInfo::getBookTemporaryInfo().takeAll();
    book->setPublisher(store.publisher);
    book->setAuthor(store.author);
    // Passing "." cuts the name at its first dot, so without a store title "a.b.epub" becomes "a".
    // The title is set before the default cover that shows it.
    book->setTitle(store.title ? store.title : getFileNameNoExt(getFileNameByExt(path), u"."));
    WriteDefaultCover(*book, getPlistPathfromBookPath(path), false);
    auto full = std::make_shared<BookBaseFullInfo>();
    full->setBookInfo(book.get());
    return full;
}

// Returns the kit's open result, or kPreOpenNoDocument when no document can be made or the type is
// unknown. The stored record is renewed only after a successful open with a password, since the
// content was out of reach until then.
int32_t BookSrcData::openBookPre(const std::u16string& path, const std::optional<std::u16string>& password)
{
    std::unique_ptr<OrviaKitDoc> doc = OrviaKitDoc::create();
    if (!doc)
        return kPreOpenNoDocument;
    const std::shared_ptr<BookInfo> book = recordForPath(path);
    const std::u16string plistDir = getPlistPathfromBookPath(path);
    const int32_t type = docTypeOfPath(path);
    if (type < 0)
        return kPreOpenNoDocument;
    const int32_t result = Open(*doc, path, password, type);
    // Library books of type 0 are opened like the others, but their stored record is left alone.
    const bool libraryVelm = type == 0 && book->classifier() == kBookSourceElibrary;
    if (result == kOpened && password && !libraryVelm) {
        (this->*BuilderOf(type))(plistDir, *book, doc.get(), kOpened);
        BookBaseFullInfo full;
        full.setBookInfo(book.get());
        full.setGroupID(m_database->getBookGroupIDByBookPath(path));
        if (type != 2)
            getBookPublisherAndDate(doc.get(), full);
        // The builder ran with kOpened and wrote a cover without the badge. This writes the
        // default cover with the badge to the same file name, so the shelf still shows the book as
        // locked.
        WriteDefaultCover(full, plistDir, true);
        // The new record has its own date; the stored one is put back before the update so that
        // opening a book does not change it. The group is carried over above for the same reason.
        if (const std::shared_ptr<BookBaseFullInfo> stored = m_database->getFileBaseFullInfoByPath(path))
            full.setDate(stored->date());
        m_database->updateFileInfo(full);
    }
    // Reached after each open attempt, whatever its result, so a wrong password does not leave the
    // document open.
    doc->close();
    OrviaKitDoc::destroy(std::move(doc));
    return result;
}
