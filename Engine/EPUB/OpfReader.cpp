/*
 * Fills the package from the parse events of the OPF. ReadOpf sets the package and path,
 * ReadPackagePart drives the handlers, and a stack of states decides which element names count
 * where. Manifest items, spine entries and references are stored at their start tag, while a
 * metadata value gathers in m_text and is stored at its end tag. Spine and guide look up items
 * already read, so they depend on a manifest earlier in the file; the cover named in the metadata
 * is looked up only after the read. Reset then clears the working state.
 */
#include "Engine/EPUB/OpfReader.h"

#include <cwchar>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

#include "Engine/Base/EngineResult.h"
#include "Engine/EPUB/EPKResult.h"
#include "Engine/EPUB/Keywords.h"
#include "Engine/EPUB/Package.h"

namespace {

// Reader states: the element the reader is inside.
constexpr int kDocument = 0; // kDocumentState
constexpr int kIgnored = 1;
constexpr int kPackage = 2;
constexpr int kMetadata = 3;
constexpr int kMetadataElement = 4; // also a manifest item
constexpr int kManifest = 5;
constexpr int kSpine = 7;
constexpr int kItemref = 8;
constexpr int kGuide = 9;
constexpr int kGuideReference = 10;
constexpr int kTour = 11;
constexpr int kTourSite = 12;

// Indexes count from 1 in the order of kMetadataNames; 0 means that the element is not recorded.
constexpr int kCreatorIndex = 4;
constexpr int kIdentifierIndex = 7;
constexpr int kAuthorIndex = 5;
constexpr int kMaxMetadataIndex = 20;

// Joins the values of repeated metadata elements of one index.
constexpr wchar_t kValueSeparator[] = L"; ";

bool HasVisibleText(const CWideString& text)
{
    for (int i = 0; i < text.GetLength(); ++i) {
        if (text[static_cast<uint32_t>(i)] > 32)
            return true;
    }
    return false;
}

int MediaKindOf(const char* mediaType)
{
    if (CEPKOpfReader::Utf8Is(mediaType, EPKKeywords::kTextCss))
        return EPKMediaKind::kStyleSheet;
    if (CEPKOpfReader::Utf8Is(mediaType, EPKKeywords::kXhtmlMediaType))
        return EPKMediaKind::kXhtml;
    if (CEPKOpfReader::Utf8StartsWith(mediaType, EPKKeywords::kImageMediaPrefix))
        return EPKMediaKind::kImage;
    return EPKMediaKind::kOther;
}

int GuideKindOf(const char* type)
{
    if (type == nullptr)
        return EPKGuideKind::kOther;
    if (CEPKOpfReader::Utf8Is(type, EPKKeywords::kGuideCover))
        return EPKGuideKind::kCover;
    if (CEPKOpfReader::Utf8Is(type, EPKKeywords::kGuideText))
        return EPKGuideKind::kText;
    if (CEPKOpfReader::Utf8Is(type, EPKKeywords::kGuideCoverImage))
        return EPKGuideKind::kCoverImage;
    return EPKGuideKind::kOther;
}

bool NonEmpty(const char* text) { return text != nullptr && *text != 0; }

// Adds an id to an item's ids without copying the texts already there: the
// package's id map views their characters. The room doubles, so that a file
// naming one item many times stays linear.
CWideString& AppendId(std::vector<CWideString>& ids)
{
    // A full room of 4 becomes 8, and swapping moves each text into its new slot. An empty list
    // has nothing to move, so emplace_back makes its first room.
    if (ids.size() == ids.capacity() && !ids.empty()) {
        std::vector<CWideString> grown;
        grown.reserve(ids.size() * 2);
        grown.resize(ids.size());
        for (size_t i = 0; i < ids.size(); ++i)
            grown[i].Swap(ids[i]);
        ids.swap(grown);
    }
    return ids.emplace_back();
}

} // namespace

