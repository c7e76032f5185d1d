/*
 * Opens a PDF file and serves its pages, fonts, glyph images and document information. Open and
 * OpenFromFileOp set m_fileOp and go through OpenFile, which checks the header, lets the parser
 * read and authenticate the file, and passes the findings to OpenParsed for the catalog, the
 * resource cache and the form-field codes. A failing step there records its reason in
 * m_openFailure, and ReleaseFile undoes the open. Pages in use stand in m_pageUse, most recent
 * first. ReleasePage only marks a page listed there; the marked action runs when the cache limit
 * pushes the page out.
 */
#include "Engine/PDF/Document/Doc.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/Charset.h"
#include "Engine/Base/WideString.h"
#include "Engine/Base/XmlEventReader.h"
#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Core/TextString.h"
#include "Engine/PDF/Document/Outline.h"
#include "Engine/PDF/Document/Page.h"
#include "Engine/PDF/Graphics/StreamAccess.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/ByteStream.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfString.h"
#include "Engine/PDF/Parser/FileStream.h"
#include "Engine/PDF/Parser/Parser.h"
#include "Engine/PDF/Parser/StdFileStream.h"
#include "Engine/PDF/Render/PageRenderer.h"
#include "Engine/PDF/Resource/ResourceCache.h"
#include "Engine/Render/Font/FontCache.h"
#include "Engine/Render/Font/FontRegistry.h"

namespace {

constexpr char kHeaderMark[] = "%PDF-";
constexpr int kHeaderMarkLength = 5;

// A version part's leading decimal digits; -1 when there are none. Long runs
// of digits saturate instead of overflowing.
int LeadingNumber(const char* text, size_t length)
{
    int value = -1;
    // The cap is applied at each digit, so no step exceeds 1000000 * 10 + 9, which fits an int.
    // "17" goes from -1 to 1 to 17.
    for (size_t i = 0; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(1000000, std::max(value, 0) * 10 + (text[i] - '0'));
    return value;
}

bool IsHeaderSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0; }

// The pdf: keys of an XMP packet and the fields they fill.
struct XmpKey {
    const char* key;
    DPKDocInfo::Slot field;
};
// The position in this table is also the index into CXmpReader's values and m_decided, and
// ReadXmpInfo uses it to find the field.
constexpr XmpKey kXmpKeys[] = {
    {"pdf:Title", DPKDocInfo::kTitle},
    {"pdf:Creator", DPKDocInfo::kAuthor},
    {"pdf:Description", DPKDocInfo::kSubject},
    {"pdf:Keywords", DPKDocInfo::kKeywords},
    {"pdf:CreatorTool", DPKDocInfo::kCreator},
    {"pdf:Producer", DPKDocInfo::kProducer},
    {"pdf:CreateDate", DPKDocInfo::kCreationDate},
    {"pdf:ModifyDate", DPKDocInfo::kModDate},
};

// Metadata has no business nesting deeper; a packet that does is read no
// further.
constexpr int kXmpMaxDepth = 256;

// The values of the pdf: keys of an XMP packet: an element's text up to its
// first child or end tag, or an attribute's value. The first place a key
// appears decides it, even when its value is empty. A key whose element text
// is cut off by the packet's end gets no value; values read before an error
// in the packet stay.
class CXmpReader final : public CXmlEventReader {
public:
    static constexpr size_t kKeyCount = std::size(kXmpKeys);

    std::string values[kKeyCount];

    // One reader serves one packet: m_decided is not cleared here, so a second packet could only
    // fill keys the first left undecided.
    void Read(const std::vector<uint8_t>& packet)
    {
        CXmlEventReader::Settings settings;
        settings.maxDepth = kXmpMaxDepth;
        if (Begin(settings))
            Feed(packet.data(), packet.size(), true);
    }

protected:
    void OnStartElement(const char* name, const char** attributes) override
    {
        // A child's start closes the text of the element around it. With a pdf:Title holding A,
        // then a child holding B, then C, only A is stored, because m_textKey is -1 from here on.
        FinishText();
        const int key = Undecided(name);
        if (key >= 0) {
            m_decided[key] = true;
            m_textKey = key;
        }
        // Names and values alternate up to a null. The element's own name was decided above, so an
        // attribute with the same key on that element is ignored.
        for (size_t i = 0; attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2) {
            const int attributeKey = Undecided(attributes[i]);
            if (attributeKey >= 0) {
                m_decided[attributeKey] = true;
                values[attributeKey] = attributes[i + 1];
            }
        }
    }
    void OnEndElement(const char*) override { FinishText(); }
    void OnCharacters(const char* text, size_t length) override
    {
        if (m_textKey >= 0)
            m_text.append(text, length);
    }

private:
    // Gives -1 both for a name that is not in the table and for a key already decided. Keys are
    // decided at the start tag, before their text is known, which is why a later duplicate cannot
    // replace an empty or cut-off value.
    int Undecided(const char* name) const
    {
        for (size_t k = 0; k < kKeyCount; ++k) {
            if (!m_decided[k] && std::strcmp(name, kXmpKeys[k].key) == 0)
                return static_cast<int>(k);
        }
        return -1;
    }
    void FinishText()
    {
        if (m_textKey >= 0)
            values[m_textKey] = std::move(m_text);
        // A moved-from string has an unspecified content, so it is emptied before the next
        // element's text is gathered.
        m_text.clear();
        m_textKey = -1;
    }

