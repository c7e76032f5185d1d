// The one object per open VELM package that every reader and writer of the
// package's XML parts holds: the source package (and, while saving into
// another file, the target package), the format version and profile with
// their schema set, the diagnostics log, the document unit, the unit-ID
// counters, the nodes changed since loading and the password security
// through which enciphered parts get their keys. The part loader and the
// part writers are its operations. It has no lock of its own: the document's
// lock is held around every use. The binding stands below the model, so the
// context names model parts only ahead. The structure document registers
// itself as the context's structure host (IXEKStructureHost.h), the
// document as its page source (IXEKPageSource.h) and the security part as
// its security host (IXEKSecurityHost.h); whoever opens the context
// registers the font host that makes its font cache (IXEKFontHost.h). The
// context reaches those parts through these small interfaces only.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/VELM/Binding/DiagLog.h"
#include "Engine/VELM/Binding/IXEKFontHost.h"
#include "Engine/VELM/Binding/IXEKPageSource.h"
#include "Engine/VELM/Binding/IXEKSecurityHost.h"
#include "Engine/VELM/Binding/IXEKStructureHost.h"

class CVPKPackage;
class CXEKExpatPartParser;
class CXEKFontCache;
class CXEKIDMap;
class CXEKNode;
class CXEKPartNamer;
class CXEKSaxEvents;
class CXEKSchemaSet;
class CXEKSecurityPart;
class CXEKStructureDoc;
class CXEKStyleTable;
class CXEKXmlHelper;
class CXMLDOMDocument;
class IEosStream;
class IXEKControlMaker;
class IXEKFormFields;

// The key of an enciphered part. The bytes belong to the security part; an
// empty key has null bytes, length 0 and an empty method.
struct CXEKPartKey {
    const unsigned char* keyBytes = nullptr;
    int32_t keyLength = 0;
    CWideString method;

    bool IsEmpty() const { return keyBytes == nullptr || keyLength == 0; }
};

// Format versions (major * 256 + minor) and the full profile.
constexpr int32_t kXEKFormat10 = 0x100;
constexpr int32_t kXEKFormat11 = 0x101;
constexpr int32_t kXEKFormat12 = 0x102;
constexpr int32_t kXEKProfileFull = 16;
constexpr int32_t kXEKProfileA = 1;
constexpr int32_t kXEKProfileP = 2;
constexpr int32_t kXEKProfileI = 4;
constexpr int32_t kXEKProfileM = 8;

// Part write filters.
constexpr int kXEKFilterNone = 255;
constexpr int kXEKFilterSXC = 1;
constexpr int kXEKFilterDeflate = 2;

// The package's own binary schema part.
constexpr const wchar_t* kXEKSchemaPartPath = L"/__ECSEnv/01/Schema.bsg";

// The largest part ReadPartData hands out whole.
constexpr int64_t kXEKMaxPartDataSize = int64_t(1) << 30;

// An element of an XML part read later rather than with the part: its
// start tags stay (made empty, their attributes kept), the content of its
// first occurrence is handed over, and the start tags of the name the
// parser met are counted. Only a part read through the scan fills it.
struct CXEKDeferredElement {
    const char* name = nullptr; // ASCII
    std::string content;
    int startTags = 0;
    bool skipped = false; // some content of the name was left out
};

class CXEKDocContext {
public:
    explicit CXEKDocContext(const wchar_t* workingDirectory);
    ~CXEKDocContext();
    CXEKDocContext(const CXEKDocContext&) = delete;
    CXEKDocContext& operator=(const CXEKDocContext&) = delete;