void ResolveTarget(const CEPKPackage& package, EPKLinkTarget& target)
{
    target.item = nullptr;
    const std::wstring_view href(target.href.GetString(), static_cast<size_t>(target.href.GetLength()));
    // In "ch1.xhtml#s2" the hash is at 9: the path is the first nine characters and the anchor is
    // "s2". A second hash would stay part of the anchor.
    const size_t hash = href.find(L'#');
    if (hash == std::wstring_view::npos)
        target.anchor.Clear();
    else
        target.anchor = target.href.GetString() + hash + 1;
    target.item = const_cast<EPKManifestItem*>(package.FindItemByHref(href.substr(0, hash)));
}

int CEPKOpfReader::ReadOpf(CZipArchive* archive, const wchar_t* opfPath, CEPKPackage* package)
{
    if (package == nullptr)
        return EPKResult::kPartArguments;
    m_package = package;
    m_opfPath = opfPath;
    // Reset leaves this flag alone, so it is cleared here, before each read.
    m_spineSeen = false;
    int result = ReadPackagePart(archive, opfPath, this);
    if (result == EngineResult::kOk) {
        EPKCoverCandidates& covers = package->m_covers;
        // The cover's meta element can come before the manifest, so its id is looked up only now
        // that the items are known. A candidate already set is kept.
        if (!m_coverId.IsEmpty() && covers.metadataCover == nullptr) {
            covers.metadataCover = const_cast<EPKManifestItem*>(package->FindItemById(EPKKeyLess::View(m_coverId)));
        }
        if (!m_spineSeen)
            result = EPKResult::kNoSpine;
    }
    Reset();
    return result;
}

void CEPKOpfReader::Reset()
{
    for (std::string& prefix : m_prefixes)
        prefix.clear();
    ResetStates();
    m_coverId.Clear();
    m_uniqueIdRef.Clear();
    m_identifierId.Clear();
    m_metadataIndex = 0;
    m_layoutElement = false;
    m_prePaginated = false;
    m_text.Clear();
    m_package = nullptr;
}

// Walks the name and value pairs up to the null that ends them and returns the first match. The
// result points at the value in the array and is not a copy, so callers use it within the same
// event.
const char* CEPKOpfReader::Attribute(const char** attributes, const wchar_t* name) const
{
    const std::string& prefix = m_prefixes[kOpfPrefix];
    for (size_t i = 0; attributes != nullptr && attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2) {
        const char* local = attributes[i];
        Utf8StripPrefix(attributes[i], prefix, &local);
        if (Utf8Is(local, name))
            return attributes[i + 1];
    }
    return nullptr;
}

const char* CEPKOpfReader::LocalName(const char* name, const char** attributes) const
{
    const char* local = name;
    if (Utf8StripPrefix(name, m_prefixes[kOpfPrefix], &local))
        return local;
    // An element's own declarations already hold for its name: a package in
    // the default namespace may hold <opf:metadata xmlns:opf="...">.
    const char* found = name;
    ForEachNamespaceUtf8(attributes, [&](const char* prefix, const char* uri) {
        if (found == name && Utf8Is(uri, EPKKeywords::kOpfNamespace))
            Utf8StripPrefix(name, prefix, &found);
    });
    return found;
}

void CEPKOpfReader::ScanNamespaces(const char** attributes)
{
    ForEachNamespaceUtf8(attributes, [this](const char* prefix, const char* uri) {
        int slot = -1;
        if (Utf8Is(uri, EPKKeywords::kOpfNamespace))
            slot = kOpfPrefix;
        else if (Utf8Is(uri, EPKKeywords::kDublinCoreNamespace))
            slot = kDublinCorePrefix;
        else if (Utf8Is(uri, EPKKeywords::kWebScheme))
            slot = kWebPrefix;
        if (slot >= 0)
            m_prefixes[slot] = prefix;
    });
}

