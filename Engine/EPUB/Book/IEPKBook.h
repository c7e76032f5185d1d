// The reading kit's view of an EPUB book: IEPKBook, the one object it holds
// per open book, and IEPKChapter, one per spine entry, which hands out the
// chapter's pages as pages of the book's in-memory VELM document. Pages are
// laid out lazily, chapter by chapter, at the book's page size and settings.
//
// Every operation answers an integer status (0 success) or null; nothing
// throws across these interfaces.
#pragma once

#include <string>

#include "Engine/Base/EngineRecords.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/EPUB/IEPKOutlineElem.h"
#include "Engine/EPUB/Layout/ChapterPositions.h"
#include "Engine/EPUB/Layout/LayoutRecords.h"
#include "Engine/EPUB/PackageRecords.h"

class IEPKPackage;
class IXEKPage;
class IXEKDoc;

// What a page operation reports beside its page.
struct EPKPageInfo {
    int status = 0;
    int pageCount = -1; // the chapter's page count once it is laid out whole
    __EKFLOWPOSITION position;
    int pageNumber = 0;
    double fraction = 0; // of the chapter's content weight, 0..1
};

struct EPKChapterSizeInfo {
    double fraction = 0; // the chapter's share of the book's chapter bytes
    int size = 0;
};

// Where a link leads inside its chapter.
struct EPKLinkPosition {
    __EKFLOWPOSITION position;
    double fraction = 0;
};

// Status codes: the book's under the file number kEpubBook (Book.cpp), the
// chapters' under kEpubChapter (Chapter.cpp); a callee's plain failure (1)
// becomes the caller's location code.

// The scheme of links between chapters of one book.
constexpr wchar_t kEPKInternalScheme[] = L"ePub2VELM://";

class IEPKChapter {
public:
    virtual int GetNumber() = 0;
    // n from 1; a negative n counts from the last page (-1 the last).
    virtual IXEKPage* GetPage(int n, EPKPageInfo* info) = 0;
    virtual IXEKPage* GetPageAtPosition(const __EKFLOWPOSITION* position, EPKPageInfo* info) = 0;
    virtual IXEKPage* GetPageAtLink(const wchar_t* link, EPKPageInfo* info) = 0;
    virtual IXEKPage* GetPageAtPercent(double fraction, EPKPageInfo* info) = 0;
    // A page handed out stays valid until it is given back here.
    virtual void ReleasePage(IXEKPage* page) = 0;
    virtual void ReleaseLayout(int keepParsed) = 0;
    virtual int GetSizeInfo(EPKChapterSizeInfo* out) = 0;
    virtual int GetLinkPosition(const wchar_t* link, EPKLinkPosition* out) = 0;
    virtual int CountPages(int* count) = 0;
    // Lays the whole chapter out at once, keeping every page's record (one
    // pass where counting and then paging would lay it out twice); *count
    // the chapter's pages.
    virtual int LayOutAll(int* count) = 0;
    // The text the layout placed on laid-out page n, in placement order: a
    // line break between lines, the hyphens the line breaking added left
    // out (a word broken over two lines is whole again).
    virtual std::wstring PlacedText(int n) = 0;
    virtual ~IEPKChapter() = default;
};

class IEPKBook {
public:
    // *flags: 0, or 2 when the package declares encrypted resources. Test the
    // status first: the flags only qualify a successful open.
    virtual int Open(int* flags) = 0;
    virtual int OpenWithCode(const void* record, int code) = 0;
    virtual int GetChapterCount() = 0;
    virtual IEPKChapter* GetChapter(int chapter) = 0;
    virtual const EPKMetadataRecord* GetMetadata() = 0;
    virtual IEPKOutline* GetOutlineRoot() = 0;
    virtual int GetCover(EPKCoverImage** cover, int* coverPage) = 0;
    virtual void FreeCover(EPKCoverImage** cover) = 0;
    virtual int ResolveLink(const wchar_t* link, int* chapter) = 0;
    virtual float GetDocumentUnit() = 0;
    virtual int SetLayoutParam(const __EKLAYOUTPARAM* param) = 0;
    virtual int SetFontScale(double scale, int relative) = 0;
    virtual int SetPageGeometry(int orientation, const __EK_BOX* box, const __EKMARGIN* margin) = 0;
    virtual int SetParagraphStyle(const __EKPARAGRAPHSTYLE* style) = 0;
    virtual int SetFallbackFonts(const __EKFONTFORCHARSET* fonts, unsigned count) = 0;
    virtual int SetTextColor(const int* argb) = 0;
    virtual void ReleaseChapters(int keepParsed) = 0;
    virtual ~IEPKBook() = default;
    virtual int Reset() = 0;
    virtual const double* GetStatistics() = 0;
    // The in-memory VELM document whose pages the chapters hand out; null
    // before the book is open.
    virtual IXEKDoc* GetDocument() = 0;
    // The package the open book was read from, as read without layout (its
    // records, the outline, the encryption file's fonts), so that what a
    // reader shows of the package needs no second open; OpenPackage gives
    // the flags of the book's open. Valid while the book stays open; null
    // when it is not open.
    virtual IEPKPackage* GetPackage() { return nullptr; }
};

// A new book over the path (nothing opened yet); null when the engine's
// last first start failed or memory runs out.
IEPKBook* CreateEPKBook(const wchar_t* path);
// Closes and frees the book; null is allowed. Always 0.
int ReleaseEPKBook(IEPKBook* book);
