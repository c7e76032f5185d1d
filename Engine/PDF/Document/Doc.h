// CDPKDoc: one open PDF file. It owns the file object of an open by path,
// the byte stream over the file, the file parser, the font cache of the
// document, the catalog state with its page table and the optional-content
// groups, and keeps the most recently used pages in a page-use list whose
// length the reader sets. It takes no lock of its own: one document is used
// by one thread at a time.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "Engine/Base/EngineUse.h"
#include "Engine/PDF/Annot/IDPKAnnotOwner.h"
#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Document/CatalogState.h"
#include "Engine/PDF/Document/IDPKDoc.h"
#include "Engine/PDF/Document/OptionalContent.h"
#include "Engine/PDF/Document/PtrArray.h"
#include "Engine/PDF/Object/NewObject.h"
#include "Engine/PDF/Parser/Parser.h"

class CDPKByteStream;
class CDPKDict;
class CDPKPage;
class CDPKPageRenderer;
class CDPKParser;
class CDPKResourceCache;
class CFontCache;

// What the parser's font loading reaches the document's font cache through.
struct DPKFontCacheHolder {
    CFontCache* cache = nullptr;
};

// One page of the page-use list.
struct DPKPageUseEntry {
    // What happens to the page when it drops off the list.
    static constexpr int kKeep = 0;
    static constexpr int kClearCaches = 1;
    static constexpr int kRelease = 2;
    CDPKPage* page;
    int pending;
};

// What the file parser found that the document keeps: the facts of the
// trailer and of the Encrypt dictionary.
struct DPKParsedFile {
    CDPKValue root;      // the trailer's Root, loaded
    int objectCount = 0; // Size: the objects the cross-reference declares
    DPKLinearizationHints hints;
    bool encrypted = false;
    bool hasUserEntry = false;
    bool hasOwnerEntry = false;
    // The ID array's two strings, when it holds exactly two.
    bool hasId = false;
    std::vector<uint8_t> id[2];
};

class CDPKDoc final : public IDPKDoc, public IDPKAnnotOwner {
public:
    // Checked against the "%PDF-" header over at most this many first bytes.
    static constexpr int kHeaderWindow = 1024;
    // Files of this size or more are not opened (offsets are 32-bit).
    static constexpr int64_t kMaxFileSize = 2147483647;
    static constexpr int kMinCacheLimit = 2;
    static constexpr int kMaxCacheLimit = 100;
    // The file object's path is asked for in a buffer of this many
    // characters.
    static constexpr int kPathBufferLength = 260;

    CDPKDoc();
    ~CDPKDoc() override;
    CDPKDoc(const CDPKDoc&) = delete;
    CDPKDoc& operator=(const CDPKDoc&) = delete;

    void Delete() override;
    void* GetInterface(int id) override;
    int OpenFromFileOp(IDPKCBFileOP* file, int parserFlag, int ignored) override;
    int Open(const wchar_t* path, const uint8_t* password, int passwordLength) override;
    void Close() override;
    int GetVersion(int* major, int* minor) override;
    int GetPageCount() override;
    int SetOptions(const int* pairs, int count) override;
    int SetCacheLimit(int count) override;
    int RenderPage(const DPKRenderRequest* request, DPKRenderProgress* progress) override;
    // RenderPage on a page the caller holds (from GetPage), its scales
    // target pixels per unit of the page: the page is fetched once for its
    // placement and its drawing together.
    int RenderHeldPage(IDPKPage& page, const DPKRenderRequest& request);
    IDPKPage* GetPage(int number) override;
    void ReleasePage(IDPKPage* page, int flag) override;
    IDPKOutline* GetOutlineRoot() override;
    int GetUsedFonts(int number, DPKUsedFontEntry** entries, int* count) override;
    void FreeUsedFonts(DPKUsedFontEntry* entries, int count) override;
    int SetDefaultFont(const wchar_t* name, int charset) override;
    int GetDocInfo(const DPKDocInfo** info) override;
    int FreeDocInfo() override;
    int CopyParserString(uint8_t* first, int* firstLength, uint8_t* second, int* secondLength) override;
    bool GetGlyphImage(const DPKGlyphRequest& request, const DPKGlyphRecord& record, int antialias, uint8_t** header,
                       uint8_t** pixels, double* x, double* y) override;
    int FreeGlyphImage(uint8_t* header, uint8_t* pixels) override;
    int GetTextGlyphs(const DPKGlyphRequest& request, DPKGlyphRecord* record, int value) override;
    int FreeGlyphList(DPKGlyphRecord* record) override;
    int IsPasswordProtected() override { return m_encrypted ? 1 : 0; }
    int HasUserPasswordEntry() override { return m_file.hasUserEntry ? 1 : 0; }
    int HasOwnerPasswordEntry() override { return m_file.hasOwnerEntry ? 1 : 0; }
    int SaveAnnotations(int flag) override;