    // Package and format.
    int SetPackage(CVPKPackage* package);
    void ReleasePartNamer();
    void SetFormat(int32_t version, int32_t profile);
    CVPKPackage* GetSourcePackage() const { return m_sourcePackage; }
    CVPKPackage* GetTargetPackage() const;
    bool HasTargetPackage() const { return m_targetPackage != nullptr; }
    void SetTargetPackage(CVPKPackage* package) { m_targetPackage = package; }
    void SetSecurityChanged(uint8_t flag) { m_securityChanged = flag; }
    uint8_t GetSecurityChanged() const { return m_securityChanged; }
    // While set, every part writer writes its part, changed or not (a save
    // into a new package, a replaced security).
    void SetWriteAll(int flag) { m_writeAll = flag != 0 ? 1 : 0; }
    bool GetWriteAll() const { return m_writeAll != 0; }
    // While set (a save into a new package with the source's own version
    // and profile, nothing cut or renumbered), a part that did not change
    // may be copied as the source stores it instead of being written anew.
    void SetCopyStoredParts(bool flag) { m_copyStoredParts = flag ? 1 : 0; }
    bool GetCopyStoredParts() const { return m_copyStoredParts != 0; }
    // Beside the write-all flag: either asks a path read from XML to be
    // prepared at once.
    void SetPrepareAtOnce(uint8_t flag) { m_prepareAtOnce = flag; }
    bool GetPrepareAtOnce() const { return m_prepareAtOnce != 0; }
    // Resources load their data as soon as their element has been read.
    void SetLoadImmediately(uint8_t flag) { m_loadImmediately = flag; }
    bool GetLoadImmediately() const { return m_loadImmediately != 0; }
    // A font asked to be embedded: the document save subsets the system
    // fonts used.
    void SetEmbedFonts(uint8_t flag) { m_embedFonts = flag; }
    bool GetEmbedFonts() const { return m_embedFonts != 0; }
    int32_t GetFormatVersion() const { return m_formatVersion; }
    int32_t GetProfile() const { return m_profile; }
    CXEKSchemaSet* GetSchemaSet() const { return m_schemaSet; }
    CXEKPartNamer* GetPartNamer() const { return m_partNamer; }
    const CWideString& GetWorkingDirectory() const { return m_workingDirectory; }
    const CWideString& GetSchemaFilePath() const { return m_schemaFilePath; }
    const uint8_t* GetSchemaRecord() const { return m_schemaRecord.get(); }

    // Units.
    void SetUnit(double millimetres);
    double GetUnit() const { return m_unit; }
    double GetPointsFactor() const { return m_pointsFactor; }
    double PointsToUnits(double points) const { return points * m_pointsFactor; }

    // Unit IDs.
    int32_t NextUnitID();
    int32_t GetMaxUnitID() const;
    int32_t NewUnitID();
    void MergeTempUnitIDs();
    // Temporary (negative) unit IDs handed out since the last merge.
    int32_t GetTempUnitIDCount() const { return -m_tempUnitID; }
    CXEKIDMap* AttachMaxUnitID(int32_t value);
    void SetMaxUnitID(int32_t value) { AttachMaxUnitID(value); }
    CXEKIDMap* GetIDMap() const { return m_idMap; }

    // Modified nodes.
    void AddModifiedNode(CXEKNode* node);
    void RemoveModifiedNode(CXEKNode* node);
    const std::set<CXEKNode*>& GetModifiedNodes() const { return m_modifiedNodes; }

    // Part input: 0, or a status code.
    int ParsePart(const wchar_t* partPath, const CXEKPartKey& key, CXEKSaxEvents* handler, void* userData);
    // The same, with the content of every element of the ASCII name left
    // out of an XML part unread (the element arrives empty); a binary part
    // is read whole. With deferred, its element is left out as well and
    // handed over (an XML part only).
    int ParsePartSkipping(const wchar_t* partPath, const CXEKPartKey& key, const char* skippedElement,
                          CXEKSaxEvents* handler, void* userData, CXEKDeferredElement* deferred = nullptr);
    int ParsePartDefault(const wchar_t* partPath, CXEKSaxEvents* handler, void* userData);
    // A new[] array with the whole part; with stored nonzero the package
    // sizes the part before it is read. Parts beyond what their stored size
    // can expand to, or beyond kXEKMaxPartDataSize, are refused.
    int ReadPartData(const wchar_t* partPath, const CXEKPartKey& key, uint8_t** buffer, int64_t* size, int stored);
    // The decoded part as the source package's stream: it stays the
    // package's (CVPKPackage::OpenPartStream), so the caller opens, reads and
    // closes it and never releases it; a Clone is the caller's own.
    int OpenPartStream(const wchar_t* partPath, const CXEKPartKey& key, IEosStream** out, bool materialise);

    // Part output into the target package.
    int WritePartFromStream(const wchar_t* partPath, IEosStream* stream, const CXEKPartKey& key, int filter);
    int WritePartFromFile(const wchar_t* partPath, const wchar_t* filePath, const CXEKPartKey& key, int filter);
    int WritePartFromBuffer(const wchar_t* partPath, const void* data, int64_t size, const CXEKPartKey& key,
                            int filter);
    // The filter of an XML part written for the profile: the binary
    // container only when the target package has its schema to read it back
    // with (never for profile A), else deflate.
    int GetXmlPartFilter(int32_t profile) const;
    int WritePartFromDOM(const wchar_t* partPath, const CXMLDOMDocument* document, const CXEKPartKey& key, int filter);
    // The source's part written into the target package as it is stored,
    // no filter undone or applied again: only while copying stored parts is
    // allowed, for a part stored as one plain or deflated block, and when
    // neither key (the one it is read with, the one it would be written
    // with) is in force. 0 when copied; kFailed when the part is to be
    // written the ordinary way; a write failure.
    int CopyPartAsStored(const wchar_t* partPath, const CXEKPartKey& readKey, const CXEKPartKey& writeKey);