    bool m_decided[kKeyCount] = {};
    // Index of the key whose element text is being gathered, -1 when characters are to be dropped.
    int m_textKey = -1;
    std::string m_text;
};

// GetGlyphImage and GetTextGlyphs both build their font request here, so the same request leads
// both to the same font. The translation is not part of it; they pass that on as the glyph origin.
GlyphFontRequest FontRequestOf(const DPKGlyphRequest& request)
{
    GlyphFontRequest font;
    font.fontName = request.fontName;
    font.fontId = request.fontId;
    font.embedded = request.embedded != 0 ? 1 : 0;
    font.vertical = request.vertical == -1 ? 0 : request.vertical;
    font.sizeX = request.sizeX;
    font.sizeY = request.sizeY;
    font.renderOption = static_cast<int>(request.renderOption);
    font.a = static_cast<float>(request.matrix[0]);
    font.b = static_cast<float>(request.matrix[1]);
    font.c = static_cast<float>(request.matrix[2]);
    font.d = static_cast<float>(request.matrix[3]);
    return font;
}

// Takes a copy of text into the record's slot.
void SetText(DPKDocInfo& record, DPKDocInfo::Slot slot, const wchar_t* text)
{
    // The slot owns its text. The old text is freed before the new one is copied, so text must not
    // point into the same slot.
    delete[] record.texts[slot];
    record.texts[slot] = text != nullptr ? WideStrDupN(text, -1) : nullptr;
}

} // namespace

CDPKDoc::CDPKDoc()
    : m_fontCacheHolder(std::make_unique<DPKFontCacheHolder>()), m_fontCache(std::make_unique<CFontCache>()),
      m_catalog(std::make_unique<DPKCatalogState>())
{
    m_fontCache->SetRegistry(DPKGetFontRegistry());
    m_fontCache->InitFreeType();
    // The holder borrows the cache, so m_fontCache has to be replaced or destroyed together with
    // this pointer.
    m_fontCacheHolder->cache = m_fontCache.get();
    m_catalog->SetDocument(this);
}

CDPKDoc::~CDPKDoc()
{
    // The queue, the optional content and the catalog go while the parser still exists;
    // ReleaseFile then takes the parser and the file. The font cache follows, once the file's
    // resources have let go of it.
    m_queue.clear();
    m_optionalContent.FreeOptionalContentGroups();
    m_catalog.reset();
    ReleaseFile();
    m_docInfo.reset();
    if (m_fontCache != nullptr)
        m_fontCache->ReleaseFaces();
    m_fontCache.reset();
    m_fontCacheHolder.reset();
    // The entries are bare page pointers. Their pending actions are not run here, since the
    // catalog that handed out the pages is already gone.
    m_pageUse.clear();
}

// Runs after a failed open and again from the destructor. Every pointer is nulled on the way, so a
// second run finds nothing left to free.
void CDPKDoc::ReleaseFile()
{
    // Values of the parser go before the parser, the parser's objects and
    // windows before the whole-file window, and that before the file object.
    m_file = DPKParsedFile();
    m_resourceCache.reset();
    // The parser goes in two steps: Release lets go of its contents while the stream is still
    // referenced, and the object itself is deleted after the stream reference is given back.
    if (m_ownedParser != nullptr)
        m_ownedParser->Release();
    if (m_stream != nullptr) {
        m_stream->Release();
        m_stream = nullptr;
    }
    m_parser = nullptr;
    m_ownedParser.reset();
    // Only a file object created by Open is closed and deleted; one passed to OpenFromFileOp stays
    // the caller's.
    if (m_ownsFileOp && m_fileOp != nullptr) {
        m_fileOp->Close();
        delete m_fileOp;
    }
    m_fileOp = nullptr;
    m_ownsFileOp = false;
}

