#include "Engine/EPUB/Package.h"

#include <algorithm>
#include <cwchar>
#include <new>
#include <string_view>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Zip/ZipArchive.h"
#include "Engine/EPUB/Chapter/XHTMLReader.h"
#include "Engine/EPUB/ContainerReader.h"
#include "Engine/EPUB/EPKResult.h"
#include "Engine/EPUB/EncryptionReader.h"
#include "Engine/EPUB/FontObfuscation.h"
#include "Engine/EPUB/Keywords.h"
#include "Engine/EPUB/NcxReader.h"
#include "Engine/EPUB/OpfReader.h"
#include "Engine/EPUB/PackagePart.h"
#include "Engine/EPUB/Style/ContentRecords.h"
#include "Engine/EPUB/Vocabulary.h"
#include "Engine/EPUB/XmlPart.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

constexpr int kPackageFile = EngineResult::LocationFile::kEpubPackage;
constexpr int kArchiveOpenFailed = Location(kPackageFile, 167);
constexpr int kContainerFailed = Location(kPackageFile, 179);
constexpr int kOpfFailed = Location(kPackageFile, 186);
constexpr int kNcxFailed = Location(kPackageFile, 221);
constexpr int kEncryptionFailed = Location(kPackageFile, 243);
constexpr int kChapterOutOfRange = Location(kPackageFile, 306);
constexpr int kNoChapterReader = Location(kPackageFile, 307);
constexpr int kChapterParseFailed = Location(kPackageFile, 315);
constexpr int kChapterFailedBefore = Location(kPackageFile, 322);
constexpr int kEntryParseFailed = Location(kPackageFile, 438);
// How deep frames may lead from a chapter to the documents they show.
constexpr int kMaxFrameDepth = 8;
constexpr int kExtractBadPath = Location(kPackageFile, 353);
constexpr int kExtractFailed = Location(kPackageFile, 355);
constexpr int kSizeOutOfRange = Location(kPackageFile, 421);
constexpr int kSizeNoEntry = Location(kPackageFile, 426);

constexpr int kMetadataValues = 21;
// The built-in sheet's rules belong to no chapter's sheet list.
constexpr int kDefaultSheetId = 0;
constexpr size_t kExtensionCharacters = 31;

const CWideString& EmptyText()
{
    static const CWideString empty;
    return empty;
}

// The archive entry that holds a spine document. Some books list places
// inside a document as spine entries of their own ("part.xhtml#sec2"); such
// an entry reads the whole file. A name that really holds a "#" is taken as
// it stands.
std::wstring_view DocumentFileView(CZipArchive* archive, const CWideString& href)
{
    const std::wstring_view view(href.GetString(), static_cast<size_t>(href.GetLength()));
    const size_t hash = view.find(L'#');
    ZipEntryInfo info{};
    if (hash == 0 || hash == std::wstring_view::npos || archive == nullptr ||
        archive->FindEntry(href.GetString(), &info) == EngineResult::kOk)
        return view;
    return view.substr(0, hash);
}

CWideString DocumentFile(CZipArchive* archive, const CWideString& href)
{
    const std::wstring_view file = DocumentFileView(archive, href);
    if (file.size() == static_cast<size_t>(href.GetLength()))
        return href;
    return href.Left(static_cast<uint32_t>(file.size()));
}

} // namespace

CEPKPackage::CEPKPackage(const wchar_t* bookPath, const wchar_t* workingDirectory) : m_bookPath(bookPath)
{
    m_ruleStore.SetOwner(this);
    try {
        m_archive = std::make_unique<CZipArchive>(ZipArchiveParam{workingDirectory, 0});
        m_cssParser = std::make_unique<CEPKCssParser>();
    } catch (const std::bad_alloc&) {
        // The open answers 7201; without a parser no chapter is parsed.
    }
}

EPKSpineEntry::EPKSpineEntry() = default;
EPKSpineEntry::~EPKSpineEntry() = default;

CEPKPackage::~CEPKPackage() = default;

