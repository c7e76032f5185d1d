// CEPKBook: the EPUB book behind IEPKBook. It owns the package, the outline,
// one chapter object per spine entry, the chapter layout, the book host and
// the settings, and an in-memory VELM document whose pages the chapters'
// laid-out pages become, so that the kit draws them like VELM pages.
//
// One reader-writer lock per book: the setters, the open and close and the
// chapter operations hold it exclusively, GetCover shares it; the simple
// queries take none. The lock is not recursive.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "Engine/Base/RWLock.h"
#include "Engine/Base/WideString.h"
#include "Engine/EPUB/Book/IEPKBook.h"
#include "Engine/EPUB/Layout/LayoutSettings.h"
#include "Engine/EPUB/Outline.h"

class CEPKBookHostImpl;
class CEPKChapter;
class CEPKLayout;
class CEPKPackage;
class CEPKPackageFace;
class CXEKDoc;
class IXEKDoc;
class IXEKHtmlChapterSource;
class IXEKVELMFile;
struct EPKChapterContent;
struct EPKLinkRef;

// A pair of link lists: the book keeps one for itself and one per chapter.
// The host appends to the second list; nothing reads them.
struct EPKRecordLists {
    std::vector<std::pair<const EPKLinkRef*, int>> first;
    std::vector<std::pair<const EPKLinkRef*, int>> second;
};

// Empties both lists of the pair.
void ClearRecordLists(EPKRecordLists& lists);

class CEPKBook final : public IEPKBook {
public:
    explicit CEPKBook(const wchar_t* path);
    ~CEPKBook() override;
    CEPKBook(const CEPKBook&) = delete;
    CEPKBook& operator=(const CEPKBook&) = delete;

    int Open(int* flags) override;
    int OpenWithCode(const void* record, int code) override;
    int GetChapterCount() override;
    IEPKChapter* GetChapter(int chapter) override;
    const EPKMetadataRecord* GetMetadata() override;
    CEPKOutline* GetOutlineRoot() override;
    int GetCover(EPKCoverImage** cover, int* coverPage) override;
    void FreeCover(EPKCoverImage** cover) override;
    int ResolveLink(const wchar_t* link, int* chapter) override;
    float GetDocumentUnit() override;
    int SetLayoutParam(const __EKLAYOUTPARAM* param) override;
    int SetFontScale(double scale, int relative) override;
    int SetPageGeometry(int orientation, const __EK_BOX* box, const __EKMARGIN* margin) override;
    int SetParagraphStyle(const __EKPARAGRAPHSTYLE* style) override;
    int SetFallbackFonts(const __EKFONTFORCHARSET* fonts, unsigned count) override;
    int SetTextColor(const int* argb) override;
    void ReleaseChapters(int keepParsed) override;
    int Reset() override;
    const double* GetStatistics() override { return m_statistics; }

    // For the chapters and the host, under the book lock.
    CRWLock Lock() const { return m_lock; }
    bool IsOpen() const { return m_state == kOpen; }
    CEPKPackage* Package() const { return m_package.get(); }
    CEPKLayout* Layout() const { return m_layout.get(); }
    CEPKBookHostImpl* Host() const { return m_host.get(); }
    const CEPKLayoutSettings& Settings() const { return m_settings; }
    CXEKDoc* Document() const { return m_doc; }
    IXEKDoc* GetDocument() override;
    IEPKPackage* GetPackage() override;
    IXEKHtmlChapterSource* ChapterSource() const { return m_source; }
    CEPKChapter* Chapter(int chapter) const;
    int ChapterCountValue() const { return static_cast<int>(m_chapters.size()); }
    // Chapter n's pair of link lists (null outside the spine) and the book's.
    EPKRecordLists* ChapterLinks(int chapter);
    EPKRecordLists& BookLinks() { return m_links; }

    // Lays out chapter n further when it is under way or done: 1 while it
    // is not complete, 0 when it is; *laidOut the pages laid out.
    int ContinueLayout(int chapter, int stopPage, int itemLimit, int* laidOut);
    // The page box (document units) and the first page laid out, or with
    // pageCount the whole chapter counted and its layout let go.
    int PrepareChapter(int chapter, double* pageBox, int* pageCount);
    int ComputeChapterSizes();
    int TotalChapterSize() const { return m_totalChapterSize; }
    double MillimetresToUnits(double millimetres);

    // While a layout pass runs, the document's font cache is held for
    // writing (its measuring needs it); making a font needs the lock itself,
    // so the host lets go of it for that.
    void HoldFonts();
    void LetGoFonts();
    bool FontsHeld() const { return m_fontHold != nullptr; }

private:
    static constexpr int kClosed = 0;
    static constexpr int kClosing = 1;
    static constexpr int kOpen = 2;

    int OpenProcedure(int* flags);
    int OpenSteps(int* flags);
    void Close();
    // Lays out with the font cache held.
    int RunLayout(const EPKChapterContent* content, int chapter, int startPage, int stopPage, int itemLimit);

    CWideString m_path;
    bool m_hasPath = false;
    std::unique_ptr<CEPKPackage> m_package;
    // The package's face for the kit, made once the book is open.
    std::unique_ptr<CEPKPackageFace> m_packageFace;
    std::unique_ptr<CEPKBookHostImpl> m_host;
    CEPKLayoutSettings m_settings;
    std::unique_ptr<CEPKLayout> m_layout;
    int m_state = kClosed;
    CRWLock m_lock;
    IXEKVELMFile* m_file = nullptr;
    CXEKDoc* m_doc = nullptr;
    IXEKDoc* m_docInterface = nullptr;
    IXEKHtmlChapterSource* m_source = nullptr;
    std::unique_ptr<CEPKOutline> m_outline;
    std::vector<std::unique_ptr<CEPKChapter>> m_chapters;
    int m_totalChapterSize = 0;
    EPKRecordLists m_links;
    std::vector<EPKRecordLists> m_chapterLinks;
    double m_statistics[4] = {0, 0, 0, 0};
    bool m_statisticsEnabled = false;
    std::unique_ptr<CRWLockGuard> m_fontHold;
};
