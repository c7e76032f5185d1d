// The document engine of plain-text books. A text file has no pages of its
// own: the engine detects the file's coding, reads it in blocks of bytes cut
// at safe places, decodes each block (keeping the byte ranges of lines that
// do not decode as dirty lines, which the text never holds) and lets the
// text renderer's block processor fill one screen page from each block. What
// the layout consumed is mapped back to a byte offset, which ends the page
// and starts the next: every position of a TXT book is a byte offset.
//
// Paging takes the kit's render lock itself (the processor, its enumerator
// and the file handle are shared); the search of the flow takes it around
// each block read.
#pragma once

#include "Classes/Kit/Engines/Base/DocEngine.h"
#include "Classes/Kit/Engines/Base/DocStrategy.h"
#include "Classes/Kit/Engines/TXT/TXTByteSearch.h"
#include "Classes/Kit/Engines/TXT/TXTDocPageData.h"
#include "Engine/Layout/LayoutTypes.h"
#include "Platform/Foundation/FileHandle.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class CMKTXTFlow;
class CMKTXTPage;
class ISimpleBlockLayoutEnumerator;
class ISimpleBlockProcessor;
class IXEKTextRenderer;

// Text codings of a book file.
enum : int32_t {
    kMKTxtWide = 0,     // shorter than 2 bytes
    kMKTxtGB18030 = 1,  // no mark and not UTF-8
    kMKTxtUTF16BE = 2,  // FE FF
    kMKTxtUTF16LE = 3,  // FF FE
    kMKTxtUTF8 = 4,     // no mark, a UTF-8 test succeeds
    kMKTxtUTF8Mark = 5, // EF BB BF
};

// A byte range of the file (a dirty line).
struct CMKTxtRange {
    int32_t location = kMKTxtNotFound;
    int32_t length = 0;
    bool operator==(const CMKTxtRange&) const = default;
};

class CMKTXTEngine : public CMKDocEngine {
public:
    static constexpr char16_t kDefaultFontName[] = u"DefaultGBKFontName";
    static constexpr int kAnsiCharset = 0;
    static constexpr int kGBCharset = 134;
    static constexpr double kBaseFontSize = 19.2;
    static constexpr float kTabletFlowScale = 1.25f;

    // The coding's name as the front end prints it.
    static const char* codingName(int32_t coding);
    // The platform string encoding and the offset of the first text byte of a coding.
    static uint32_t stringEncodingOf(int32_t coding);
    static int32_t fileStartOf(int32_t coding);

    // Detection tests over the first bytes of a file without a mark.
    static int32_t getTextEncodingByAsciiChar(const uint8_t* bytes, size_t length);
    static bool isTextUTF8NoBom(const uint8_t* bytes, size_t length);
    static bool UTF8Probability(const uint8_t* bytes, size_t length);

    // Index of the last entry of an ascending list not above v; -1 when v
    // lies below the first entry or the list is empty.
    // The font sizes in pixels the zoom snaps to, ascending.
    static const std::vector<int>& scaleSizes();
    static int32_t queryIndex(const std::vector<int64_t>& values, int64_t v);

    CMKTXTEngine();
    ~CMKTXTEngine() override;

    // The book, or the second instance of the page-break pass when the
    // processor and renderer slots are empty and the engine makes its own.
    // 1 opened, 0 failed. Files of 2^31 bytes and more are refused.
    int32_t openBookfromPath(const std::u16string& path, ISimpleBlockProcessor** processor, IXEKTextRenderer** renderer,
                             std::shared_ptr<CMKTXTFlow>* strategy);
    int32_t openBookfromPath(const std::u16string& path) override;
    int32_t openBookfromPath(const std::u16string& path, const std::optional<std::u16string>& code) override;
    bool closeBook() override;
    void closeFile();

    // The file side.
    int32_t getTextEncoding();
    void setStringEncodingAccordingToResult(int32_t coding);
    std::optional<std::string> readNextLineData(int32_t* offset, pf::CFileHandle* handle);
    std::optional<std::u16string> readNextBlockData(int32_t* offset, pf::CFileHandle* handle = nullptr);
    std::optional<std::u16string> readPreBlockData(int32_t* offset);
    int32_t getPreLinePos(int32_t* offset);
    int32_t findNextLineBreak(int32_t offset, pf::CFileHandle* handle);
    int32_t findPrevLineBreak(int32_t offset, pf::CFileHandle* handle);
    void ignoreInvalidChar(int32_t* offset);
    std::u16string reConstructContentWithData(std::string_view bytes, int32_t offset, pf::CFileHandle* handle);
    bool isDirtyLineSaved(const CMKTxtRange& range);
    CMKTxtRange findPrevDirtyLineFrom(int32_t offset);
    CMKTxtRange findNextDirtyLineFrom(int32_t offset);
    int32_t skipToNextValidOffsetFrom(int32_t offset, int32_t count);
    int32_t skipToPrevValidOffsetFrom(int32_t offset, int32_t count);
    bool isNewParagraph(int32_t offset, pf::CFileHandle* handle);
    std::vector<CMKTxtRange> dirtyLines() const;