// The document must have been made with new, and nothing of it may be used after this call.
void CDPKDoc::Delete() { delete this; }

// The address returned is that of the CDPKDoc, so the caller must cast it to CDPKDoc first: the
// IDPKAnnotOwner base may lie at another address.
void* CDPKDoc::GetInterface(int id)
{
    return id == kDPKDocInterfaceObject || id == kDPKDocInterfaceDoc ? this : nullptr;
}

bool CDPKDoc::CheckHeader(const uint8_t* bytes, int32_t size, int* major, int* minor, int32_t* offset)
{
    // Searched only over the bytes there are: a short file has no window of
    // 1024 bytes.
    const int32_t window = std::min(size, kHeaderWindow);
    int32_t at = -1;
    // The bound keeps the five-byte compare inside the window: with 1024 bytes the last start
    // tried is 1019.
    for (int32_t i = 0; i + kHeaderMarkLength <= window; ++i) {
        if (std::memcmp(bytes + i, kHeaderMark, kHeaderMarkLength) == 0) {
            at = i;
            break;
        }
    }
    if (at < 0)
        return false;
    const char* text = reinterpret_cast<const char*>(bytes + at + kHeaderMarkLength);
    size_t length = 0;
    // The version text ends at white space, a zero byte or the window's end. For "%PDF-1.7" and a
    // line end, length is 3 and majorLength becomes 1, leaving "7" as the minor part.
    while (at + kHeaderMarkLength + static_cast<int32_t>(length) < window &&
           !IsHeaderSpace(static_cast<uint8_t>(text[length])))
        ++length;
    const char* dot = static_cast<const char*>(std::memchr(text, '.', length));
    const size_t majorLength = dot != nullptr ? static_cast<size_t>(dot - text) : length;
    const int majorValue = LeadingNumber(text, majorLength);
    // Covers both a missing number (-1) and a major version of 0. The outputs are written only
    // after all checks, so a failure leaves them untouched.
    if (majorValue <= 0)
        return false;
    int minorValue = 0;
    if (dot != nullptr) {
        const char* part = dot + 1;
        const size_t partLength = length - majorLength - 1;
        minorValue = std::max(0, LeadingNumber(part, partLength));
        // A minor version of 0 counts only when it is written out: "1.0" passes, "1." and "1.x"
        // fail. Without a dot the minor version is simply 0, so "2" reads as 2.0.
        if (minorValue == 0 && (partLength == 0 || part[0] != '0'))
            return false;
    }
    *major = majorValue;
    *minor = minorValue;
    if (offset != nullptr)
        *offset = at;
    return true;
}

bool CDPKDoc::CheckHeader(CDPKByteStream* stream, int* major, int* minor, int32_t* offset)
{
    if (stream == nullptr)
        return false;
    uint8_t buffer[kHeaderWindow];
    int32_t count = 0;
    stream->Reset();
    stream->Read(buffer, kHeaderWindow, &count);
    // A negative count is taken as nothing read, and both checks below then fail.
    count = std::max(0, count);
    if (CheckHeader(buffer, count, major, minor, offset))
        return true;
    // A file that lost its header line but starts with an object ("1 0 obj"),
    // perhaps after the binary comment, is a PDF file all the same: it opens
    // as version 1.4, its offsets counted from its first byte.
    if (!StartsWithObject(buffer, count))
        return false;
    *major = 1;
    *minor = 4;
    if (offset != nullptr)
        *offset = 0;
    return true;
}

bool CDPKDoc::StartsWithObject(const uint8_t* bytes, int32_t size)
{
    // The read position shared by both helpers. For "12 0 obj" it stands at 2 after the object
    // number, at 4 after the generation and at 5 for the final compare.
    int32_t i = 0;
    const auto skipSpace = [&] {
        while (i < size && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n' ||
                            bytes[i] == '\f' || bytes[i] == 0))
            ++i;
    };
    // Steps over a run of digits and accepts one to ten of them. The position moves on even when
    // the answer is false, so a caller has to give up then.
    const auto digits = [&] {
        const int32_t start = i;
        while (i < size && bytes[i] >= '0' && bytes[i] <= '9')
            ++i;
        return i > start && i - start <= 10;
    };
    // The binary comment that follows the header line may be left when the
    // header is lost: comment lines holding bytes above 127 are skipped,
    // while the comment that opens another format's file ("%!PS") is not.
    skipSpace();
    while (i < size && bytes[i] == '%') {
        bool binary = false;
        for (; i < size && bytes[i] != '\r' && bytes[i] != '\n'; ++i)
            binary = binary || bytes[i] >= 0x80;
        if (!binary)
            return false;
        skipSpace();
    }
    // A plain space must follow the object number directly; further white space after it is
    // skipped.
    if (!digits() || i >= size || bytes[i] != ' ')
        return false;
    skipSpace();
    if (!digits())
        return false;
    skipSpace();
    return i + 3 <= size && std::memcmp(bytes + i, "obj", 3) == 0;
}