    // The part being read or copied: its security segment and a second
    // value its readers pass along.
    void SetCurrentPart(int32_t segment, int32_t second)
    {
        m_currentSegment = segment;
        m_currentSecond = second;
    }
    int32_t GetCurrentSegment() const { return m_currentSegment; }
    int32_t GetCurrentSecond() const { return m_currentSecond; }

    // The style table of the current structure document, which the reflow
    // runs look their styles up in.
    void SetCurrentStyleTable(CXEKStyleTable* table) { m_currentStyleTable = table; }
    CXEKStyleTable* GetCurrentStyleTable() const { return m_currentStyleTable; }

    // Structure document. The document is its own host: setting it
    // registers both (the call is made where the structure document's type
    // is complete), and null clears both.
    template <class Doc>
    void SetStructureDoc(Doc* doc)
    {
        m_structureDoc = doc;
        m_structureHost = doc;
    }
    void SetStructureDoc(std::nullptr_t)
    {
        m_structureDoc = nullptr;
        m_structureHost = nullptr;
    }
    CXEKStructureDoc* GetStructureDoc() const { return m_structureDoc; }
    void NotifyStructureChanged()
    {
        if (m_structureHost != nullptr)
            m_structureHost->StructureChanged();
    }
    void UnloadStructureContent(int mode)
    {
        if (m_structureHost != nullptr)
            m_structureHost->UnloadContent(mode);
    }

    // Password security. The security part is its own host: setting it
    // registers both (the call is made where the part's type is complete),
    // and null clears both.
    template <class Part>
    void SetSecurityPart(Part* part)
    {
        m_securityPart = part;
        m_securityHost = part;
    }
    void SetSecurityPart(std::nullptr_t)
    {
        m_securityPart = nullptr;
        m_securityHost = nullptr;
    }
    CXEKSecurityPart* GetSecurityPart() const { return m_securityPart; }
    CXEKPartKey GetPartKey(int segment, const wchar_t* partPath, int defaultSegment) const;
    CXEKPartKey GetBaseKey() const;
    CXEKSecurityPart* GetSecurity() const;
    // What page content asks of the security part. Without a security part
    // a page lies in segment 0 and every component is drawn (1); a page is
    // placed by the context's document (its page source), so a page without
    // one lies in segment 0 too.
    int32_t GetSegmentOfPage(const CXEKNode* page) const;
    int IsComponentEncrypted(int32_t segment, int unitKind) const;
    // Whether the segment's component list takes in a unit of the named kind
    // ("Text", "Path", ...; null for a kind with no name): an empty list, or
    // a component that names no page-object kind, takes in every unit; so
    // does a segment the security part cannot describe.
    bool SegmentListsComponent(int32_t segment, const wchar_t* unitName) const;
    // For an enciphered book (the active security part): true, with the
    // segment the part is listed under (0 when none lists it).
    bool FindSegmentOfEncryptedPart(const CWideString& partName, int32_t* segment) const;
    // The index of the page with the ID, and the ID of the page at the
    // index, in the context's document (its page source): 0 without a
    // document.
    uint32_t GetPageIndexOfId(int32_t pageID) const
    {
        return m_pageSource != nullptr ? m_pageSource->PageIndexOfId(pageID) : 0;
    }
    int32_t GetPageIdAt(uint32_t index) const { return m_pageSource != nullptr ? m_pageSource->PageIdAt(index) : 0; }
    CXEKPartKey GetPartKeyIfActive(int segment, const wchar_t* partPath, int defaultSegment) const;
    CXEKPartKey GetBaseKeyIfActive() const;

    // Owned helpers. The font manager is made through the font host: 0
    // when one exists or it was made and opened; 8 when it cannot be made;
    // kFailed without a font host; else the opening's failure.
    void SetFontHost(IXEKFontHost* host) { m_fontHost = host; }
    IXEKFontHost* GetFontHost() const { return m_fontHost; }
    int CreateFontManager();
    int ReleaseFontManager();
    CXEKFontCache* GetFontCache() const { return m_fontCache; }
    int CreateXmlHelper();
    void DestroyXmlHelper();
    CXEKXmlHelper* GetXmlHelper() const { return m_xmlHelper; }