int CEPKPackage::OpenPackage(int* flags)
{
    if (EPKVocabularyState() < 1)
        return EPKResult::kNoVocabulary;
    if (m_openStatus != -1)
        return m_openStatus == EngineResult::kOk ? EngineResult::kOk : EPKResult::kEarlierOpenFailed;
    if (!m_archive)
        return m_openStatus = EPKResult::kNoArchive;
    int result = EngineResult::kOk;
    try {
        m_metadataRecord.reset();
        m_failedPart.Clear();
        result = Propagate(m_archive->Open(m_bookPath.GetString()), kArchiveOpenFailed);
        if (result == EngineResult::kOk) {
            // A damaged encryption file does not keep the book closed.
            ReadEncryption(flags);
            std::vector<CWideString> rootfiles;
            CEPKContainerReader container;
            result = Propagate(container.Read(m_archive.get(), &rootfiles), kContainerFailed);
            if (result != EngineResult::kOk)
                m_failedPart = EPKKeywords::kContainerFile;
            else if (rootfiles.empty() || rootfiles.front().IsEmpty())
                result = EPKResult::kNoRootfile;
            if (result == EngineResult::kOk) {
                CEPKOpfReader opf;
                result = Propagate(opf.ReadOpf(m_archive.get(), rootfiles.front().GetString(), this), kOpfFailed);
                if (result != EngineResult::kOk)
                    m_failedPart = rootfiles.front();
            }
        }
        if (result == EngineResult::kOk) {
            BuildMetadataRecord();
            // Without a readable NCX the outline keeps what was read, or
            // falls back to the guide.
            if (m_ncxItem != nullptr) {
                CEPKNcxReader ncx;
                Propagate(ncx.ReadNcx(m_archive.get(), m_ncxItem, this), kNcxFailed);
            }
            m_defaultSheetPending = true;
        }
    } catch (const std::bad_alloc&) {
        result = EngineResult::kOutOfMemory;
    }
    m_openStatus = result;
    return result;
}