std::unique_ptr<DPKDocInfo> CDPKDoc::ReadXmpInfo(const CDPKValue& root)
{
    const CDPKDict* rootDict = root.GetDict();
    if (rootDict == nullptr)
        return nullptr;
    CDPKValue metadata;
    rootDict->Get(metadata, DPKNames::Metadata);
    CDPKValue dictValue;
    DPKStreamDict(dictValue, metadata);
    const CDPKDict* dict = dictValue.GetDict();
    if (dict == nullptr)
        return nullptr;
    CDPKValue lengthValue;
    dict->Get(lengthValue, DPKNames::Length);
    if (!lengthValue.IsInteger() || lengthValue.GetInteger() < 0)
        return nullptr;
    const int32_t length = lengthValue.GetInteger();
    // A packet whose decoded size is not its Length is refused, so reading
    // stops one byte past it: a stream that inflates without end costs no
    // more than that.
    std::vector<uint8_t> data;
    // The limit is computed in 64 bits, so the largest Length does not overflow. With a Length of
    // 100 reading stops at 101 bytes, and the size compare refuses the packet.
    if (!DPKReadStreamData(metadata, static_cast<int64_t>(length) + 1, data) ||
        data.size() != static_cast<size_t>(length))
        return nullptr;
    CXmpReader reader;
    reader.Read(data);

    // From here on a record is returned even if no key had a value. Null therefore means that the
    // Metadata stream itself could not be used.
    auto record = std::make_unique<DPKDocInfo>();
    for (size_t k = 0; k < CXmpReader::kKeyCount; ++k) {
        const std::string& value = reader.values[k];
        if (value.empty())
            continue;
        wchar_t* wide = nullptr;
        UTF8ToWideAlloc(&wide, value.c_str(), static_cast<int>(value.size()));
        // Takes over the converted text so that it is freed at the end of each pass; SetText
        // stores a copy of its own.
        std::unique_ptr<wchar_t[]> owned(wide);
        if (owned != nullptr)
            SetText(*record, kXmpKeys[k].field, owned.get());
    }
    return record;
}

int CDPKDoc::Open(const wchar_t* path, const uint8_t* password, int passwordLength)
{
    m_fileOp = CDPKStdFileStream::Create(path);
    if (m_fileOp == nullptr) {
        m_openFailure = DPKOpenFailure::kDamaged;
        return 0;
    }
    m_ownsFileOp = true;
    // Counts attempts, including those that fail in OpenFile.
    ++m_openCount;
    return OpenFile(true, password, passwordLength, 0);
}

int CDPKDoc::OpenFromFileOp(IDPKCBFileOP* file, int parserFlag, int ignored)
{
    (void)ignored;
    if (file == nullptr)
        return 0;
    m_fileOp = file;
    // The caller keeps the file object and must keep it alive until the document has released the
    // file.
    m_ownsFileOp = false;
    ++m_openCount;
    return OpenFile(false, nullptr, 0, parserFlag);
}