    // Up to units UTF-16 units of text that start at offset, decoded from
    // as few bytes as hold them; empty when they do not decode.
    std::u16string peekTextAt(int32_t offset, size_t units);
    // offset / file length; 0 for an empty file.
    float getPercentForPosition(int32_t offset) const;
    // Byte length of text in the file's coding.
    int32_t byteLengthOf(std::u16string_view text) const;

    // Layout settings.
    void updateBookSettings() override;
    void getCurrentReflowScale(int size);
    void setMaxBlockBuffer();
    void setHyphenationLanguage(int32_t language, ISimpleBlockProcessor* processor);
    void setAlignType(int32_t align, ISimpleBlockProcessor* processor);
    void setLineGap(double gap);
    void setParaSpacing(double spacing);
    void setBlanklineStrategy(int32_t strategy, ISimpleBlockProcessor* processor);
    void setFirstLineIndent(float indent, ISimpleBlockProcessor* processor);
    void setDefaultFont(const std::u16string& name, const std::u16string& path, ISimpleBlockProcessor* processor,
                        IXEKTextRenderer* renderer);
    // The font of the characters other than wide East Asian ones: the
    // processor's slot 0 and the renderer's default of charset 0, beside the
    // default font that serves wide characters (a Latin face for Latin text).
    void setAnsiFont(const std::u16string& name);
    // The font the processor measures a slot's characters with (1 wide East
    // Asian characters, 0 the rest): a page is drawn from the faces it was
    // measured on.
    std::wstring slotFontName(int which) const;

    // Paging.
    pf::CImage getPageImage(CMKDocPageData* pageData) override;
    std::shared_ptr<CMKDocPageData> getDocPageDatafrom(CMKDocPageData* pageData, int32_t action) override;
    std::shared_ptr<CMKTXTDocPageData> getPageDownPageData(CMKDocPageData* pageData);
    std::shared_ptr<CMKTXTDocPageData> getPageUpPageData(CMKDocPageData* pageData);
    std::shared_ptr<CMKTXTDocPageData> getDocPageFromPageBreak(CMKDocPageData* pageData, int32_t action);
    bool canPageNext(CMKDocPageData* pageData) override;
    bool canPagePrevious(CMKDocPageData* pageData) override;

    // Positions: "page" is the byte offset of a page start (a 1-based page
    // number as input of getPosfromPagesInfo), "startOffset" a byte offset to
    // open at; with a page-break list, page numbers and percentages follow it.
    void gotoPosition(CMKDocPageData* pageData, const pf::CValue& position) override;
    bool getPositionfromData(CMKDocPageData* pageData, const pf::CValue& position) override;
    bool getPosfromPercent(float fraction, const pf::CValue& position) override;
    void getPosfromPagesInfo(const pf::CValue& pages, const pf::CValue& position) override;
    int64_t getReflowParaIndex(CMKDocPageData* pageData) override;
    // The page's first line (leading blanks skipped), at most 20 characters.
    std::optional<std::u16string> getBookMarkContentfromPage(CMKDocPageData* pageData) override;
    void getDocInfo(const pf::CValue& dictionary) override;
    pf::CImage getCover() override { return {}; }

    // The table of contents (chapter headings found in the text).
    void createDocCatalog() override;
    std::optional<std::u16string> getCatalogTextByPageIndex(int32_t offset);
    // Pages of a TXT book are byte offsets: titles are looked up by offset.
    std::optional<std::u16string> getCatalogTextByNumber(int32_t page) override;
    void deleteOutline();
    void deleteCatalog() override { deleteOutline(); }
    void cancelGenerateOutline() override;

    // The page-break pass: numbers every page of the book on a second
    // renderer, processor and file handle, starting from the descriptor
    // (an object value holding a CMKTXTDocPageData), and reports the list of
    // page starts (or -1001, -1002, -1003) through savePagesBreakInfo. Runs
    // on a background thread while the main engine pages.
    void getPagesBreak(const pf::CValue& pages) override;
    void cancelProcessPagesBreak() override;