    // The save queue: changed, new and freed objects wait here for the next
    // save.
    void QueueObject(std::unique_ptr<CDPKNewObject> record) override;
    // Gives the value's object the next object number, generation 0.
    void AllocObjectNumber(const CDPKValue& value) override;
    const std::vector<std::unique_ptr<CDPKNewObject>>& Queue() const { return m_queue; }
    // Records by object number; a value that is no heap object counts -1.
    static int CompareObjectNumbers(const CDPKNewObject& a, const CDPKNewObject& b);
    // One 20-byte cross-reference table entry.
    static void WriteXrefEntry(IDPKCBFileOP* output, int offset, int generation, bool inUse);
    // The new file identifier: MD5 of the time, the path (or
    // "Untitled.pdf"), the size and the Info values.
    void ComputeFileID(uint8_t digest[16]);
    // [first new]: the previous ID's first string kept when there is one.
    void BuildFileIDArray(const CDPKValue& previous, CDPKValue& out);
    // Where "%PDF-" starts in the file: every offset counts from there.
    int32_t HeaderOffset() const { return m_headerOffset; }

    // Finds "%PDF-" in the first bytes of stream and reads the version
    // after it; the offset of "%PDF-" goes to *offset. A file without one
    // that starts with an object passes as version 1.4 at offset 0. False
    // when there is no header or its version is unreadable.
    static bool CheckHeader(CDPKByteStream* stream, int* major, int* minor, int32_t* offset);
    // The same over bytes already read.
    static bool CheckHeader(const uint8_t* bytes, int32_t size, int* major, int* minor, int32_t* offset);
    // Whether the bytes begin (after white space and binary comment lines)
    // with an object header.
    static bool StartsWithObject(const uint8_t* bytes, int32_t size);
    // The document information of the catalog's Metadata stream: pdf: keys
    // as elements or attributes. Null when there is no record.
    static std::unique_ptr<DPKDocInfo> ReadXmpInfo(const CDPKValue& root);

    // The steps of an open after the parser has read the file: catalog,
    // optional content, page-use list. The parser is borrowed: the open
    // hands over the one it owns. 1, or 0 when the catalog is unusable.
    int OpenParsed(CDPKParser* parser, DPKParsedFile file);

    // The page-use list: a rendered page goes to its front; pages beyond the
    // cache limit drop off the back, as their pending state says.
    void MarkPageUsed(CDPKPage* page);
    void TrimPageUseList();
    // A page being destroyed leaves the list untouched.
    void ForgetPage(CDPKPage* page);
    const std::list<DPKPageUseEntry>& PageUseList() const { return m_pageUse; }

    // The field types of the AcroForm dictionary's Fields array into fields
    // (only the top-level fields; elements that are no dictionary add
    // nothing). False when acroForm is the null value.
    static bool ReadFormFields(CDPKPtrArray& fields, const CDPKValue& acroForm);
    // The field's own FT entry as a field-type code (not inherited).
    static bool ClassifyFormField(int32_t& code, CDPKDict* field);
    // The form-field types, read at open when the catalog's AcroForm is a
    // dictionary; null otherwise.
    const CDPKPtrArray* FormFieldTypes() const { return m_formFields.get(); }