int CDPKDoc::OpenParsed(CDPKParser* parser, DPKParsedFile file)
{
    m_parser = parser;
    m_file = std::move(file);
    m_encrypted = m_file.encrypted;
    m_resourceCache = std::make_unique<CDPKResourceCache>(parser);
    // The hints are passed from m_file and not from the parameter, which has been moved from and
    // ends with this call.
    if (!m_catalog->ReadCatalog(parser, m_file.root, &m_file.hints, m_file.objectCount, m_resourceCache.get())) {
        m_openFailure = DPKOpenFailure::kNoCatalog;
        return 0;
    }
    m_openFailure = DPKOpenFailure::kNone;
    // A failed read may leave some groups behind, so they are dropped and the document goes on
    // without optional content.
    if (!m_optionalContent.ReadOptionalContent(m_catalog->Root()))
        m_optionalContent.FreeOptionalContentGroups();
    // Cleared first, so that a catalog without an AcroForm dictionary leaves the list null.
    m_formFields.reset();
    if (CDPKDict* root = m_catalog->Root().GetDict(); root != nullptr) {
        CDPKValue acroForm;
        root->Get(acroForm, DPKNames::AcroForm);
        if (acroForm.IsDict()) {
            m_formFields = std::make_unique<CDPKPtrArray>();
            ReadFormFields(*m_formFields, acroForm);
        }
    }
    if (m_pageRenderer == nullptr)
        m_pageRenderer = std::make_unique<CDPKPageRenderer>();
    // Fonts of this document register their glyphs with its own font cache.
    parser->SetFontCache(m_fontCache.get());
    // Set only once the catalog is usable; GetDocInfo and CopyParserString rely on it before they
    // touch the parser or m_file.
    m_opened = true;
    // Size is one more than the highest object number, so it is the first free one: with a Size of
    // 12, objects 0 to 11 are taken.
    m_nextObjectNumber = m_file.objectCount;
    m_previousXref = parser->GetStartXref();
    m_xrefIsStream = parser->UsesXrefStreams();
    return 1;
}

// Only records the state. The file, the parser and the pages stay until the document is destroyed.
void CDPKDoc::Close()
{
    m_closed = true;
    --m_openCount;
}

int CDPKDoc::GetVersion(int* major, int* minor)
{
    if (major != nullptr)
        *major = m_major;
    if (minor != nullptr)
        *minor = m_minor;
    return m_minor;
}

int CDPKDoc::GetPageCount() { return m_catalog->PageCount(); }

int CDPKDoc::SetOptions(const int* pairs, int count)
{
    if (pairs == nullptr || count == -1 || m_parser == nullptr)
        return 1;
    // Each pair is handed on with its second number first. A last number without a partner is
    // ignored: with a count of 5, only the pairs at 0 and 2 are used.
    for (int i = 0; i + 1 < count; i += 2)
        m_parser->SetFilterIdEntry(pairs[i + 1], pairs[i]);
    return 1;
}

int CDPKDoc::SetCacheLimit(int count)
{
    // A limit out of range is refused and the old one stays. An accepted one works at once: going
    // to 3 with 8 pages listed drops the last 5.
    if (count < kMinCacheLimit || count > kMaxCacheLimit)
        return 0;
    m_cacheLimit = count;
    TrimPageUseList();
    return 1;
}

IDPKPage* CDPKDoc::GetPage(int number)
{
    // Counts requests, also those for a page that does not exist. Relaxed order is enough because
    // no other data depends on the counter.
    m_pageFetches.fetch_add(1, std::memory_order_relaxed);
    // Page numbers start at 1 for callers and at 0 in the catalog.
    CDPKPage* page = m_catalog->PageAt(number - 1);
    return page != nullptr ? static_cast<IDPKPage*>(page) : nullptr;
}

void CDPKDoc::ReleasePage(IDPKPage* page, int flag)
{
    if (page == nullptr)
        return;
    // The list holds CDPKPage pointers, so the interface pointer is turned into one before it is
    // compared.
    auto* object = static_cast<CDPKPage*>(page->GetInterface(kDPKPageInterfaceObject));
    for (DPKPageUseEntry& entry : m_pageUse) {
        if (entry.page == object) {
            // The last call decides: a later release with another flag replaces the mark, and
            // MarkPageUsed sets it back to kKeep.
            entry.pending = flag != 0 ? DPKPageUseEntry::kRelease : DPKPageUseEntry::kClearCaches;
            return;
        }
    }
    // A page not on the list has no later moment to wait for, so the action runs now.
    if (flag != 0)
        object->Release();
    else
        object->ReleaseCaches();
}

IDPKOutline* CDPKDoc::GetOutlineRoot() { return m_catalog->GetOutlineRoot(); }

int CDPKDoc::GetUsedFonts(int number, DPKUsedFontEntry** entries, int* count)
{
    if (m_resourceCache == nullptr)
        return 0;
    // Callers go through the pages from 1 upwards; asking for page 1 starts the list afresh.
    if (number == 1)
        m_resourceCache->RestartFontList();
    if (!m_allFontsCollected) {
        CDPKPage* page = m_catalog != nullptr ? m_catalog->PageAt(number - 1) : nullptr;
        if (page == nullptr)
            return 0;
        page->CollectFonts();
        ReleasePage(page, 0);
        // Reaching the last page alone marks the collection as complete, so the pages before it
        // must have been asked for. After that, page 1 yields the full list and other numbers
        // succeed with an empty one.
        if (number == GetPageCount())
            m_allFontsCollected = true;
    } else if (number != 1) {
        if (entries != nullptr)
            *entries = nullptr;
        if (count != nullptr)
            *count = 0;
        return 1;
    }
    m_resourceCache->GetFontList(entries, count);
    return m_resourceCache->FontListSize();
}

