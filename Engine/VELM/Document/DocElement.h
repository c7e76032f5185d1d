// The document's editing companion: it records that the document changed
// and carries the edits of the document as a whole: its pages (inserted,
// merged, deleted), page area, template pages, reading modes and
// extensions; protecting it with passwords, dividing its pages into
// security segments and signing it; and saving it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Base/FloatMatrix.h"
#include "Engine/Base/WideString.h"

#include "Engine/VELM/Document/IXEKDocEditor.h"
#include "Engine/VELM/PageContent/Node.h"
#include "Engine/VELM/Security/SecuritySegment.h"

class CXEKDoc;
class CXEKForms;
class CXEKPageObject;
struct XEKFormRename;
struct XEKStoredCopyScope;
class CXEKFontSubsetter;
class CXEKOutline;
class CXEKPage;
class CXEKSecurityPart;
class CXEKStructureDoc;
class CXEKTemplatePage;
class IXEKSaveProgress;
struct __EK_BOX;
struct __EK_READINGMODE;
class CXEKSignatureEntry;
class IXEKAnnot;
struct XEKSignParams;

class CXEKDocElement final : public CXEKPartElement, public IXEKDocEditor {
    // The structure floor's keeper of the document's structure documents.
    friend class CXEKDocStory;

public:
    explicit CXEKDocElement(CXEKNode* owner);
    ~CXEKDocElement() override;

    // 112 the editor, others as the document answers them.
    void* QueryInterface(int interfaceId) override;
    int SaveDocument(int mode) override { return SaveDocumentPart(mode, 0, nullptr); }
    int SaveDocument(int mode, IXEKSaveProgress* progress) override { return SaveDocumentPart(mode, 0, progress); }
    int SaveDocument(int mode, int flags, IXEKSaveProgress* progress) override
    {
        return SaveDocumentPart(mode, flags, progress);
    }

    // Saving. Every changed part of the document goes into the save target
    // (the document's package, or the new package of a save-as), the root
    // part last; with savePackage the package is then saved with mode (1
    // keeps earlier sections) and flags. 11 when progress cancels, 53 for a
    // password new to a format 1.0 document.
    int Save(int32_t profile, int32_t version, int mode, int flags, int savePackage, IXEKSaveProgress* progress);
    int SaveExtensionParts();
    int ReleaseRemovedPages();
    // The edited security part becomes the document's after a save in place.
    void CommitSecurity();
    // A save in place with the package's own version and profile.
    int SaveDocumentPart(int mode, int flags, IXEKSaveProgress* progress);
    // The model of a document made empty in a new package.
    int InitNewDocument();

    // Page edits. Indexes are 1-based. size mode 0 copies the source page's
    // area, 1 gives none, 2 copies the neighbouring page's.
    void SetEditOptions(uint8_t updateOutline, uint8_t updateStructure, uint8_t copyForms) override;
    int InsertPages(uint32_t at, CXEKDoc* source, uint32_t first, uint32_t count, int sizeMode,
                    const XEKPlacement* placement, CXEKPage** out);
    // One page copied from source (another document's page, or none for a
    // blank page) to index at.
    int InsertPage(uint32_t at, CXEKPage* source, CXEKPage** out) override;
    // Pages first..first + count - 1 of the first document of the package at
    // path.
    int InsertPagesFromPackage(uint32_t at, const wchar_t* path, int first, int count) override;
    // The spec's pages, or one blank page when it names no source.
    int InsertPagesFromSpec(uint32_t at, const XEKInsertPagesSpec* spec) override;
    // The source page's content joins pages at..at + count - 1 (count 0:
    // to the last page); where 1 puts it in front.
    int MergePage(uint32_t at, uint32_t count, CXEKPage* source, int where, const XEKPlacement* placement);
    int MergePageFromPackage(uint32_t at, const wchar_t* path, uint32_t sourcePage, int where) override;
    int MergePageFromSpec(uint32_t at, uint32_t count, const XEKMergePageSpec* spec) override;
    int DeletePage(uint32_t index) override { return DeletePages(index, 1); }
    int DeletePages(uint32_t first, uint32_t count) override;
    int ComputePlacement(CXEKPage* target, CXEKPage* source, const XEKPlacement* placement, CFloatMatrix& out);
    int SetPageArea(int type, const __EK_BOX* box) override;
    int NewTemplatePage(CXEKTemplatePage** out) override;
    CXEKOutline* GetOrCreateOutline() override;
    void RemoveOutline() override;
    CXEKActions* GetOrCreateActions() override;
    void RemoveActions() override;
    CXEKForms* GetOrCreateForms() override;
    void RemoveForms() override;
    IXEKStructureDoc* GetOrCreateStructureDoc() override;
    void RemoveStructureDoc() override;
    // The structure document of the StructureRoot part, made empty with a
    // new part name when the document has none; null without a part namer
    // or memory.
    CXEKStructureDoc* EnsureStoryDoc();
    // The structure document of a document's StructureRoot part, read when
    // it was not yet; null for a document without one (or whose part does
    // not load).
    static CXEKStructureDoc* StoryDocOf(CXEKDoc& doc);
    // The story read so far: its reader done with the package before the
    // package is saved (and its file may be replaced).
    static void FinishStoryRead(CXEKDoc& doc);
    int SetPreferredReadingMode(int defaultType) override;
    int AddReadingMode(const __EK_READINGMODE* mode) override;
    int SetReadingMode(uint32_t n, const __EK_READINGMODE* mode) override;
    int RemoveReadingMode(uint32_t n) override;
    int SetPageSection(uint32_t n, const __EK_PAGESECTION* section) override;
    int InsertPageSection(uint32_t n, const __EK_PAGESECTION* section) override;
    int AppendPageSection(const __EK_PAGESECTION* section) override;
    int RemovePageSection(uint32_t n) override;
    int RemoveAllPageSections() override;
    int MovePageSection(uint32_t from, uint32_t to) override;
    int SetExtension(const __EK_EXTENSIONDATA* data) override;
    int GetExtensionDataByID(__EK_EXTENSIONDATA* data) override;
    int RemoveExtension(uint32_t n) override;
    int RemoveExtensionByID(const wchar_t* partID) override;
    CXEKPageObject* CopyPageObject(uint32_t fromPage, CXEKPageObject* object, uint32_t toPage) override;
    CXEKPageObject* MovePageObject(uint32_t fromPage, CXEKPageObject* object, uint32_t toPage) override;
    // Pages deleted since the last save, kept until it.
    size_t GetRemovedPageCount() const { return m_removedPages != nullptr ? m_removedPages->size() : 0; }