    CXEKDiagLog& GetDiagLog() { return m_diagLog; }

    // The context's document, which is also its page source: set where the
    // document's type is complete, cleared by the document as it goes.
    template <class Doc>
    void SetDocument(Doc* doc)
    {
        document = doc;
        m_pageSource = doc;
    }
    void ClearDocument()
    {
        document = nullptr;
        m_pageSource = nullptr;
        controlMaker = nullptr;
    }

    // Slots of the document model, only stored here.
    uint8_t diagnosticsOpen = 0;
    void* document = nullptr;
    void* documentModelObject = nullptr;
    void* structureDocObject = nullptr;
    uint8_t modelFlag = 0;
    // Handed to every action operation of a unit that joins the document.
    void* actionRegistration = nullptr;
    // The field values of the document's forms, where the form controls
    // read and write their bound values; null while the document has no
    // forms.
    IXEKFormFields* formFields = nullptr;
    // The maker of form controls for the resource factories, registered by
    // the document with itself; null without a document.
    IXEKControlMaker* controlMaker = nullptr;

private:
    // Opens the part through the package's filters; code 1 asks to leave
    // an SXC filter undone and stays 1 when the part is binary.
    int OpenPart(const wchar_t* partPath, const CXEKPartKey& key, uint8_t code, IEosStream** out, bool* binary);
    int MakeBinaryParser(std::unique_ptr<class IXEKPartParser>* out);
    // The XML parser of a part: the one kept from the last part when no
    // other parse holds it (a part's handler may load another part), else a
    // new one. Null out of memory.
    CXEKExpatPartParser* TakeXmlParser();
    // Keeps the parser for the next part, unless the part was large enough
    // that what Expat holds on to is better freed.
    void KeepXmlParser(CXEKExpatPartParser* parser);
    // The most the part may decode to; *stored (when given) its stored size,
    // 0 when unknown.
    int64_t ExpandedSizeLimit(const wchar_t* partPath, int64_t* stored = nullptr);

    CWideString m_workingDirectory;
    CWideString m_schemaFilePath;
    std::unique_ptr<uint8_t[]> m_schemaRecord;
    // A parser reset for each part costs far less than a new one: Expat's
    // pools, tables and buffers are kept.
    std::atomic<CXEKExpatPartParser*> m_spareXmlParser{nullptr};
    CVPKPackage* m_sourcePackage = nullptr;
    CVPKPackage* m_targetPackage = nullptr;
    CXEKPartNamer* m_partNamer = nullptr;
    uint8_t m_securityChanged = 0;
    uint8_t m_writeAll = 0;
    uint8_t m_copyStoredParts = 0;
    uint8_t m_prepareAtOnce = 0;
    uint8_t m_loadImmediately = 0;
    uint8_t m_embedFonts = 0;
    int32_t m_currentSegment = 0;
    int32_t m_currentSecond = 0;
    CXEKStyleTable* m_currentStyleTable = nullptr;
    CXEKXmlHelper* m_xmlHelper = nullptr;
    CXEKFontCache* m_fontCache = nullptr;
    IXEKFontHost* m_fontHost = nullptr;
    double m_unit = 0.1;
    double m_pointsFactor = 3.5277777777777777;
    CXEKSecurityPart* m_securityPart = nullptr;
    IXEKSecurityHost* m_securityHost = nullptr;
    CXEKStructureDoc* m_structureDoc = nullptr;
    IXEKStructureHost* m_structureHost = nullptr;
    IXEKPageSource* m_pageSource = nullptr;
    int32_t m_formatVersion = kXEKFormat12;
    int32_t m_profile = kXEKProfileFull;
    CXEKSchemaSet* m_schemaSet = nullptr;
    CXEKDiagLog m_diagLog;
    int32_t m_tempUnitID = 0;
    CXEKIDMap* m_idMap = nullptr;
    std::set<CXEKNode*> m_modifiedNodes;
};

// Moves the element at from so that it ends at to: 0; 1 for a null vector;
// 5 when an index is not below the size or both are equal.
template <class T>
int MovePointerInVector(std::vector<T*>* vector, int from, int to)
{
    if (vector == nullptr)
        return 1;
    const int size = static_cast<int>(vector->size());
    if (from < 0 || to < 0 || from >= size || to >= size || from == to)
        return 5;
    T* moved = (*vector)[static_cast<size_t>(from)];
    vector->erase(vector->begin() + from);
    vector->insert(vector->begin() + to, moved);
    return 0;
}