void CEPKOpfReader::OnStartElementUtf8(const char* name, const char** attributes)
{
    if (TopState() < 0 || m_package == nullptr)
        return;
    const char* local = LocalName(name, attributes);
    // Whatever the current state does not recognise becomes kIgnored, and as that state accepts no
    // children, the whole subtree is skipped.
    int next = kIgnored;
    switch (TopState()) {
    case kDocument:
        // No prefix is known yet, so the root is matched by the end of its name. Its namespaces
        // are scanned before its attributes are read, because Attribute strips the OPF prefix they
        // declare.
        if (Utf8EndsWithName(name, EPKKeywords::kPackage)) {
            next = kPackage;
            ScanNamespaces(attributes);
            AssignUtf8(m_uniqueIdRef, Attribute(attributes, EPKKeywords::kUniqueIdentifier));
        }
        break;
    case kPackage:
        if (Utf8Is(local, EPKKeywords::kMetadata)) {
            next = kMetadata;
            ScanNamespaces(attributes);
        } else if (Utf8Is(local, EPKKeywords::kManifest)) {
            next = kManifest;
        } else if (Utf8Is(local, EPKKeywords::kSpine)) {
            next = kSpine;
            m_spineSeen = true;
            ReadSpineToc(attributes);
        } else if (Utf8Is(local, EPKKeywords::kGuide)) {
            next = kGuide;
        } else if (Utf8Is(local, EPKKeywords::kTour)) {
            next = kTour;
        }
        break;
    case kMetadata:
        // The wrapper keeps the metadata state, so that the elements inside it are handled like
        // direct children of metadata.
        if (Utf8Is(local, EPKKeywords::kDcMetadata)) {
            next = kMetadata;
            ScanNamespaces(attributes);
        } else {
            next = kMetadataElement;
            StartMetadataElement(name, local, attributes);
        }
        break;
    case kManifest:
        if (Utf8Is(local, EPKKeywords::kItem)) {
            // A manifest item borrows the metadata state. Its end tag stores nothing, because the
            // metadata index is back at 0 and the layout flag is false once a metadata element has
            // ended.
            next = kMetadataElement;
            AddManifestItem(attributes);
        }
        break;
    case kSpine:
        if (Utf8Is(local, EPKKeywords::kItemref)) {
            next = kItemref;
            AddSpineItem(attributes);
        }
        break;
    case kGuide:
        if (Utf8Is(local, EPKKeywords::kReference)) {
            next = kGuideReference;
            AddReference(attributes);
        }
        break;
    case kTour:
        if (Utf8Is(local, EPKKeywords::kSite)) {
            next = kTourSite;
            AddReference(attributes);
        }
        break;
    default:
        break;
    }
    PushState(next);
}

void CEPKOpfReader::OnEndElementUtf8()
{
    const int ended = PopState();
    if (ended == kMetadataElement)
        EndMetadataElement();
    if (ended == kPackage || ended == kDocument)
        Stop();
}

bool CEPKOpfReader::CharactersWanted() const
{
    return TopState() == kMetadataElement &&
           ((m_metadataIndex >= 1 && m_metadataIndex <= kMaxMetadataIndex) || m_layoutElement);
}

void CEPKOpfReader::OnCharactersUtf8(const char* text, size_t length)
{
    if (CharactersWanted())
        m_text.Append(Widen(text, length));
}

