/*
 * Holds a part's resources in two layers: the clusters own them in document order, while the ID
 * tables, one for all kinds and one per kind, carry bare pointers for lookup. Loading binds the
 * XML, then settles draw parameters, Functions and the part folder. Register and Forget keep the
 * tables in step with each other, and the one for all kinds decides whether an ID is new. A lookup
 * asks one container and then its parents, so the nearest holder of an ID answers. Lists of file
 * names, fonts and package locations are drawn from the same tables, in rising ID order.
 */
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"

#include <algorithm>
#include <memory>
#include <new>

#include "Engine/Base/FilePath.h"
#include "Engine/VELM/Binding/BindPart.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"
#include "Engine/VELM/Diag/IXEKDiagLog.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/PageContent/DrawParam.h"
#include "Engine/VELM/PageContent/Expressions/Function.h"
#include "Engine/VELM/PageContent/Fonts/Font.h"
#include "Engine/VELM/PageContent/Units/CompositeUnit.h"
#include "Engine/VELM/PageContent/Units/MediaUnit.h"

// A null name becomes an empty one, which Load refuses with kEmptyPartName. The parent is only
// linked, never deleted here.
CXEKResourcePart::CXEKResourcePart(CXEKNode* owner, const wchar_t* partName, CXEKResourceContainer* parent)
    : m_partName(partName != nullptr ? partName : L"")
{
    parentContainer = parent;
    if (owner != nullptr)
        SetContext(owner->GetContext());
}

CXEKResourcePart::~CXEKResourcePart()
{
    // The tables go and the clusters let go of the part first: a dying part
    // would otherwise have every resource looked up and taken out of it.
    m_units.Clear();
    // Deleting a table frees no resource, since the entries are bare pointers; the resources go
    // with their clusters below. Slots are nulled so that a Forget arriving during the teardown
    // skips them.
    for (auto*& map : m_kinds) {
        delete map;
        map = nullptr;
    }
    if (cluster != nullptr)
        for (CXEKResourceCluster* each : *cluster)
            if (each != nullptr)
                each->DetachFromRes();
    XEKDeleteOwnedList(cluster);
}

// The pointer leaves as void*, so the caller must cast it back to exactly the type handed out: the
// part for 0, the factory base for 142.
void* CXEKResourcePart::QueryInterface(int interfaceId)
{
    if (interfaceId == 0)
        return this;
    // The factory is a base of the companion beside its element base: the
    // pointer handed out must be the factory's own.
    if (interfaceId == 142)
        return static_cast<CXEKResourceFactoryElement*>(EnsureElement());
    return nullptr;
}

int CXEKResourcePart::Load(bool compileFunctions, IEosStream* text)
{
    if (m_partName.IsEmpty())
        return kEmptyPartName;
    CXEKDocContext* context = GetContext();
    // In an enciphered document the part is stored under its segment's key.
    const CXEKPartKey key = context != nullptr ? context->GetPartKey(segment, m_partName.GetString(), segment)
                                               : CXEKPartKey();
    const int result = XEKLoadPart(context, m_partName.GetString(), &CXEKSchemaSet::GetResSchema, this,
                                   {kLoadNoContext, kLoadNoSchema, kLoadParseFailed}, &key, text);
    // Both steps run whatever the load returned, because resources bound before a failure stay in
    // the part and can still be looked up.
    XEKResolveDrawParams(*this);
    if (compileFunctions)
        CompileFunctions();
    // BaseLoc has been bound by now. The folder is resolved only once, so asking for it before the
    // binding would fix it without BaseLoc.
    if (result == EngineResult::kOk) {
        GetPartFolder();
        return result;
    }
    if (context == nullptr)
        return result;
    IXEKDiagLog& log = context->GetDiagLog();
    if (log.IsEnabled())
        log.Add(kXEKDiagError, kInvalidResourceFile, nullptr, m_partName.GetString(), 0);
    return result;
}