CEPKXHTMLReader* CEPKPackage::Reader()
{
    // Most opens never read a chapter (a bookshelf, an outline): the reader
    // and its tables are made when the first one is.
    // Its members allocate as it is made: a nothrow new alone would let
    // their failure through.
    if (!m_reader) {
        try {
            m_reader = std::make_unique<CEPKXHTMLReader>();
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    return m_reader.get();
}

void CEPKPackage::ParseDefaultStyleSheet()
{
    // Filing calls back into the package for font families and ids.
    m_defaultSheetPending = false;
    if (!m_cssParser)
        return;
    try {
        FileDefaultSheetRules();
    } catch (const std::bad_alloc&) {
        // The book reads on with the rules filed so far.
    }
}

void CEPKPackage::FileDefaultSheetRules()
{
    const CWideString name(EPKKeywords::kDefaultSheetName);
    // The default sheet is the same for every book and refers to nothing
    // in one: it is parsed once per process and its rules are filed into
    // every book's store from there. The recording is only read afterwards,
    // so books on several threads share it without a lock.
    static const EPKRecordedSheet* const recorded = [&name]() -> const EPKRecordedSheet* {
        CWideString text;
        text.SetUTF8(EPKDefaultStyleSheet);
        auto sheet = std::unique_ptr<EPKRecordedSheet>(new (std::nothrow) EPKRecordedSheet());
        CEPKCssParser parser;
        if (sheet == nullptr || text.IsEmpty() || parser.RecordText(text, &name, *sheet) != EngineResult::kOk)
            return nullptr;
        return sheet.release();
    }();
    if (recorded != nullptr) {
        m_cssParser->FileRecordedSheet(*recorded, kDefaultSheetId, this);
        return;
    }
    // Without a recording (memory ran out at the first open) each book
    // parses the sheet itself.
    CWideString text;
    text.SetUTF8(EPKDefaultStyleSheet);
    if (!text.IsEmpty())
        m_cssParser->ParseText(text, &name, kDefaultSheetId, this);
}

EPKStyleSheet* CEPKPackage::FindOrAddStyleSheet(const CWideString& path, bool* made)
{
    if (made != nullptr)
        *made = false;
    try {
        auto& slot = m_styleSheets[path];
        if (!slot) {
            slot = std::make_unique<EPKStyleSheet>();
            slot->Id = NextSequenceId();
            slot->Path = path;
            if (made != nullptr)
                *made = true;
        }
        return slot.get();
    } catch (const std::bad_alloc&) {
        m_styleSheets.erase(path);
        return nullptr;
    }
}

EPKManifestItem* CEPKPackage::FindOrAddResource(const CWideString& path, int mediaKind)
{
    if (path.IsEmpty())
        return nullptr;
    const auto found = m_manifestByHref.find(EPKKeyLess::View(path));
    if (found != m_manifestByHref.end()) {
        if (found->second->mediaKind == EPKMediaKind::kOther)
            found->second->mediaKind = mediaKind;
        return found->second.get();
    }
    if (!m_archive || !m_archive->HasEntry(path.GetString()))
        return nullptr;
    auto item = std::make_unique<EPKManifestItem>();
    item->href = path;
    item->mediaKind = mediaKind;
    EPKManifestItem* made = item.get();
    m_manifestByHref.emplace(EPKKeyLess::View(made->href), std::move(item));
    return made;
}

int CEPKPackage::ReadEncryption(int* flags)
{
    m_encryption.clear();
    CEPKEncryptionReader reader;
    const int result = Propagate(reader.Read(m_archive.get(), &m_encryption), kEncryptionFailed);
    if (result != EngineResult::kOk)
        return result;
    int found = 0;
    for (const auto& entry : m_encryption) {
        if (entry->kind == EPKEncryptionKind::kEncryptedData && !entry->algorithm.IsEmpty())
            found |= EPKPackageFlags::kEncryptedResources;
    }
    if (flags != nullptr)
        *flags = found;
    return EngineResult::kOk;
}

namespace {

// A cipher reference's URI as a path of the package: dot segments resolved
// from the package's top (which a leading "/" also names), and "%XX"
// escapes of ASCII characters decoded (a name with a space is written "%20"
// in a URI, plainly in the archive).
CWideString CipherPath(const CWideString& uri)
{
    CWideString resolved;
    ResolveHref(resolved, uri.GetString(), L"");
    std::wstring decoded;
    const wchar_t* text = resolved.GetString();
    size_t length = static_cast<size_t>(resolved.GetLength());
    while (length > 0 && *text == L'/') {
        ++text;
        --length;
    }
    auto hex = [](wchar_t c) {
        return c >= L'0' && c <= L'9'   ? c - L'0'
               : c >= L'a' && c <= L'f' ? c - L'a' + 10
               : c >= L'A' && c <= L'F' ? c - L'A' + 10
                                        : -1;
    };
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == L'%' && i + 2 < length && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0 &&
            hex(text[i + 1]) < 8) {
            decoded += static_cast<wchar_t>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return CWideString(decoded.c_str());
}

} // namespace

const EPKEncryptionEntry* CEPKPackage::EncryptionEntryOf(const wchar_t* path) const
{
    for (const auto& entry : m_encryption) {
        if (entry->kind != EPKEncryptionKind::kEncryptedData || entry->cipherReference.IsEmpty())
            continue;
        if (CipherPath(entry->cipherReference) == path)
            return entry.get();
    }
    return nullptr;
}

void CEPKPackage::Deobfuscate(EPKFontProgram& font, const EPKEncryptionEntry& entry) const
{
    font.method = FontMethodOf(entry.algorithm);
    if (font.method == EPKFontMethod::kNone) {
        font.outcome = EPKFontOutcome::kOtherMethod;
        return;
    }
    EPKCoverImage& program = *font.program;
    const size_t length = static_cast<size_t>(program.length);
    const size_t count = ObfuscatedLength(font.method);
    const size_t covered = std::min(length, count);
    font.outcome = EPKFontOutcome::kNoKey;
    // The unique identifier comes first; a book whose maker keyed its fonts
    // with another of its identifiers is still read when that one's result
    // is a font. The stored bytes stay when none is.
    for (const CWideString& identifier : m_identifiers) {
        uint8_t key[20] = {};
        const size_t keyLength = MakeFontKey(font.method, identifier, key);
        if (keyLength == 0)
            continue;
        font.outcome = EPKFontOutcome::kNotFont;
        XorFontPrefix(program.bytes.get(), covered, key, keyLength, count);
        if (LooksLikeFont(program.bytes.get(), length)) {
            font.outcome = EPKFontOutcome::kDeobfuscated;
            return;
        }
        XorFontPrefix(program.bytes.get(), covered, key, keyLength, count);
    }
}

const EPKFontProgram* CEPKPackage::FontProgram(const wchar_t* path)
{
    if (path == nullptr || *path == 0)
        return nullptr;
    try {
        auto found = m_fontPrograms.find(std::wstring_view(path));
        if (found != m_fontPrograms.end())
            return &found->second;
        EPKFontProgram font;
        const EPKEncryptionEntry* entry = EncryptionEntryOf(path);
        if (entry != nullptr) {
            font.method = FontMethodOf(entry->algorithm);
            font.program = ReadCoverImage(path);
            if (!font.program)
                font.outcome = EPKFontOutcome::kUnreadable;
            else
                Deobfuscate(font, *entry);
            // Only a de-obfuscated program is kept; the stored bytes are
            // read again by whoever wants them, as for any other file.
            if (font.outcome != EPKFontOutcome::kDeobfuscated)
                font.program.reset();
        }
        return &m_fontPrograms.emplace(CWideString(path), std::move(font)).first->second;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

int CEPKPackage::EncryptedFiles(std::vector<EPKEncryptedFile>& files)
{
    try {
        files.clear();
        for (const auto& entry : m_encryption) {
            if (entry->kind != EPKEncryptionKind::kEncryptedData || entry->cipherReference.IsEmpty())
                continue;
            EPKEncryptedFile file;
            file.path = CipherPath(entry->cipherReference);
            file.method = FontMethodOf(entry->algorithm);
            // A reference that names no path (".", "/") names no file.
            const EPKFontProgram* font = file.path.IsEmpty() ? nullptr : FontProgram(file.path.GetString());
            if (font == nullptr && !file.path.IsEmpty())
                return EngineResult::kOutOfMemory;
            file.outcome = font != nullptr ? font->outcome : EPKFontOutcome::kUnreadable;
            files.push_back(std::move(file));
        }
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    return EngineResult::kOk;
}

EPKSpineEntry* CEPKPackage::Entry(int chapter) const
{
    if (chapter < 1 || chapter > SpineCount())
        return nullptr;
    return m_spine[static_cast<size_t>(chapter - 1)];
}

const EPKSpineEntry* CEPKPackage::SpineEntry(int chapter) const { return Entry(chapter); }

int CEPKPackage::EnsureChapterParsed(int chapter)
{
    EPKSpineEntry* entry = Entry(chapter);
    if (entry == nullptr)
        return kChapterOutOfRange;
    if (Reader() == nullptr || !m_cssParser)
        return kNoChapterReader;
    const int status = entry->status;
    if (status == EPKChapterStatus::kParsed)
        return EngineResult::kOk;
    if (status != EPKChapterStatus::kNeverParsed && status != EPKChapterStatus::kReleased)
        return status == 1 ? kChapterFailedBefore : status;
    const int result = Propagate(ParseChapterEntry(entry), kChapterParseFailed);
    if (result != EngineResult::kOk)
        return result;
    try {
        KeepSpineRange(chapter);
        // Frames name further documents. Each is parsed once, breadth first
        // and to a bounded depth, so a frameset that shows itself, or a ring
        // of framesets, ends.
        std::vector<std::pair<EPKSpineEntry*, int>> work;
        for (EPKSpineEntry* pending : m_pendingEntries)
            work.emplace_back(pending, 1);
        m_pendingEntries.clear();
        for (size_t next = 0; next < work.size(); ++next) {
            auto [document, depth] = work[next];
            if (document->status != EPKChapterStatus::kNeverParsed && document->status != EPKChapterStatus::kReleased)
                continue;
            ParseChapterEntry(document);
            if (depth < kMaxFrameDepth) {
                for (EPKSpineEntry* pending : m_pendingEntries)
                    work.emplace_back(pending, depth + 1);
            }
            m_pendingEntries.clear();
        }
    } catch (const std::bad_alloc&) {
        // A chapter not cut to its passage would show another's text: it is
        // given back whole, to be read again when there is room.
        m_pendingEntries.clear();
        ReleaseParsedChapter(chapter);
        return EngineResult::kOutOfMemory;
    }
    return EngineResult::kOk;
}

int CEPKPackage::ParseChapterEntry(EPKSpineEntry* entry)
{
    if (entry == nullptr || entry->item == nullptr)
        return EPKResult::kSpineEntryWithoutItem;
    if (Reader() == nullptr)
        return kNoChapterReader;
    // Nearly every spine entry names its file as it stands: that one is read
    // under the item's own path, with no copy of it.
    const CWideString& href = entry->item->href;
    const size_t fileLength = DocumentFileView(m_archive.get(), href).size();
    const int result = Propagate(
        fileLength == static_cast<size_t>(href.GetLength())
            ? m_reader->ParseChapter(m_archive.get(), href, this, entry)
            : m_reader->ParseChapter(m_archive.get(), href.Left(static_cast<uint32_t>(fileLength)), this, entry),
        kEntryParseFailed);
    entry->status = result;
    return result;
}

EPKSpineEntry* CEPKPackage::FindOrAddDocumentEntry(EPKManifestItem* item)
{
    if (item == nullptr)
        return nullptr;
    auto& slot = m_spineByHref[EPKKeyLess::View(item->href)];
    if (!slot) {
        slot = std::make_unique<EPKSpineEntry>();
        slot->item = item;
    }
    if (slot->status == EPKChapterStatus::kNeverParsed || slot->status == EPKChapterStatus::kReleased)
        m_pendingEntries.push_back(slot.get());
    return slot.get();
}

void CEPKPackage::ResolveTarget(EPKLinkTarget& target) const { ::ResolveTarget(*this, target); }

namespace {

// Items that open an element another item closes: the start kinds, each
// followed by its end kind.
bool IsOpening(int type)
{
    switch (type) {
    case EPKItemType::kBlockStart:
    case EPKItemType::kListStart:
    case EPKItemType::kListItemStart:
    case EPKItemType::kTableStart:
    case EPKItemType::kTablePartStart:
    case EPKItemType::kRubyStart:
    case EPKItemType::kRubyPartStart:
    case EPKItemType::kFloatStart:
        return true;
    default:
        return false;
    }
}

bool IsClosing(int type) { return type != EPKItemType::kBody && IsOpening(type - 1); }

// The anchor of an href ("" without one).
std::wstring_view AnchorOf(const CWideString& href)
{
    const std::wstring_view view(href.GetString(), static_cast<size_t>(href.GetLength()));
    const size_t hash = view.find(L'#');
    return hash == std::wstring_view::npos ? std::wstring_view() : view.substr(hash + 1);
}

} // namespace

bool CEPKPackage::GroupSpineFiles()
{
    constexpr size_t kNone = SIZE_MAX;
    if (m_firstSameFile.size() == m_spine.size() && !m_spine.empty())
        return true;
    try {
        std::vector<size_t> first(m_spine.size(), kNone);
        std::vector<size_t> next(m_spine.size(), kNone);
        // The last index of each file met so far.
        std::unordered_map<std::wstring_view, size_t> last;
        for (size_t i = 0; i < m_spine.size(); ++i) {
            const EPKSpineEntry* entry = m_spine[i];
            if (entry == nullptr || entry->item == nullptr)
                continue;
            const auto [it, made] = last.try_emplace(DocumentFileView(m_archive.get(), entry->item->href), i);
            first[i] = made ? i : first[it->second];
            if (!made) {
                next[it->second] = i;
                it->second = i;
            }
        }
        m_firstSameFile = std::move(first);
        m_nextSameFile = std::move(next);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void CEPKPackage::KeepSpineRange(int chapter)
{
    EPKSpineEntry* entry = Entry(chapter);
    if (entry == nullptr || entry->item == nullptr || !entry->content)
        return;
    // A chapter looks only at the spine entries into its own file, which the
    // spine's groups give; without them, at the whole spine, comparing the
    // files as views of the hrefs.
    const bool grouped = GroupSpineFiles();
    const std::wstring_view file = grouped ? std::wstring_view() : DocumentFileView(m_archive.get(), entry->item->href);
    std::vector<const EPKSpineEntry*> later; // spine entries into the file after this one
    bool shared = false;
    const size_t self = static_cast<size_t>(chapter - 1);
    for (size_t i = grouped ? m_firstSameFile[self] : 0; i < m_spine.size();
         i = grouped ? m_nextSameFile[i] : i + 1) {
        const EPKSpineEntry* other = m_spine[i];
        if (other == entry || other == nullptr || other->item == nullptr ||
            (!grouped && DocumentFileView(m_archive.get(), other->item->href) != file))
            continue;
        shared = true;
        if (static_cast<int>(i) >= chapter)
            later.push_back(other);
    }
    if (!shared)
        return;
    EPKChapterContent& content = *entry->content;
    auto indexOf = [&content](std::wstring_view anchor, int& index) {
        if (anchor.empty())
            return false;
        auto found = content.idMap.find(CWideString(std::wstring(anchor).c_str()));
        if (found == content.idMap.end())
            return false;
        index = found->second;
        return true;
    };
    const int count = static_cast<int>(content.items.size());
    int start = 0;
    indexOf(AnchorOf(entry->item->href), start);
    int end = count;
    for (const EPKSpineEntry* next : later) {
        int at = 0;
        if (indexOf(AnchorOf(next->item->href), at)) {
            if (at > start)
                end = at;
            break;
        }
    }
    start = std::clamp(start, 0, count);
    end = std::clamp(end, start, count);
    if (start == 0 && end == count)
        return;
    // Outside the range only the elements around it stay: before it the
    // openings of the elements it lies in, after it their closings. Whole
    // elements outside go, so that no empty box of another passage is laid
    // out in this chapter.
    std::vector<bool> keep(static_cast<size_t>(count), false);
    std::vector<int> open;
    for (int i = 0; i < start; ++i) {
        const EPKContentItem* item = content.items[static_cast<size_t>(i)].get();
        if (item == nullptr)
            continue;
        if (item->type == EPKItemType::kBody)
            keep[static_cast<size_t>(i)] = true;
        else if (IsOpening(item->type))
            open.push_back(i);
        else if (IsClosing(item->type) && !open.empty())
            open.pop_back();
    }
    for (int i : open)
        keep[static_cast<size_t>(i)] = true;
    for (int i = start; i < end; ++i)
        keep[static_cast<size_t>(i)] = true;
    int nested = 0;
    for (int i = end; i < count; ++i) {
        const EPKContentItem* item = content.items[static_cast<size_t>(i)].get();
        if (item == nullptr)
            continue;
        if (IsOpening(item->type)) {
            ++nested;
        } else if (IsClosing(item->type)) {
            if (nested > 0)
                --nested;
            else
                keep[static_cast<size_t>(i)] = true;
        } else if (item->type == EPKItemType::kBody) {
            keep[static_cast<size_t>(i)] = true;
        }
    }
    std::vector<int> newIndex(static_cast<size_t>(count) + 1, 0);
    std::vector<std::unique_ptr<EPKContentItem>> kept;
    kept.reserve(content.items.size());
    for (int i = 0; i < count; ++i) {
        newIndex[static_cast<size_t>(i)] = static_cast<int>(kept.size());
        if (keep[static_cast<size_t>(i)])
            kept.push_back(std::move(content.items[static_cast<size_t>(i)]));
    }
    newIndex[static_cast<size_t>(count)] = static_cast<int>(kept.size());
    content.items = std::move(kept);
    // Anchors outside the range lead nowhere in this chapter.
    for (auto it = content.idMap.begin(); it != content.idMap.end();) {
        if (it->second < start || it->second > end) {
            it = content.idMap.erase(it);
        } else {
            it->second = newIndex[static_cast<size_t>(it->second)];
            ++it;
        }
    }
}

void CEPKPackage::ReleaseParsedChapter(int chapter)
{
    EPKSpineEntry* entry = Entry(chapter);
    if (entry == nullptr)
        return;
    if (m_reader)
        m_reader->Recycle(std::move(entry->content));
    entry->content.reset();
    if (entry->status != EPKChapterStatus::kNeverParsed)
        entry->status = EPKChapterStatus::kReleased;
}

const EPKChapterContent* CEPKPackage::ChapterContent(int chapter) const
{
    const EPKSpineEntry* entry = Entry(chapter);
    return entry != nullptr ? entry->content.get() : nullptr;
}

int CEPKPackage::GetChapterSize(int chapter, int64_t* size)
{
    if (size != nullptr)
        *size = 0;
    const EPKSpineEntry* entry = Entry(chapter);
    if (entry == nullptr)
        return kSizeOutOfRange;
    if (entry->item == nullptr)
        return EPKResult::kSpineEntryWithoutItem;
    if (!m_archive)
        return EPKResult::kNoArchive;
    const CWideString file = DocumentFile(m_archive.get(), entry->item->href);
    ZipEntryInfo info{};
    const int found = m_archive->FindEntry(file.GetString(), &info);
    if (found != EngineResult::kOk)
        return Propagate(found, kSizeNoEntry);
    if (size != nullptr)
        *size = PassageSize(chapter, file, info.uncompressedSize);
    return EngineResult::kOk;
}

namespace {

// The byte offset of the element with the id in an XHTML file's bytes, or
// -1 when the file has none.
int64_t IdOffset(std::string_view bytes, std::wstring_view anchor)
{
    if (anchor.empty())
        return -1;
    std::string id;
    for (wchar_t c : anchor) {
        if (static_cast<uint32_t>(c) > 0x7F)
            return -1; // ids of other letters are not looked for in the bytes
        id.push_back(static_cast<char>(c));
    }
    for (const char quote : {'"', '\''}) {
        const std::string attribute = std::string("id=") + quote + id + quote;
        for (size_t at = bytes.find(attribute); at != std::string_view::npos; at = bytes.find(attribute, at + 1)) {
            // Only the attribute id itself, not xml:id or data-id.
            if (at == 0 || bytes[at - 1] == ' ' || bytes[at - 1] == '\t' || bytes[at - 1] == '\n' ||
                bytes[at - 1] == '\r')
                return static_cast<int64_t>(at);
        }
    }
    return -1;
}

} // namespace

int64_t CEPKPackage::PassageSize(int chapter, const CWideString& file, int64_t whole)
{
    const size_t self = static_cast<size_t>(chapter - 1);
    if (!GroupSpineFiles() || self >= m_spine.size())
        return whole;
    constexpr size_t kNone = SIZE_MAX;
    const size_t head = m_firstSameFile[self];
    if (head == kNone || (head == self && m_nextSameFile[self] == kNone))
        return whole;
    // A file several spine entries share: each entry counts its passage,
    // from its anchor to the anchor of the next entry into the file, as its
    // chapter lays out only that passage. The file is read once per group.
    if (m_passageSizes.size() != m_spine.size())
        m_passageSizes.assign(m_spine.size(), -1);
    if (m_passageSizes[self] >= 0)
        return m_passageSizes[self];
    std::unique_ptr<unsigned char[]> owned;
    int64_t length = 0;
    if (!ReadWholeEntry(m_archive.get(), file.GetString(), owned, length) || owned == nullptr)
        return whole;
    const std::string_view bytes(reinterpret_cast<const char*>(owned.get()), static_cast<size_t>(length));
    for (size_t i = head; i != kNone && i < m_spine.size(); i = m_nextSameFile[i]) {
        const EPKSpineEntry* entry = m_spine[i];
        if (entry == nullptr || entry->item == nullptr)
            continue;
        const int64_t start = std::max<int64_t>(IdOffset(bytes, AnchorOf(entry->item->href)), 0);
        int64_t end = length;
        for (size_t j = m_nextSameFile[i]; j != kNone && j < m_spine.size(); j = m_nextSameFile[j]) {
            const EPKSpineEntry* next = m_spine[j];
            const int64_t at = next != nullptr && next->item != nullptr ? IdOffset(bytes, AnchorOf(next->item->href)) : -1;
            if (at >= 0) {
                if (at > start)
                    end = at;
                break;
            }
        }
        m_passageSizes[i] = end - start;
    }
    m_archive->DiscardExtracted(file.GetString());
    return m_passageSizes[self] >= 0 ? m_passageSizes[self] : whole;
}

int CEPKPackage::ExtractEntry(const wchar_t* path, const wchar_t** filePath)
{
    if (!m_archive || path == nullptr || *path == 0 || filePath == nullptr)
        return kExtractBadPath;
    *filePath = nullptr;
    return Propagate(m_archive->ExtractEntry(path, filePath, 0), kExtractFailed);
}

std::unique_ptr<EPKCoverImage> CEPKPackage::ReadCoverImage(const wchar_t* path)
{
    if (!m_archive || path == nullptr || *path == 0)
        return nullptr;
    try {
        std::unique_ptr<unsigned char[]> owned;
        int64_t length = 0;
        if (!ReadWholeEntry(m_archive.get(), path, owned, length))
            return nullptr;
        auto image = std::make_unique<EPKCoverImage>();
        const wchar_t* dot = std::wcsrchr(path, L'.');
        if (dot != nullptr)
            std::wcsncpy(image->extension, dot + 1, kExtensionCharacters);
        image->length = length;
        image->bytes = std::move(owned);
        m_archive->DiscardExtracted(path);
        return image;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

CWideString& CEPKPackage::MutableMetadataValue(int index)
{
    if (m_metadataValues.size() < static_cast<size_t>(kMetadataValues))
        m_metadataValues.resize(kMetadataValues);
    return m_metadataValues[static_cast<size_t>(index)];
}

const CWideString& CEPKPackage::MetadataValue(int index) const
{
    if (index < 1 || static_cast<size_t>(index) >= m_metadataValues.size())
        return EmptyText();
    return m_metadataValues[static_cast<size_t>(index)];
}

void CEPKPackage::BuildMetadataRecord()
{
    m_metadataRecord = std::make_unique<EPKMetadataRecord>();
    if (m_metadataValues.size() < static_cast<size_t>(kMetadataValues))
        return;
    for (int slot = 0; slot < EPKMetadataRecord::kSlots; ++slot)
        m_metadataRecord->values[slot] = m_metadataValues[static_cast<size_t>(slot + 1)].GetStringOrNull();
}

const EPKManifestItem* CEPKPackage::FindItemByHref(std::wstring_view href) const
{
    const auto it = m_manifestByHref.find(href);
    return it == m_manifestByHref.end() ? nullptr : it->second.get();
}

const EPKManifestItem* CEPKPackage::FindItemById(std::wstring_view id) const
{
    const auto it = m_manifestById.find(id);
    return it == m_manifestById.end() ? nullptr : it->second;
}

const EPKManifestItem* CEPKPackage::CoverImageItem() const
{
    for (const EPKManifestItem* item :
         {m_covers.metadataCover, m_covers.manifestCoverImage, m_covers.guideCoverImage}) {
        if (item != nullptr && item->mediaKind == EPKMediaKind::kImage)
            return item;
    }
    return nullptr;
}

const EPKManifestItem* CEPKPackage::CoverPageItem() const
{
    return m_covers.guideCoverPage != nullptr ? m_covers.guideCoverPage : m_covers.manifestCoverPage;
}