void CEPKOpfReader::StartMetadataElement(const char* name, const char* local, const char** attributes)
{
    m_metadataIndex = 0;
    m_layoutElement = false;
    m_text.Clear();
    // Only elements in the Dublin Core namespace, by its declared prefix,
    // are recorded.
    const char* dcName = nullptr;
    for (int slot : {kDublinCorePrefix, kWebPrefix}) {
        const char* candidate = nullptr;
        if (Utf8StripPrefix(name, m_prefixes[slot], &candidate)) {
            dcName = candidate;
            break;
        }
    }
    if (dcName != nullptr) {
        for (size_t i = 0; i < std::size(EPKKeywords::kMetadataNames); ++i) {
            const wchar_t* known = EPKKeywords::kMetadataNames[i];
            // Empty table entries only hold their index. A match on the third entry, at i = 2,
            // gives index 3.
            if (*known != 0 && Utf8Is(dcName, known)) {
                m_metadataIndex = static_cast<int>(i) + 1;
                break;
            }
        }
        // A creator whose role ends in the author keyword is filed under 5 instead of 4, apart
        // from the other creators.
        if (m_metadataIndex == kCreatorIndex) {
            const char* role = Attribute(attributes, EPKKeywords::kRole);
            if (role != nullptr && Utf8EndsWithName(role, EPKKeywords::kAuthorRole))
                m_metadataIndex = kAuthorIndex;
        }
        // Cleared for each such element, so that an identifier without an id cannot match by the
        // id of an earlier one.
        m_identifierId.Clear();
        if (m_metadataIndex == kIdentifierIndex)
            AssignUtf8(m_identifierId, Attribute(attributes, EPKKeywords::kId));
        return;
    }
    if (Utf8Is(local, EPKKeywords::kMeta)) {
        const char* metaName = Attribute(attributes, EPKKeywords::kName);
        const char* content = Attribute(attributes, EPKKeywords::kContent);
        if (metaName != nullptr && content != nullptr && Utf8Is(metaName, EPKKeywords::kCover))
            AssignUtf8(m_coverId, content);
        const char* property = Attribute(attributes, EPKKeywords::kProperty);
        m_layoutElement = property != nullptr && Utf8Is(property, EPKKeywords::kRenditionLayout);
    }
}

void CEPKOpfReader::EndMetadataElement()
{
    if (m_layoutElement) {
        // The value without the white space around it.
        std::wstring_view value(m_text.GetString() != nullptr ? m_text.GetString() : L"",
                                static_cast<size_t>(m_text.GetLength()));
        while (!value.empty() && value.front() <= 32)
            value.remove_prefix(1);
        while (!value.empty() && value.back() <= 32)
            value.remove_suffix(1);
        // The comparison is exact after the trim, and a later layout element replaces the answer
        // of an earlier one. AddSpineItem takes the flag as its default, so it acts on the spine
        // entries that follow it.
        m_prePaginated = value == EPKKeywords::kPrePaginated;
        m_layoutElement = false;
    }
    // Repeated elements of one index (two creators) keep every value,
    // separated, instead of running the names together.
    if (m_metadataIndex >= 1 && m_metadataIndex <= kMaxMetadataIndex && HasVisibleText(m_text)) {
        CWideString& value = m_package->MutableMetadataValue(m_metadataIndex);
        if (!value.IsEmpty())
            value.Append(kValueSeparator);
        value.Append(m_text);
    }
    // Each identifier is kept on its own as well: the one the package names
    // as unique is the key of its obfuscated fonts.
    if (m_metadataIndex == kIdentifierIndex && HasVisibleText(m_text)) {
        // The unique identifier goes to the front and the others to the end, in file order. An
        // empty reference matches nothing, which keeps identifiers without an id from counting as
        // unique.
        const bool unique = !m_uniqueIdRef.IsEmpty() && m_identifierId == m_uniqueIdRef;
        auto& identifiers = m_package->m_identifiers;
        identifiers.insert(unique ? identifiers.begin() : identifiers.end(), m_text);
    }
    m_text.Clear();
    m_metadataIndex = 0;
}

