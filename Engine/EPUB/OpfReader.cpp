#include "Engine/EPUB/OpfReader.h"

#include <cwchar>
#include <iterator>
#include <memory>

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

constexpr int kCreatorIndex = 4;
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

int MediaKindOf(const wchar_t* mediaType)
{
    if (std::wcscmp(mediaType, EPKKeywords::kTextCss) == 0)
        return EPKMediaKind::kStyleSheet;
    if (std::wcscmp(mediaType, EPKKeywords::kXhtmlMediaType) == 0)
        return EPKMediaKind::kXhtml;
    const size_t prefix = std::wcslen(EPKKeywords::kImageMediaPrefix);
    if (std::wcsncmp(mediaType, EPKKeywords::kImageMediaPrefix, prefix) == 0)
        return EPKMediaKind::kImage;
    return EPKMediaKind::kOther;
}

int GuideKindOf(const wchar_t* type)
{
    if (type == nullptr)
        return EPKGuideKind::kOther;
    if (std::wcscmp(type, EPKKeywords::kGuideCover) == 0)
        return EPKGuideKind::kCover;
    if (std::wcscmp(type, EPKKeywords::kGuideText) == 0)
        return EPKGuideKind::kText;
    if (std::wcscmp(type, EPKKeywords::kGuideCoverImage) == 0)
        return EPKGuideKind::kCoverImage;
    return EPKGuideKind::kOther;
}

bool NonEmpty(const wchar_t* text) { return text != nullptr && *text != 0; }

} // namespace