    DPKCatalogState* Catalog() { return m_catalog.get(); }
    const CDPKOptionalContent& OptionalContent() const { return m_optionalContent; }
    CFontCache* FontCache() { return m_fontCache.get(); }
    // The colour spaces and fonts shared by the document's pages; null
    // until an open has read the file.
    CDPKResourceCache* ResourceCache() const { return m_resourceCache.get(); }
    CDPKParser* Parser() const override { return m_parser; }
    IDPKDestinationSource* DestinationSource() override { return m_catalog.get(); }
    // Draws the pages of render jobs; made at open.
    CDPKPageRenderer* PageRenderer() const { return m_pageRenderer.get(); }
    bool IsOpened() const { return m_opened; }
    bool IsClosed() const { return m_closed; }
    int CacheLimit() const { return m_cacheLimit; }
    int OpenCount() const { return m_openCount; }
    int NextObjectNumber() const { return m_nextObjectNumber; }
    DPKOpenFailure LastOpenFailure() const { return m_openFailure; }
    // The pages handed out by number so far: by GetPage, and by a render
    // that fetches its page itself.
    uint64_t PageFetches() const { return m_pageFetches.load(std::memory_order_relaxed); }

private:
    // The fonts drawn with system faces looked up again, and the pages'
    // drawings of them dropped.
    void ReloadSystemFonts();
    int RunRender(const DPKRenderRequest* request, IDPKPage* page, bool pixelScales, DPKRenderProgress* progress);
    // The queue written after the file's end: objects, then the
    // cross-reference section. 1 written, 0 when a write failed.
    int WriteUpdate();
    // Each returns the offset of the section it wrote.
    int32_t WriteXrefTable(IDPKCBFileOP* output, const std::vector<std::unique_ptr<CDPKNewObject>>& records,
                           int firstFreed);
    int32_t WriteXrefStream(IDPKCBFileOP* output, const std::vector<std::unique_ptr<CDPKNewObject>>& records);
    // Root, Encrypt and Info of the file's trailer (as references) and the
    // new ID.
    void CopyTrailerEntries(CDPKDict& dictionary);
    // Header check, parser, password and the rest of the open over the byte
    // stream of a file object. withPassword: authenticate with the given
    // bytes; otherwise through the engine's password provider.
    int OpenFile(bool withPassword, const uint8_t* password, int passwordLength, int parserFlag);
    void ReleaseFile();

    // First, so that it goes last: the engine stays set up until the
    // document has let go of its fonts, tables and file.
    CEngineDocument m_engineDocument{DPKEngineUse()};
    std::unique_ptr<DPKFontCacheHolder> m_fontCacheHolder;
    std::unique_ptr<CFontCache> m_fontCache;
    CDPKByteStream* m_stream = nullptr; // one reference
    CDPKParser* m_parser = nullptr;     // m_ownedParser, or a caller's
    std::unique_ptr<CDPKParser> m_ownedParser;
    std::unique_ptr<DPKCatalogState> m_catalog;
    std::unique_ptr<CDPKPtrArray> m_formFields;
    std::unique_ptr<CDPKResourceCache> m_resourceCache;
    std::unique_ptr<CDPKPageRenderer> m_pageRenderer;
    bool m_opened = false;
    IDPKCBFileOP* m_fileOp = nullptr;
    bool m_ownsFileOp = false;
    int m_openCount = 0;
    bool m_encrypted = false;
    int m_major = 0;
    int m_minor = 0;
    std::unique_ptr<DPKDocInfo> m_docInfo;
    // Every page's fonts are in the resource cache's list.
    bool m_allFontsCollected = false;
    bool m_closed = false;
    int m_nextObjectNumber = 0;
    std::vector<std::unique_ptr<CDPKNewObject>> m_queue;
    int32_t m_headerOffset = 0;
    // The section a save's Prev points to: the file's last one, then the
    // one the previous save wrote.
    int32_t m_previousXref = 0;
    bool m_xrefIsStream = false;
    CDPKOptionalContent m_optionalContent;
    int m_cacheLimit = 1;
    std::list<DPKPageUseEntry> m_pageUse;
    DPKParsedFile m_file;
    DPKOpenFailure m_openFailure = DPKOpenFailure::kNone;
    std::atomic<uint64_t> m_pageFetches{0};
};