    // Plain properties.
    int32_t textCoding() const { return _textCoding; }
    uint32_t stringEncoding() const { return _eStringEncoding; }
    int32_t fileStartPos() const { return _fileStartPos; }
    int32_t totalFileLength() const { return _totalFileLength; }
    int32_t pageBlockSize() const { return _pageBlockSize; }
    void setPageBlockSize(int32_t v) { _pageBlockSize = v > 0 ? v : 1; }
    int32_t pageLineSize() const { return m_pageLineSize; }
    double dFontSize() const { return m_dFontSize; }
    void setDFontSize(double v) { m_dFontSize = v; }
    ISimpleBlockProcessor* processor() const { return _pProcesser; }
    IXEKTextRenderer* textRenderer() const { return _pTextRenderer; }
    CMKTXTFlow* txtFlow() const;

private:
    // Reads count bytes at offset through the handle (the engine's when null).
    std::string ReadAt(pf::CFileHandle* handle, int64_t offset, size_t count);
    pf::CFileHandle* HandleOr(pf::CFileHandle* handle) { return handle != nullptr ? handle : &_fileHandle; }
    // Decodes bytes of the file (without mark prefix) strictly.
    std::optional<std::u16string> DecodeBytes(std::string_view bytes) const;
    void AddDirtyLine(const CMKTxtRange& range);
    // The layout box of a page descriptor, in pixels.
    __MP_BOX LayoutBox(const CMKDocPageData* pageData) const;
    // The end of an 8-bit block that found no delimiter within its cap: the
    // last character boundary at or before end, walking from start.
    int32_t LastCharBoundary(int32_t start, int32_t end, pf::CFileHandle* handle);
    // readNextLineData with its reach capped; delimited tells whether it
    // ended just after a delimiter.
    std::optional<std::string> ReadDelimited(int32_t* offset, pf::CFileHandle* handle, bool* delimited);
    // The line-break searches, not past limit (forwards) or before it
    // (backwards).
    int32_t FindNextLineBreakWithin(int32_t offset, pf::CFileHandle* handle, int64_t limit);
    int32_t FindPrevLineBreakWithin(int32_t offset, pf::CFileHandle* handle, int64_t limit);
    // A page offset made a place a block can start: inside the text, on a
    // two-byte unit of UTF-16.
    int32_t NormalOffset(int32_t offset) const;
    int32_t PageUpStartPos(ISimpleBlockLayoutEnumerator* layout, const std::wstring& text, int32_t blockStart,
                           int32_t linesPerPage, int32_t consumed);
    std::shared_ptr<CMKTXTDocPageData> PageDownLocked(CMKDocPageData* pageData);
    void PushSettings(ISimpleBlockProcessor* processor);
    // Lays out the block text read from s..blockEnd on processor and answers
    // the page's end offset; page (when given) takes the laid-out records.
    // 0 when the processor gave no enumerator.
    int32_t LayoutPageEnd(ISimpleBlockProcessor* processor, pf::CFileHandle* handle, int32_t s, int32_t blockEnd,
                          const std::u16string& text, CMKTXTPage* page);
    // The pass's loop over the book; false when it gave up at offset 0.
    bool PagesBreakLoop(ISimpleBlockProcessor* processor, pf::CFileHandle* handle, CMKTXTDocPageData* pages,
                        std::vector<int64_t>* list);
    // The last character boundary at or before offset, walked from the
    // delimiter before it (delimiters never lie inside a character).
    int32_t CharBoundaryAtOrBefore(int32_t offset);
    // offset inside the text, moved back to the start of its character
    // (forwards past the second half of a UTF-16 pair).
    int32_t CharStartAt(int32_t offset);
    // Switches a running page-break pass off and waits for its end.
    void StopPagesBreak();
    // The restore offset of a saved page start b (no page-break list).
    int32_t RestoreOffset(int64_t b);
    // What the page breaks depend on: the page's box and the settings and
    // fonts that lay text out.
    struct CMKTxtBreakKey {
        std::vector<double> numbers;
        std::wstring fonts;
        bool operator==(const CMKTxtBreakKey&) const = default;
    };
    CMKTxtBreakKey BreakKey(const CMKDocPageData* pageData) const;
    // The start of the page that a turn forward made end at start; false
    // when none is known under the key.
    bool StartBefore(const CMKTxtBreakKey& key, int32_t start, int32_t* before) const;
    void NoteStartBefore(const CMKTxtBreakKey& key, int32_t start, int32_t before);

    pf::CFileHandle _fileHandle;
    bool m_fileOpen = false;
    int32_t _totalFileLength = 0;
    int32_t _fileStartPos = 0;
    int32_t _textCoding = kMKTxtGB18030;
    uint32_t _eStringEncoding = 0;
    int32_t _pageBlockSize = 3000;
    int32_t m_pageLineSize = 100;
    double m_dFontSize = 0;
    mutable std::mutex m_dirtyGuard;
    std::vector<CMKTxtRange> _dirtyLines;
    ISimpleBlockProcessor* _pProcesser = nullptr;
    IXEKTextRenderer* _pTextRenderer = nullptr;
    // The fonts of the processor's slots 0 and 1, as last set; drawing reads
    // them on its own thread.
    mutable std::mutex m_fontGuard;
    std::wstring m_slotFonts[2];
    // Page-break passes running, and a close under way (no new pass starts).
    std::atomic<int> m_pagesBreakRunning{0};
    std::atomic<bool> m_closingPagesBreak{false};
    // The page starts the turns made, each with the start of the page
    // before it, under the key they were made with: turning back lands where
    // turning forward did.
    mutable std::mutex m_startGuard;
    CMKTxtBreakKey m_breakKey;
    std::map<int32_t, int32_t> m_startBefore;
};