void ResolveTarget(const CEPKPackage& package, EPKLinkTarget& target)
{
    target.item = nullptr;
    const std::wstring_view href(target.href.GetString(), static_cast<size_t>(target.href.GetLength()));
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
    m_spineSeen = false;
    int result = ReadPackagePart(archive, opfPath, this);
    if (result == EngineResult::kOk) {
        EPKCoverCandidates& covers = package->m_covers;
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
    for (CWideString& prefix : m_prefixes)
        prefix.Clear();
    ResetStates();
    m_coverId.Clear();
    m_metadataIndex = 0;
    m_text.Clear();
    m_package = nullptr;
}

const wchar_t* CEPKOpfReader::FindAttribute(const wchar_t** attributes, const wchar_t* name) const
{
    const wchar_t* prefix = m_prefixes[kOpfPrefix].GetStringOrNull();
    for (size_t i = 0; attributes != nullptr && attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2) {
        const wchar_t* local = attributes[i];
        if (prefix != nullptr)
            StripPrefix(attributes[i], prefix, &local);
        if (NamesEqual(local, name))
            return attributes[i + 1];
    }
    return nullptr;
}

const wchar_t* CEPKOpfReader::LocalName(const wchar_t* name, const wchar_t** attributes) const
{
    const wchar_t* local = name;
    if (!m_prefixes[kOpfPrefix].IsEmpty() && StripPrefix(name, m_prefixes[kOpfPrefix].GetString(), &local))
        return local;
    // An element's own declarations already hold for its name: a package in
    // the default namespace may hold <opf:metadata xmlns:opf="...">.
    const wchar_t* found = name;
    ForEachNamespace(attributes, [&](const wchar_t* prefix, const wchar_t* uri) {
        if (found == name && std::wcscmp(uri, EPKKeywords::kOpfNamespace) == 0)
            StripPrefix(name, prefix, &found);
    });
    return found;
}

void CEPKOpfReader::ScanNamespaces(const wchar_t** attributes)
{
    ForEachNamespace(attributes, [this](const wchar_t* prefix, const wchar_t* uri) {
        int slot = -1;
        if (std::wcscmp(uri, EPKKeywords::kOpfNamespace) == 0)
            slot = kOpfPrefix;
        else if (std::wcscmp(uri, EPKKeywords::kDublinCoreNamespace) == 0)
            slot = kDublinCorePrefix;
        else if (std::wcscmp(uri, EPKKeywords::kWebScheme) == 0)
            slot = kWebPrefix;
        if (slot >= 0)
            m_prefixes[slot] = prefix;
    });
}

int CEPKOpfReader::OnStartElement(const wchar_t* name, const wchar_t** attributes)
{
    if (TopState() < 0 || m_package == nullptr)
        return 0;
    const wchar_t* local = LocalName(name, attributes);
    int next = kIgnored;
    switch (TopState()) {
    case kDocument:
        if (NameEndsWith(name, EPKKeywords::kPackage)) {
            next = kPackage;
            ScanNamespaces(attributes);
        }
        break;
    case kPackage:
        if (NamesEqual(local, EPKKeywords::kMetadata)) {
            next = kMetadata;
            ScanNamespaces(attributes);
        } else if (NamesEqual(local, EPKKeywords::kManifest)) {
            next = kManifest;
        } else if (NamesEqual(local, EPKKeywords::kSpine)) {
            next = kSpine;
            m_spineSeen = true;
            ReadSpineToc(attributes);
        } else if (NamesEqual(local, EPKKeywords::kGuide)) {
            next = kGuide;
        } else if (NamesEqual(local, EPKKeywords::kTour)) {
            next = kTour;
        }
        break;
    case kMetadata:
        if (NamesEqual(local, EPKKeywords::kDcMetadata)) {
            next = kMetadata;
            ScanNamespaces(attributes);
        } else {
            next = kMetadataElement;
            StartMetadataElement(name, local, attributes);
        }
        break;
    case kManifest:
        if (NamesEqual(local, EPKKeywords::kItem)) {
            next = kMetadataElement;
            AddManifestItem(attributes);
        }
        break;
    case kSpine:
        if (NamesEqual(local, EPKKeywords::kItemref)) {
            next = kItemref;
            AddSpineItem(attributes);
        }
        break;
    case kGuide:
        if (NamesEqual(local, EPKKeywords::kReference)) {
            next = kGuideReference;
            AddReference(attributes);
        }
        break;
    case kTour:
        if (NamesEqual(local, EPKKeywords::kSite)) {
            next = kTourSite;
            AddReference(attributes);
        }
        break;
    default:
        break;
    }
    PushState(next);
    return 0;
}

int CEPKOpfReader::OnEndElement(const wchar_t*)
{
    const int ended = PopState();
    if (ended == kMetadataElement)
        EndMetadataElement();
    if (ended == kPackage || ended == kDocument)
        Stop();
    return 0;
}

bool CEPKOpfReader::CharactersWanted() const
{
    return TopState() == kMetadataElement && m_metadataIndex >= 1 && m_metadataIndex <= kMaxMetadataIndex;
}

int CEPKOpfReader::OnCharacterData(const wchar_t* text, int)
{
    if (CharactersWanted())
        m_text.Append(text);
    return 0;
}

void CEPKOpfReader::StartMetadataElement(const wchar_t* name, const wchar_t* local, const wchar_t** attributes)
{
    m_metadataIndex = 0;
    m_text.Clear();
    // Only elements in the Dublin Core namespace, by its declared prefix,
    // are recorded.
    const wchar_t* dcName = nullptr;
    for (int slot : {kDublinCorePrefix, kWebPrefix}) {
        const CWideString& prefix = m_prefixes[slot];
        const wchar_t* candidate = nullptr;
        if (!prefix.IsEmpty() && StripPrefix(name, prefix.GetString(), &candidate)) {
            dcName = candidate;
            break;
        }
    }
    if (dcName != nullptr) {
        for (size_t i = 0; i < std::size(EPKKeywords::kMetadataNames); ++i) {
            const wchar_t* known = EPKKeywords::kMetadataNames[i];
            if (*known != 0 && NamesEqual(dcName, known)) {
                m_metadataIndex = static_cast<int>(i) + 1;
                break;
            }
        }
        if (m_metadataIndex == kCreatorIndex) {
            const wchar_t* role = FindAttribute(attributes, EPKKeywords::kRole);
            if (role != nullptr && NameEndsWith(role, EPKKeywords::kAuthorRole))
                m_metadataIndex = kAuthorIndex;
        }
        return;
    }
    if (NamesEqual(local, EPKKeywords::kMeta)) {
        const wchar_t* metaName = FindAttribute(attributes, EPKKeywords::kName);
        const wchar_t* content = FindAttribute(attributes, EPKKeywords::kContent);
        if (metaName != nullptr && content != nullptr && NamesEqual(metaName, EPKKeywords::kCover))
            m_coverId = content;
    }
}

void CEPKOpfReader::EndMetadataElement()
{
    // Repeated elements of one index (two creators) keep every value,
    // separated, instead of running the names together.
    if (m_metadataIndex >= 1 && m_metadataIndex <= kMaxMetadataIndex && HasVisibleText(m_text)) {
        CWideString& value = m_package->MutableMetadataValue(m_metadataIndex);
        if (!value.IsEmpty())
            value.Append(kValueSeparator);
        value.Append(m_text);
    }
    m_text.Clear();
    m_metadataIndex = 0;
}

void CEPKOpfReader::AddManifestItem(const wchar_t** attributes)
{
    const wchar_t* href = FindAttribute(attributes, EPKKeywords::kHref);
    if (!NonEmpty(href))
        return;
    CWideString path;
    ResolveHref(path, href, m_opfPath.GetString());
    std::unique_ptr<EPKManifestItem>& slot = m_package->m_manifestByHref[path];
    if (!slot) {
        slot = std::make_unique<EPKManifestItem>();
        slot->href = path;
    }
    EPKManifestItem* item = slot.get();
    const wchar_t* mediaType = FindAttribute(attributes, EPKKeywords::kMediaType);
    if (NonEmpty(mediaType))
        item->mediaKind = MediaKindOf(mediaType);
    const wchar_t* id = FindAttribute(attributes, EPKKeywords::kId);
    if (NonEmpty(id)) {
        item->ids.emplace_back(id);
        const CWideString& idText = item->ids.back();
        DetectCoverById(idText, item);
        // The first item keeps an id.
        m_package->m_manifestById.try_emplace(idText, item);
    }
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
    if (covers.manifestCoverPage == nullptr && named(EPKKeywords::kCoverPageIds))
        covers.manifestCoverPage = item;
    else if (covers.manifestCoverImage == nullptr && named(EPKKeywords::kCoverImageIds))
        covers.manifestCoverImage = item;
}

void CEPKOpfReader::ReadSpineToc(const wchar_t** attributes)
{
    const wchar_t* toc = FindAttribute(attributes, EPKKeywords::kToc);
    if (!NonEmpty(toc))
        return;
    const auto it = m_package->m_manifestById.find(std::wstring_view(toc));
    if (it == m_package->m_manifestById.end())
        return;
    it->second->mediaKind = EPKMediaKind::kNcx;
    m_package->m_ncxItem = it->second;
}

void CEPKOpfReader::AddSpineItem(const wchar_t** attributes)
{
    const wchar_t* idref = FindAttribute(attributes, EPKKeywords::kIdref);
    if (!NonEmpty(idref))
        return;
    const auto it = m_package->m_manifestById.find(std::wstring_view(idref));
    if (it == m_package->m_manifestById.end())
        return;
    EPKManifestItem* item = it->second;
    item->mediaKind = EPKMediaKind::kSpineDocument;
    item->spineIndex = static_cast<int>(m_package->m_spine.size()) + 1;
    std::unique_ptr<EPKSpineEntry>& entry = m_package->m_spineByHref[item->href];
    if (!entry) {
        entry = std::make_unique<EPKSpineEntry>();
        entry->item = item;
    }
    m_package->m_spine.push_back(entry.get());
}

void CEPKOpfReader::AddReference(const wchar_t** attributes)
{
    auto reference = std::make_unique<EPKGuideReference>();
    reference->title = FindAttribute(attributes, EPKKeywords::kTitle);
    ResolveHref(reference->target.href, FindAttribute(attributes, EPKKeywords::kHref), m_opfPath.GetString());
    reference->kind = GuideKindOf(FindAttribute(attributes, EPKKeywords::kType));
    ResolveTarget(*m_package, reference->target);
    EPKManifestItem* item = reference->target.item;
    const int kind = reference->kind;
    m_package->m_guideReferences.push_back(std::move(reference));
    EPKCoverCandidates& covers = m_package->m_covers;
    if (kind == EPKGuideKind::kCoverImage && covers.guideCoverImage == nullptr && item != nullptr)
        covers.guideCoverImage = item;
    else if (kind == EPKGuideKind::kCover && covers.guideCoverPage == nullptr && item != nullptr &&
             item->spineIndex > 0)
        covers.guideCoverPage = item;
}