void CDPKDoc::FreeUsedFonts(DPKUsedFontEntry* entries, int count)
{
    if (entries == nullptr || count <= 0)
        return;
    // count must be the one handed out with entries: a smaller one would leak names, a larger one
    // would read past the array.
    for (int i = 0; i < count; ++i) {
        delete[] entries[i].name;
        delete[] entries[i].encodingName;
    }
    delete[] entries;
}

void CDPKDoc::MarkPageUsed(CDPKPage* page)
{
    auto it =
        std::find_if(m_pageUse.begin(), m_pageUse.end(), [&](const DPKPageUseEntry& e) { return e.page == page; });
    if (it != m_pageUse.end()) {
        // Using the page again cancels a release or clearing that was waiting for it.
        it->pending = DPKPageUseEntry::kKeep;
        // splice relinks the node without copying it. The page is at the front before the trim
        // below, so a limit of 1 or more does not drop it.
        m_pageUse.splice(m_pageUse.begin(), m_pageUse, it);
    } else {
        m_pageUse.push_front({page, DPKPageUseEntry::kKeep});
    }
    TrimPageUseList();
}

void CDPKDoc::TrimPageUseList()
{
    while (m_pageUse.size() > static_cast<size_t>(std::max(0, m_cacheLimit))) {
        // The entry is copied and taken off before its action runs, so a call back into the list,
        // such as ForgetPage, finds it already gone. A kKeep entry just leaves: its page is still
        // held, and a later ReleasePage then acts directly.
        const DPKPageUseEntry entry = m_pageUse.back();
        m_pageUse.pop_back();
        if (entry.pending == DPKPageUseEntry::kClearCaches)
            entry.page->ReleaseCaches();
        else if (entry.pending == DPKPageUseEntry::kRelease)
            entry.page->Release();
    }
}

void CDPKDoc::ForgetPage(CDPKPage* page)
{
    // No pending action is run, as the page is already on its way out.
    m_pageUse.remove_if([&](const DPKPageUseEntry& e) { return e.page == page; });
}

int CDPKDoc::SetDefaultFont(const wchar_t* name, int charset)
{
    if (m_fontCache == nullptr || name == nullptr)
        return 0;
    const int changes = m_fontCache->DefaultFontChanges();
    const int set = m_fontCache->SetDefaultFontForCharset(name, charset);
    // The change counter decides, not the return value, so pages lose their drawings only when the
    // default font really changed.
    if (m_fontCache->DefaultFontChanges() != changes)
        ReloadSystemFonts();
    return set;
}

void CDPKDoc::ReloadSystemFonts()
{
    // A font chosen while the document is open stands in for its fonts
    // without a program of their own at once, as at the next opening: the
    // pages drop what they drew with the old faces, and those fonts are
    // loaded and looked up again. Embedded fonts are not touched.
    for (const DPKPageUseEntry& entry : m_pageUse)
        entry.page->ReleaseCaches();
    if (m_resourceCache != nullptr)
        m_resourceCache->ReleaseSystemFonts();
    // Comes last, after the pages' caches and the resource cache's system fonts, which may still
    // use these faces, have been dropped.
    m_fontCache->ForgetSystemFaces();
}

int CDPKDoc::GetDocInfo(const DPKDocInfo** info)
{
    // Read on the first request and then kept. The Metadata stream is consulted only when the
    // parser has no record at all; the two are not merged.
    if (m_docInfo == nullptr && m_opened) {
        m_docInfo.reset(m_parser->GetDocInfo());
        if (m_docInfo == nullptr)
            m_docInfo = ReadXmpInfo(m_catalog->Root());
    }
    if (info != nullptr)
        *info = m_docInfo.get();
    return m_docInfo != nullptr ? 1 : 0;
}

int CDPKDoc::FreeDocInfo()
{
    // Pointers handed out by GetDocInfo end here. The next GetDocInfo reads the information again.
    m_docInfo.reset();
    return 1;
}