void CEPKOpfReader::AddManifestItem(const char** attributes)
{
    // One pass over the attributes for the four an item has.
    const char* href = nullptr;
    const char* mediaType = nullptr;
    const char* id = nullptr;
    const char* fallback = nullptr;
    const std::string& prefix = m_prefixes[kOpfPrefix];
    for (size_t i = 0; attributes != nullptr && attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2) {
        const char* local = attributes[i];
        Utf8StripPrefix(attributes[i], prefix, &local);
        if (href == nullptr && Utf8Is(local, EPKKeywords::kHref))
            href = attributes[i + 1];
        else if (mediaType == nullptr && Utf8Is(local, EPKKeywords::kMediaType))
            mediaType = attributes[i + 1];
        else if (id == nullptr && Utf8Is(local, EPKKeywords::kId))
            id = attributes[i + 1];
        else if (fallback == nullptr && Utf8Is(local, EPKKeywords::kFallback))
            fallback = attributes[i + 1];
    }
    if (!NonEmpty(href))
        return;
    CWideString path;
    ResolveHref(path, Widen(href), m_opfPath.GetString());
    auto& byHref = m_package->m_manifestByHref;
    auto found = byHref.find(EPKKeyLess::View(path));
    // Items with the same resolved path share one record, which collects the ids of all of them.
    // The record is on the heap, so pointers to it stay good as the map grows.
    if (found == byHref.end()) {
        auto made = std::make_unique<EPKManifestItem>();
        made->href.Swap(path);
        // The key comes from the item's own href, since the swap has taken the text out of path,
        // and it is built before made is moved away.
        const std::wstring_view key = EPKKeyLess::View(made->href);
        found = byHref.emplace(key, std::move(made)).first;
    }
    EPKManifestItem* item = found->second.get();
    // A later item of the same path can change the kind, but only if it gives a media type; the
    // fallback below stays the first one given.
    if (NonEmpty(mediaType))
        item->mediaKind = MediaKindOf(mediaType);
    if (NonEmpty(fallback) && item->fallbackId.IsEmpty())
        AssignUtf8(item->fallbackId, fallback);
    if (NonEmpty(id)) {
        CWideString text;
        AssignUtf8(text, id);
        CWideString& idText = AppendId(item->ids);
        // The text reaches its final place before the map takes a view of it; a view of the local
        // text would not outlast this block.
        idText.Swap(text);
        DetectCoverById(idText, item);
        // The first item keeps an id.
        m_package->m_manifestById.try_emplace(EPKKeyLess::View(idText), item);
    }
}

// Finds only items read so far, so an idref or toc that comes before its manifest item gives null.
EPKManifestItem* CEPKOpfReader::ItemOfId(const char* id)
{
    if (!NonEmpty(id))
        return nullptr;
    const auto it = m_package->m_manifestById.find(std::wstring_view(Widen(id)));
    return it == m_package->m_manifestById.end() ? nullptr : it->second;
}

void CEPKOpfReader::DetectCoverById(const CWideString& id, EPKManifestItem* item)
{
    if (id.GetLength() < 2 || (std::wcsncmp(id.GetString(), EPKKeywords::kCoverIdLower, 2) != 0 &&
                               std::wcsncmp(id.GetString(), EPKKeywords::kCoverIdUpper, 2) != 0))
        return;
    // After the first two characters the id compares exactly.
    const wchar_t* rest = id.GetString() + 2;
    auto named = [rest](const auto& ids) {
        for (const wchar_t* known : ids) {
            if (std::wcscmp(rest, known + 2) == 0)
                return true;
        }
        return false;
    };
    EPKCoverCandidates& covers = m_package->m_covers;
    // The first match in manifest order wins for each kind. When the page is already set, the id
    // is still tried as an image.
    if (covers.manifestCoverPage == nullptr && named(EPKKeywords::kCoverPageIds))
        covers.manifestCoverPage = item;
    else if (covers.manifestCoverImage == nullptr && named(EPKKeywords::kCoverImageIds))
        covers.manifestCoverImage = item;
}

void CEPKOpfReader::ReadSpineToc(const char** attributes)
{
    EPKManifestItem* item = ItemOfId(Attribute(attributes, EPKKeywords::kToc));
    if (item == nullptr)
        return;
    // The spine's toc attribute decides, whatever media type the manifest gave. An unknown id
    // leaves the package's NCX item as it was.
    item->mediaKind = EPKMediaKind::kNcx;
    m_package->m_ncxItem = item;
}