int CXEKResourcePart::Register(CXEKIdObject* object)
{
    if (object == nullptr)
        return EngineResult::kInvalidArgument;
    try {
        // IDs are unique across kinds: with a font already under 5, an image numbered 5 is logged
        // and enters neither table. The answer is still kOk, so a duplicate does not count as a
        // failure.
        if (!m_units.Insert(object->id, object)) {
            XEKReportModelError(this, kDuplicateUnitID, nullptr, object->id, kXEKDiagError);
            return EngineResult::kOk;
        }
        // A kind outside 1 to 26 has no table of its own; such an object is found only when asked
        // for with kind 0.
        if (CXEKResourceIdIndex* map = GetOrCreateResourceMap(object->GetKind()))
            map->Insert(object->id, object);
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    return EngineResult::kOk;
}

// The entry must hold this very object, not just its ID: a duplicate that Register turned away
// would otherwise take out the first holder. The object must still be alive, with the ID it was
// registered under, as both ID and kind are read from it.
void CXEKResourcePart::Forget(const CXEKIdObject* object)
{
    if (object == nullptr)
        return;
    const auto erase = [object](CXEKResourceIdIndex* map) {
        if (map != nullptr)
            map->Erase(object->id, object);
    };
    erase(&m_units);
    const int kind = object->GetKind();
    if (kind > 0 && kind < kXEKKindSlots)
        erase(m_kinds[kind]);
}

// Null is a normal answer for a valid kind of which nothing was registered yet, so callers have to
// test for it.
const CXEKResourceIdIndex* CXEKResourcePart::GetResourceMap(int kind) const
{
    if (kind == kXEKKindNone)
        return &m_units;
    if (kind < 0 || kind >= kXEKKindSlots)
        return nullptr;
    return m_kinds[kind];
}

CXEKResourceIdIndex* CXEKResourcePart::GetOrCreateResourceMap(int kind)
{
    // Kind 0 is refused here although GetResourceMap accepts it: its table is m_units, and slot 0
    // stays unused.
    if (kind <= 0 || kind >= kXEKKindSlots)
        return nullptr;
    if (m_kinds[kind] == nullptr)
        m_kinds[kind] = new (std::nothrow) CXEKResourceIdIndex();
    return m_kinds[kind];
}

CXEKIdObject* CXEKResourcePart::FindResource(int32_t id, int kind) const
{
    const CXEKResourceIdIndex* map = GetResourceMap(kind);
    return map != nullptr ? map->Find(id) : nullptr;
}

CXEKIdObject* CXEKResourcePart::FindFunctionByName(const wchar_t* name) const
{
    const CXEKResourceIdIndex* map = GetResourceMap(kXEKKindFunction);
    if (name == nullptr || *name == 0 || map == nullptr)
        return nullptr;
    CXEKIdObject* found = nullptr;
    // Names have no table, so this walks the Functions in rising ID order. When several names
    // match without regard to case, the lowest ID wins.
    map->Any([&](int32_t, CXEKIdObject* object) {
        const auto* function = dynamic_cast<const CXEKFunction*>(object);
        if (function == nullptr || WideCompareNoCase(function->name.GetString(), name) != 0)
            return false;
        found = object;
        return true;
    });
    return found;
}

CXEKResourcePart* CXEKResourcePart::FindContainerOf(int32_t id, int kind)
{
    if (FindResource(id, kind) != nullptr)
        return this;
    // The parent's own override carries on the search, so the answer is the nearest part that
    // holds the ID.
    return parentContainer != nullptr ? parentContainer->FindContainerOf(id, kind) : nullptr;
}

void XEKAppendResourceFilePaths(const CXEKIdObject* resource, std::vector<CWideString>& paths)
{
    if (resource == nullptr)
        return;
    // The resource names its own files first; the media path or font file location is then added
    // on top. Empty paths are skipped, so no blank part name is listed.
    resource->CollectFilePaths(paths);
    if (const auto* audio = dynamic_cast<const CXEKAudioUnit*>(resource)) {
        if (!audio->file.GetPath().IsEmpty())
            paths.push_back(audio->file.GetPath());
    } else if (const auto* video = dynamic_cast<const CXEKVideoUnit*>(resource)) {
        if (!video->file.GetPath().IsEmpty())
            paths.push_back(video->file.GetPath());
    } else if (const auto* fontFile = dynamic_cast<const CXEKFontFile*>(resource)) {
        // A cluster the save's subsetting is still to fill has no part yet.
        if (!fontFile->baseLoc.IsEmpty() && !fontFile->pendingSubset)
            paths.push_back(fontFile->baseLoc);
    }
}

void CXEKResourcePart::CollectFilePaths(std::vector<CWideString>& paths) const
{
    // Names are not made unique: two resources sharing one file list it twice.
    m_units.ForEach([&](int32_t, CXEKIdObject* object) { XEKAppendResourceFilePaths(object, paths); });
    paths.push_back(m_partName);
}

// Counts cluster items rather than table entries, so an item whose ID was turned away as a
// duplicate still counts while it sits in its cluster.
int CXEKResourcePart::GetResourceCount() const
{
    int count = 0;
    if (cluster != nullptr)
        for (const CXEKResourceCluster* group : *cluster)
            count += group->items != nullptr ? static_cast<int>(group->items->size()) : 0;
    return count;
}

// The index runs through the clusters as if they were one list. With clusters of 3 and 2 items,
// index 4 passes the first, becomes 1 and picks the second item of the next. An item that is no ID
// object gives null although it was counted.
CXEKIdObject* CXEKResourcePart::GetResourceAt(int index) const
{
    if (index < 0 || cluster == nullptr)
        return nullptr;
    for (const CXEKResourceCluster* group : *cluster) {
        const int size = group->items != nullptr ? static_cast<int>(group->items->size()) : 0;
        if (index < size)
            return dynamic_cast<CXEKIdObject*>((*group->items)[static_cast<size_t>(index)]);
        index -= size;
    }
    return nullptr;
}

void CXEKResourcePart::SetSegment(int32_t value)
{
    targetSegment = value;
    if (const CXEKResourceIdIndex* fontFiles = GetResourceMap(kXEKKindFontFile))
        fontFiles->ForEach([value](int32_t, CXEKIdObject* object) { object->partSegment = value; });
    // Composite units hold resources of their own, which are not reached through this part's font
    // file table, so each unit passes the segment on itself.
    if (const CXEKResourceIdIndex* composites = GetResourceMap(kXEKKindComposite))
        composites->ForEach([value](int32_t, CXEKIdObject* object) {
            if (auto* composite = dynamic_cast<CXEKCompositeUnit*>(object))
                composite->PropagateToResources(value);
        });
}

void CXEKResourcePart::CompileFunctions()
{
    if (const CXEKResourceIdIndex* functions = GetResourceMap(kXEKKindFunction))
        functions->ForEach([](int32_t, CXEKIdObject* object) {
            if (auto* function = dynamic_cast<CXEKFunction*>(object))
                function->CompileLoaded();
        });
}

int CXEKResourcePart::GetFontDescriptions(XEKFontRequest** out) const
{
    if (out == nullptr)
        return 0;
    *out = nullptr;
    const CXEKResourceIdIndex* fonts = GetResourceMap(kXEKKindFont);
    if (fonts == nullptr || fonts->Empty())
        return 0;
    // The array has one slot per table entry and the walk visits each entry once, so count cannot
    // run past its end.
    auto* descriptions = new (std::nothrow) XEKFontRequest[fonts->Size()];
    if (descriptions == nullptr)
        return 0;
    int count = 0;
    // Only fonts answer kind 10.
    fonts->ForEach([&](int32_t, CXEKIdObject* object) {
        static_cast<const CXEKFont*>(object)->GetInfo(&descriptions[count++]);
    });
    *out = descriptions;
    return count;
}

const CWideString& CXEKResourcePart::GetPartFolder()
{
    // The result overwrites BaseLoc in the same field, so a second run would join the part's
    // folder to a path already resolved. For the same reason a later SetPartPath leaves the folder
    // as it is.
    if (m_folderResolved)
        return folder;
    CWideString partFolder(L"/");
    GetParentFolder(m_partName, partFolder);
    CWideString resolved = folder;
    CombinePath(resolved, partFolder);
    // File names are resolved against the folder, so it must end in a separator: "/Doc/Res"
    // becomes "/Doc/Res/", while a closing backslash is left alone.
    const size_t length = resolved.GetLength();
    if (length == 0 || (resolved.GetString()[length - 1] != L'/' && resolved.GetString()[length - 1] != L'\\'))
        resolved.AppendChar(L'/');
    folder = resolved;
    m_folderResolved = true;
    return folder;
}

int CXEKResourceContainer::GetPartInfoList(XEKPartInfoEntry** out, int* count) const
{
    if (out == nullptr || count == nullptr)
        return EngineResult::kInvalidArgument;
    *out = nullptr;
    *count = 0;
    std::vector<CWideString> names;
    try {
        CollectFilePaths(names);
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    CXEKDocContext* context = GetContext();
    CVPKPackage* package = context != nullptr ? context->GetSourcePackage() : nullptr;
    // A part lists at least its own name, so for a part only a missing package, or a missing
    // context, leads here.
    if (names.empty() || package == nullptr)
        return CXEKResourcePart::kNoPartInfo;
    auto* entries = new (std::nothrow) XEKPartInfoEntry[names.size()];
    if (entries == nullptr)
        return EngineResult::kOutOfMemory;
    int found = 0;
    for (const CWideString& name : names) {
        // The slot is reused until a name is found, and cleared after a miss. With A and C placed
        // but B not, entries 0 and 1 hold A and C and the count is 2. The array can come back with
        // a count of 0 and must still be freed.
        XEKPartInfoEntry& entry = entries[found];
        if (package->GetPartLocation(name, &entry.offset, &entry.length) == EngineResult::kOk)
            ++found;
        else
            entry = XEKPartInfoEntry();
    }
    *out = entries;
    *count = found;
    return EngineResult::kOk;
}

bool CXEKResourceContainer::ContainsResource(const CXEKIdObject* resource) const
{
    // The match is by ID alone, along the whole chain; the object found need not be the one passed
    // in.
    return resource != nullptr && FindResourceInChain(this, resource->id, kXEKKindNone) != nullptr;
}

bool CXEKResourceContainer::ContainsId(int32_t id) const
{
    return FindResourceInChain(this, id, kXEKKindNone) != nullptr;
}

bool CXEKResourceContainer::ContainsFont(const CXEKIdObject* font) const
{
    return font != nullptr && FindResourceInChain(this, font->id, kXEKKindFont) != nullptr;
}

CXEKIdObject* FindResourceInChain(const CXEKResourceContainer* container, int32_t id, int kind)
{
    // The nearest container wins, so a page's resource hides the document's with the same ID. With
    // a kind given, a nearer resource of another kind does not stop the search.
    for (; container != nullptr; container = container->parentContainer)
        if (CXEKIdObject* found = container->FindResource(id, kind))
            return found;
    return nullptr;
}

CXEKIdObject* FindFunctionInChain(const CXEKResourceContainer* container, const wchar_t* name)
{
    if (name == nullptr || *name == 0)
        return nullptr;
    // Nearness comes before ID order: a match in this container is taken even when a parent holds
    // one with a lower ID.
    for (; container != nullptr; container = container->parentContainer)
        if (CXEKIdObject* found = container->FindFunctionByName(name))
            return found;
    return nullptr;
}

CXEKIdObject* FindFontFileInChain(const CXEKResourceContainer* container, int32_t id)
{
    // Font files and fonts share a cluster but have separate tables, so a font with this ID in a
    // nearer container does not hide the font file.
    return FindResourceInChain(container, id, kXEKKindFontFile);
}