    // Drops the password security and the segments. The package entry
    // forgets its security part when no signature is left in it.
    int RemoveSecurity() override;
    // The new passwords; each change makes a new content key, so every part
    // is written again. 53 for a format 1.0 package whose document has no
    // password yet: that format cannot carry one.
    int SetUserPassword(const wchar_t* password) override;
    int SetOwnerPassword(const wchar_t* password) override;

    int RemoveSegment(int32_t segID) override;
    int RemoveAllSegments() override;
    // A new segment over firstPage..lastPage (in either order).
    int AddSegment(int32_t firstPage, int32_t lastPage, int32_t* segID) override;
    // Replaces the segment's page ranges with count pairs.
    int SetSegmentPageRanges(int32_t segID, const XEKPageRange* ranges, int count) override;
    // A named component, or without a name the resource parts of every page
    // the segment covers.
    int AddSegmentComponent(int32_t segID, const wchar_t* name) override;

    // Signs the document (type 1) with the signer's key: a new signature
    // entry, over the digest of the parts as the package holds them, and a
    // new revision of the document. A visible annotation is linked to the
    // signature's ID. saved tells whether the document was saved.
    int Sign(int type, const XEKSignParams* signer, int* saved, IXEKAnnot* annotation) override;

    // The editable security part, made first when the document has none.
    int EnsureSecurityForEdit();
    int AddSignature(int type, const XEKSignParams* signer, int* created, int32_t id, int32_t revision,
                     int32_t version, int32_t profile);
    int SignEntry(CXEKSignatureEntry& entry, const XEKSignParams& signer, int* created, int32_t version,
                  int32_t profile);

private:
    CXEKDoc& Doc() const;
    int InitNewPageArea(int sizeMode, uint32_t at, CXEKPage* page, CXEKPage* source);
    // The source's forms join this document's (made when missing); the
    // names they changed are kept for the controls of the copied pages.
    int CopySourceForms(CXEKDoc& source);
    int MergeSourcePage(CXEKPageElement* element, CXEKPage* page, CXEKDoc* source, CXEKPage* from, uint32_t s,
                        bool firstOfRange, uint32_t count, const XEKPlacement* placement, int32_t* id);
    CXEKPageObject* TransferPageObject(uint32_t fromPage, CXEKPageObject* object, uint32_t toPage, bool move);
    // The font subsetter of a save; the walk over every resource part the
    // document has (public, template and page parts) before any is
    // written, with the pages the cache does not hold read into held; the
    // subsets written last.
    CXEKFontSubsetter* MakeFontSubsetter(int32_t profile);
    int CollectFontUsage(CXEKFontSubsetter& subsetter, std::vector<std::unique_ptr<CXEKPage>>& held);
    int WriteFontSubsets(CXEKFontSubsetter* subsetter);
    // The structure parts of a save: the parts of a removed structure
    // document leave the package (in place), the current one's are written.
    int SaveStructureParts(int32_t profile, int32_t version, bool rewriteAll);
    // The story of pages inserted from source joins this document's story
    // (pages from..end of source, now at at); the story forgets what lay
    // on pages begin..end before they are deleted.
    int JoinSourceStory(CXEKDoc& source, uint32_t at, uint32_t from, uint32_t end);
    int ForgetStoryOfPages(int32_t begin, int32_t end);
    // The steps of a save: the security part (a protected document is
    // written whole, a signed one keeps its revisions: mode changes with
    // them), the template pages and the forms, the page parts, and a page
    // nobody holds when every part is written again.
    int SaveSecurity(int32_t profile, int32_t version, int* mode);
    int SaveTemplatesAndForms(int32_t profile, int32_t version, bool rewriteAll);
    int SavePageParts(int32_t profile, int32_t version, bool rewriteAll,
                      std::vector<std::unique_ptr<CXEKPage>>& held, IXEKSaveProgress* progress, bool copyWhole);
    int RewriteUnheldPage(uint32_t i, int32_t profile, int32_t version, XEKStoredCopyScope& copyScope);

    uint8_t m_updateOutline = 1;
    uint8_t m_updateStructure = 1;
    uint8_t m_copyForms = 1;
    std::vector<CXEKPage*>* m_removedPages = nullptr;
    // Parts of a removed structure document, taken out of the package by
    // the next save in place.
    std::vector<CWideString> m_droppedParts;
    // The form names the last insertion's merge of forms changed.
    std::unique_ptr<XEKFormRename> m_formRename;
    // The editable copy of the document's security part; null without one.
    CXEKSecurityPart* EditableSecurity() const;
    int SetPassword(bool user, const wchar_t* password);
};