void CEPKOpfReader::AddSpineItem(const char** attributes)
{
    EPKManifestItem* item = ItemOfId(Attribute(attributes, EPKKeywords::kIdref));
    if (item == nullptr)
        return;
    // A picture named in the spine is read through its XHTML fallback (the
    // page that shows it); the picture itself stays a picture.
    bool picturePage = m_prePaginated;
    if (item->mediaKind == EPKMediaKind::kImage) {
        if (EPKManifestItem* page = XhtmlFallbackOf(item)) {
            item = page;
            picturePage = true;
        }
    }
    // The item's own layout overrides the package's.
    if (const char* properties = Attribute(attributes, EPKKeywords::kProperties)) {
        const std::string_view words(properties);
        const auto has = [&words](const wchar_t* keyword) {
            size_t start = 0;
            while (start < words.size()) {
                size_t end = words.find_first_of(" \t\r\n", start);
                if (end == std::string_view::npos)
                    end = words.size();
                // Words are compared whole, through a copy because Utf8Is needs a terminated
                // string. With two spaces between x and y, the second space gives an empty word at
                // 2, which is skipped, and y is found at 3.
                if (end > start && Utf8Is(std::string(words.substr(start, end - start)).c_str(), keyword))
                    return true;
                start = end + 1;
            }
            return false;
        };
        // The pre-paginated word wins if both are present. The reflowable one also undoes the true
        // set by a picture's fallback page.
        if (has(EPKKeywords::kItemPrePaginated))
            picturePage = true;
        else if (has(EPKKeywords::kItemReflowable))
            picturePage = false;
    }
    item->mediaKind = EPKMediaKind::kSpineDocument;
    // Counted from 1: with two entries already in the spine this item gets 3. AddReference relies
    // on this, taking an index above 0 to mean that the item is in the spine.
    item->spineIndex = static_cast<int>(m_package->m_spine.size()) + 1;
    // An item named twice has one entry, found by its path, and stands twice in m_spine; its
    // spineIndex is then the later position.
    std::unique_ptr<EPKSpineEntry>& entry = m_package->m_spineByHref[EPKKeyLess::View(item->href)];
    if (!entry) {
        entry = std::make_unique<EPKSpineEntry>();
        entry->item = item;
    }
    // Once one naming makes the entry a picture page, a later one cannot undo that.
    entry->picturePage = entry->picturePage || picturePage;
    // m_spine holds plain pointers; the entries belong to m_spineByHref and must stay there as
    // long as the spine is used.
    m_package->m_spine.push_back(entry.get());
}

EPKManifestItem* CEPKOpfReader::XhtmlFallbackOf(EPKManifestItem* item)
{
    // Fallback chains may loop: a few steps find a page or nothing.
    constexpr int kMostSteps = 8;
    // The item itself is the first of the eight checked, so at most seven fallbacks are followed.
    // Two pictures that name each other end in null after the eighth check.
    for (int step = 0; item != nullptr && step < kMostSteps; ++step) {
        if (item->mediaKind == EPKMediaKind::kXhtml || item->mediaKind == EPKMediaKind::kSpineDocument)
            return item;
        if (item->fallbackId.IsEmpty())
            return nullptr;
        const auto it = m_package->m_manifestById.find(std::wstring_view(item->fallbackId.GetString()));
        item = it == m_package->m_manifestById.end() ? nullptr : it->second;
    }
    return nullptr;
}

void CEPKOpfReader::AddReference(const char** attributes)
{
    auto reference = std::make_unique<EPKGuideReference>();
    AssignUtf8(reference->title, Attribute(attributes, EPKKeywords::kTitle));
    ResolveHref(reference->target.href, Widen(Attribute(attributes, EPKKeywords::kHref)), m_opfPath.GetString());
    reference->kind = GuideKindOf(Attribute(attributes, EPKKeywords::kType));
    ResolveTarget(*m_package, reference->target);
    // Item and kind are copied out first, because the reference is moved into the package before
    // the cover tests.
    EPKManifestItem* item = reference->target.item;
    const int kind = reference->kind;
    m_package->m_guideReferences.push_back(std::move(reference));
    EPKCoverCandidates& covers = m_package->m_covers;
    // The first usable reference of each kind wins. A cover page must also be in the spine, so the
    // spine has to be read before the guide; a cover outside it leaves the place open for a later
    // reference.
    if (kind == EPKGuideKind::kCoverImage && covers.guideCoverImage == nullptr && item != nullptr)
        covers.guideCoverImage = item;
    else if (kind == EPKGuideKind::kCover && covers.guideCoverPage == nullptr && item != nullptr &&
             item->spineIndex > 0)
        covers.guideCoverPage = item;
}