int CDPKDoc::CopyParserString(uint8_t* first, int* firstLength, uint8_t* second, int* secondLength)
{
    if (!m_opened || !m_file.hasId)
        return 0;
    // Meant to be called twice: first with null buffers to learn the lengths, then with two
    // buffers at least that large. The copying call neither checks nor writes the lengths, and a
    // single null buffer makes it a length query.
    if (first != nullptr && second != nullptr) {
        std::memcpy(first, m_file.id[0].data(), m_file.id[0].size());
        std::memcpy(second, m_file.id[1].data(), m_file.id[1].size());
    } else {
        if (firstLength != nullptr)
            *firstLength = static_cast<int>(m_file.id[0].size());
        if (secondLength != nullptr)
            *secondLength = static_cast<int>(m_file.id[1].size());
    }
    return 1;
}

int CDPKDoc::OpenFile(bool withPassword, const uint8_t* password, int passwordLength, int parserFlag)
{
    const auto fail = [&](DPKOpenFailure why) {
        m_openFailure = why;
        ReleaseFile();
        return 0;
    };
    const int64_t size = m_fileOp->GetSize();
    // Refusing these sizes here is what makes the cast to 32 bits below lossless.
    if (size < 0 || size >= kMaxFileSize)
        return fail(DPKOpenFailure::kTooLarge);
    const auto fileSize = static_cast<int32_t>(size);
    m_stream = CDPKFileStream::Create(nullptr, m_fileOp, 0, -1, fileSize, CDPKValue::Null(), nullptr,
                                      CDPKFileStream::kSmallCapacity);
    if (m_stream == nullptr)
        return fail(DPKOpenFailure::kDamaged);
    // This is the one reference m_stream stands for; ReleaseFile gives it back.
    m_stream->AddRef();
    int32_t offset = 0;
    if (!CheckHeader(m_stream, &m_major, &m_minor, &offset))
        return fail(DPKOpenFailure::kNoHeader);
    m_headerOffset = offset;
    if (offset > 0) {
        // Bytes before "%PDF-": the file's offsets count from the header, so
        // the whole-file window starts there.
        m_stream->Release();
        m_stream = CDPKFileStream::Create(nullptr, m_fileOp, offset, -1, fileSize, CDPKValue::Null(), nullptr,
                                          CDPKFileStream::kSmallCapacity);
        if (m_stream == nullptr)
            return fail(DPKOpenFailure::kDamaged);
        m_stream->AddRef();
    }

    m_ownedParser = std::make_unique<CDPKParser>();
    CDPKParser& parser = *m_ownedParser;
    parser.Open(m_stream, parserFlag);
    m_encrypted = parser.IsStandardHandler();
    if (m_encrypted) {
        if (withPassword) {
            if (!parser.Authenticate(password, std::max(0, passwordLength)))
                return fail(DPKOpenFailure::kPassword);
        } else {
            // The engine's password provider is asked with the file's path.
            wchar_t path[kPathBufferLength] = {};
            m_fileOp->GetPath(path, kPathBufferLength);
            if (!parser.AuthenticateWithCallback(path))
                return fail(DPKOpenFailure::kPassword);
        }
    }
    // Tested after the password, so an encrypted file whose password is refused is reported as
    // kPassword and not as kDamaged.
    if (!parser.IsOk())
        return fail(DPKOpenFailure::kDamaged);
    // The cast holds because m_stream was made by CDPKFileStream::Create above.
    static_cast<CDPKFileStream*>(m_stream)->SetParser(&parser);

    DPKParsedFile file;
    parser.LoadObject(file.root, parser.GetRootNumber(), parser.GetRootGeneration());
    file.objectCount = parser.GetSize();
    // The hints are filled only when the parser has both a page count and the page object numbers;
    // otherwise the catalog gets them in their default state.
    if (parser.IsLinearized() && parser.GetPageCount() > 0 && parser.GetPageObjectNumbers() != nullptr) {
        file.hints.pageCount = parser.GetPageCount();
        file.hints.pageObjects.assign(parser.GetPageObjectNumbers(),
                                      parser.GetPageObjectNumbers() + parser.GetPageCount());
    }
    file.encrypted = m_encrypted;
    file.hasUserEntry = parser.IsUPresent();
    file.hasOwnerEntry = parser.IsOPresent();
    if (parser.HasID()) {
        file.hasId = true;
        for (int i = 0; i < 2; ++i)
            file.id[i].assign(parser.GetIDString(i).begin(), parser.GetIDString(i).end());
    }
    // OpenParsed has already recorded its own reason, so fail is not used here: it would overwrite
    // it.
    if (!OpenParsed(&parser, std::move(file))) {
        ReleaseFile();
        return 0;
    }
    return 1;
}

bool CDPKDoc::GetGlyphImage(const DPKGlyphRequest& request, const DPKGlyphRecord& record, int antialias,
                            uint8_t** header, uint8_t** pixels, double* x, double* y)
{
    if (m_fontCache == nullptr || header == nullptr || pixels == nullptr)
        return false;
    GlyphRequest glyph;
    glyph.code = record.code;
    // Only the first entry of the record's unicode values is used for the image.
    glyph.unicode = static_cast<int>(record.unicode[0]);
    glyph.codeOnly = record.codeOnly;
    glyph.fallbackGlyph = record.fallbackGlyph;
    glyph.originX = request.translation[0];
    glyph.originY = request.translation[1];
    // The font service takes glyph names as narrow text.
    std::unique_ptr<char[]> name(record.text != nullptr ? WideToNarrowPath(record.text, kCodePageLocale) : nullptr);
    // glyph only borrows the text, so name has to live until the call below has returned.
    glyph.glyphName = name.get();
    m_fontCache->GetGlyphImageLocked(FontRequestOf(request), glyph, antialias, header, pixels, x, y, 1);
    return *pixels != nullptr;
}

int CDPKDoc::FreeGlyphImage(uint8_t* header, uint8_t* pixels)
{
    // The parameters are copies, so the caller's own pointers keep their old values and must not
    // be used again.
    CFontCache::FreeGlyphBuffers(&header, &pixels);
    return 1;
}

int CDPKDoc::GetTextGlyphs(const DPKGlyphRequest& request, DPKGlyphRecord* record, int value)
{
    (void)value;
    if (m_fontCache == nullptr || record == nullptr || record->text == nullptr)
        return 1;
    // One entry for each wchar_t up to the terminator. The run borrows this buffer, so it must
    // outlast RenderGlyphs.
    std::vector<int> text;
    for (const wchar_t* c = record->text; *c != 0; ++c)
        text.push_back(static_cast<int>(*c));
    GlyphRun run;
    run.unicodes = text.data();
    run.count = static_cast<int>(text.size());
    run.originX = request.translation[0];
    run.originY = request.translation[1];
    run.glyphs = record->glyphs;
    m_fontCache->RenderGlyphs(FontRequestOf(request), &run);
    // The list may have been created or replaced by the call, so it goes back into the record,
    // where FreeGlyphList finds it.
    record->glyphs = run.glyphs;
    return 1;
}

int CDPKDoc::FreeGlyphList(DPKGlyphRecord* record)
{
    if (record != nullptr) {
        GlyphRun run;
        run.glyphs = record->glyphs;
        FreeGlyphRun(&run);
        // Leaves the record without a list, so the freed one cannot be reached through it.
        record->glyphs = nullptr;
    }
    return 1;
}

bool CDPKDoc::ReadFormFields(CDPKPtrArray& fields, const CDPKValue& acroForm)
{
    CDPKDict* form = acroForm.GetDict();
    if (form == nullptr)
        return !acroForm.IsNull() && !acroForm.IsNone();
    CDPKValue list;
    form->Get(list, DPKNames::Fields);
    const CDPKArray* array = list.GetArray();
    for (int i = 0; array != nullptr && i < array->GetCount(); ++i) {
        CDPKValue field;
        array->GetAt(field, i);
        if (!field.IsDict())
            continue;
        // A dictionary without a known type still adds kDPKFieldOther, while other elements add
        // nothing. Positions can therefore differ from the Fields array: three elements with a
        // number in the middle give two codes.
        auto code = std::make_unique<int32_t>(kDPKFieldOther);
        ClassifyFormField(*code, field.GetDict());
        // The array takes the allocated code over from here.
        fields.Add(code.release());
    }
    return true;
}

bool CDPKDoc::ClassifyFormField(int32_t& code, CDPKDict* field)
{
    if (field == nullptr)
        return false;
    CDPKValue type;
    field->Get(type, DPKNames::FT);
    if (!type.IsName())
        return true;
    const char* name = type.GetName();
    // These are pointer compares, not text compares: they work only while GetName returns the
    // shared built-in name for these types. An unknown type leaves code as the caller set it.
    if (name == DPKNames::Btn)
        code = kDPKFieldButton;
    else if (name == DPKNames::Tx)
        code = kDPKFieldText;
    else if (name == DPKNames::Ch)
        code = kDPKFieldChoice;
    else if (name == DPKNames::Sig)
        code = kDPKFieldSignature;
    return true;
}
