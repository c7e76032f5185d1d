/*
 * Keeps an ordered list of resource parts and answers lookups by asking them in that order, so the
 * earliest part holding an id or a function name wins. CXEKResourceSet loads, searches and owns
 * the parts, while its companion element changes the list: it adds, removes, writes and moves
 * parts, reaching the set through Owner() and working directly on the same vector. Resources added
 * through the companion go to the last part, which is made on demand. Two operations,
 * FindContainerOf and RemoveResourceEx, go on to the parent container when no part here answers.
 * Part pointers are raw, and ownsParts decides whether the set deletes them.
 */
#include "Engine/VELM/Document/ResourceSet.h"

#include <cmath>
#include <memory>
#include <new>

#include "Engine/Base/FilePath.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/PartNamer.h"
#include "Engine/VELM/PageContent/Fonts/Font.h"
#include "Engine/VELM/Security/SecurityPart.h"

using EngineResult::Propagate;

namespace {

// A document unit this close to 0 gives no ratio.
constexpr double kNearZeroUnit = 0.0001;

} // namespace

// A null folderName is stored as an empty folder, and NewPart then refuses to make parts. The
// owner is used here only for its context; a set made without one starts with no context passed
// on.
CXEKResourceSet::CXEKResourceSet(CXEKNode* owner, const wchar_t* folderName, CXEKResourceContainer* parent)
    : folder(folderName != nullptr ? folderName : L"")
{
    parentContainer = parent;
    if (owner != nullptr)
        SetContext(owner->GetContext());
}

CXEKResourceSet::~CXEKResourceSet()
{
    if (ownsParts)
        for (CXEKResourcePart* part : parts)
            delete part;
}

// The result is an untyped pointer, so the caller must cast it back to exactly the type meant by
// the id.
void* CXEKResourceSet::QueryInterface(int interfaceId)
{
    if (interfaceId == 0)
        return this;
    // The companion has two base classes, so the cast picks the address of its factory base before
    // the type is lost in void*. That address can differ from the one returned for 143.
    if (interfaceId == 142)
        return static_cast<CXEKResourceFactoryElement*>(EnsureElement());
    if (interfaceId == 143)
        return EnsureElement();
    return nullptr;
}

// Works in two passes: all parts are read and appended first, then their functions are compiled.
// New parts go after those already in the set, so a second call adds to the first. Running out of
// memory ends the call early, with the parts appended so far kept but not yet compiled.
int CXEKResourceSet::LoadParts(const std::vector<CWideString>* paths, const XEKPartTexts* texts)
{
    if (paths == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKDocContext* context = GetContext();
    CXEKSecurityPart* security = context != nullptr ? context->GetSecurity() : nullptr;
    // Marks where this call's parts begin. With 2 parts present and 3 paths given, only indexes 2
    // to 4 are compiled below.
    const size_t first = parts.size();
    for (const CWideString& path : *paths) {
        std::unique_ptr<CXEKResourcePart> part(new (std::nothrow) CXEKResourcePart(this, path.GetString(), this));
        if (part == nullptr)
            return EngineResult::kOutOfMemory;
        part->SetParent(this);
        part->page = page;
        // The segments are settled before Load, while the part is still unread. A null context or
        // security, or an unencrypted document, leaves them as constructed.
        if (security != nullptr && security->IsEncrypted()) {
            const int32_t listed = security->FindSegmentOfPartName(path);
            // 0 means that no segment lists the part, so it takes the set's own readSegment for
            // both fields. A listed part gets its listed segment, and its readSegment is not
            // touched here.
            if (listed == 0) {
                part->readSegment = readSegment;
                part->segment = readSegment;
            } else {
                part->segment = listed;
            }
        }
        // A part that cannot be read keeps what was bound; the log holds why.
        // Its Functions wait for the other parts: they may call one another
        // across parts of the set.
        part->Load(false, XEKFindPartText(texts, path));
        // The unique_ptr still owns the part here, so a failed push_back frees it; release() comes
        // only once the vector holds the pointer.
        try {
            parts.push_back(part.get());
        } catch (const std::bad_alloc&) {
            return EngineResult::kOutOfMemory;
        }
        part.release();
    }
    for (size_t i = first; i < parts.size(); ++i)
        parts[i]->CompileFunctions();
    return EngineResult::kOk;
}

// Looks only in this set's parts and does not climb to the parent container; FindContainerOf does.
CXEKIdObject* CXEKResourceSet::FindResource(int32_t id, int kind) const
{
    for (const CXEKResourcePart* part : parts)
        if (CXEKIdObject* found = part->FindResource(id, kind))
            return found;
    return nullptr;
}

CXEKIdObject* CXEKResourceSet::FindFunctionByName(const wchar_t* name) const
{
    for (const CXEKResourcePart* part : parts)
        if (CXEKIdObject* found = part->FindFunctionByName(name))
            return found;
    return nullptr;
}

// Returns the part that holds the resource rather than the resource itself. Each set asks its own
// parts first, so a page's part hides a parent's part with the same id and kind.
CXEKResourcePart* CXEKResourceSet::FindContainerOf(int32_t id, int kind)
{
    for (CXEKResourcePart* part : parts)
        if (part->FindResource(id, kind) != nullptr)
            return part;
    return parentContainer != nullptr ? parentContainer->FindContainerOf(id, kind) : nullptr;
}

void CXEKResourceSet::CollectFilePaths(std::vector<CWideString>& paths) const
{
    for (const CXEKResourcePart* part : parts)
        part->CollectFilePaths(paths);
}

// Appends the names of the parts themselves, one for each part, without clearing what paths
// already holds.
void CXEKResourceSet::CollectPartPaths(std::vector<CWideString>& paths) const
{
    for (const CXEKResourcePart* part : parts)
        paths.push_back(part->GetPartName());
}

int CXEKResourceSet::GetResourceCount() const
{
    int count = 0;
    for (const CXEKResourcePart* part : parts)
        count += part->GetResourceCount();
    return count;
}

// Treats the parts as one continuous list in part order, the numbering that GetResourceCount
// totals. With parts of 3 and 4 resources, index 5 is not below 3, becomes 2, and picks the third
// resource of the second part.
CXEKIdObject* CXEKResourceSet::GetResourceAt(int index) const
{
    // A negative index would pass the "index < count" test and reach the first part, so it is
    // turned away here.
    if (index < 0)
        return nullptr;
    for (const CXEKResourcePart* part : parts) {
        const int count = part->GetResourceCount();
        if (index < count)
            return part->GetResourceAt(index);
        index -= count;
    }
    return nullptr;
}

// The count must be the number of filled entries, since only their strings are freed before the
// array goes.
void FreeFontInfoList(XEKFontListEntry* entries, int count)
{
    if (entries == nullptr || count <= 0)
        return;
    for (int i = 0; i < count; ++i) {
        delete[] entries[i].name;
        delete[] entries[i].filePath;
    }
    delete[] entries;
}

// Gathers pointers to the font descriptions of all parts first, so that the result array can be
// allocated once at its final size. The outputs are cleared up front and set only at the end, so a
// failure after the argument check leaves null and 0.
int CXEKResourceSet::GetFontInfoList(XEKFontListEntry** entries, int* count) const
{
    if (entries == nullptr || count == nullptr)
        return EngineResult::kInvalidArgument;
    *entries = nullptr;
    *count = 0;
    // Owns the description arrays until the function returns, because fonts points into them.
    // Growing this vector moves the owners, not the arrays, so those pointers stay valid.
    std::vector<std::unique_ptr<XEKFontRequest[]>> held;
    std::vector<const XEKFontRequest*> fonts;
    try {
        for (const CXEKResourcePart* part : parts) {
            XEKFontRequest* descriptions = nullptr;
            const int found = part->GetFontDescriptions(&descriptions);
            held.emplace_back(descriptions);
            for (int i = 0; i < found; ++i)
                fonts.push_back(&descriptions[i]);
        }
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    if (fonts.empty())
        return EngineResult::kOk;
    auto* made = new (std::nothrow) XEKFontListEntry[fonts.size()];
    if (made == nullptr)
        return EngineResult::kOutOfMemory;
    int filled = 0;
    for (const XEKFontRequest* font : fonts) {
        // filled is raised before the strings are made, so the cleanup below also covers the entry
        // that failed. Its unset strings are null by default, which delete[] accepts.
        XEKFontListEntry& entry = made[filled++];
        entry.name = WideStrDupN(font->name != nullptr ? font->name : L"", -1);
        entry.embedded = font->hasEmbeddedFont ? 1 : 0;
        entry.flags = font->encoding;
        if (!font->hasEmbeddedFont) {
            CWideString face;
            CWideString file;
            CXEKFont::FindSystemFont(font->name, face, nullptr, &file);
            if (!file.IsEmpty())
                entry.filePath = WideStrDupN(file.GetString(), -1);
        }
        // A missing font name was replaced by an empty string above, so null here is taken as lack
        // of memory.
        if (entry.name == nullptr) {
            FreeFontInfoList(made, filled);
            return EngineResult::kOutOfMemory;
        }
    }
    *entries = made;
    *count = filled;
    return EngineResult::kOk;
}

// Asks the security part about each part by name and changes only those for which it answers 0;
// listed parts keep their segment.
void CXEKResourceSet::SetSegment(int32_t value)
{
    CXEKDocContext* context = GetContext();
    CXEKSecurityPart* security = context != nullptr ? context->GetSecurity() : nullptr;
    if (security == nullptr || !security->IsEncrypted())
        return;
    for (CXEKResourcePart* part : parts)
        if (security->FindSegmentOfPartName(part->GetPartName()) == 0)
            part->SetSegment(value);
}

CXEKResourcePart* CXEKResourceSet::GetPartAt(int index) const
{
    return index >= 0 && index < GetPartCount() ? parts[static_cast<size_t>(index)] : nullptr;
}

// The cast is unchecked: this companion must belong to a CXEKResourceSet, as it does when made by
// that class's EnsureElement.
CXEKResourceSet& CXEKResourceSetElement::Owner() const { return *static_cast<CXEKResourceSet*>(m_owner); }

void CXEKResourceSetElement::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    for (CXEKResourcePart* part : Owner().parts)
        if (CXEKElement* element = part->GetElement())
            element->SetContext(context, copy);
    CXEKElement::SetContext(context, copy);
}

int CXEKResourceSetElement::AddResource(CXEKIdObject* resource, int loading, CXEKResourcePart** outPart)
{
    if (resource == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKResourceSet& set = Owner();
    // Making the first part needs a folder and a part namer, so adding to an empty set can fail
    // with NewPart's own codes, which are passed on unchanged.
    if (set.parts.empty()) {
        CXEKResourcePart* made = nullptr;
        if (const int result = AppendPart(&made); result != EngineResult::kOk)
            return result;
    }
    CXEKResourcePartElement* element = set.parts.back()->EnsureElement();
    if (element == nullptr)
        return EngineResult::kOutOfMemory;
    return Propagate(element->AddResource(resource, loading, outPart), kAddResourceFailed);
}

// Stops at the first part whose companion answers 1, so a duplicate in a later part stays. A part
// without a companion is skipped.
int CXEKResourceSetElement::RemoveResourceEx(int kind, int32_t id, int keepFiles, int release)
{
    CXEKResourceSet& set = Owner();
    for (CXEKResourcePart* part : set.parts)
        if (CXEKResourcePartElement* element = part->EnsureElement();
            element != nullptr && element->RemoveResourceEx(kind, id, keepFiles, release) == 1)
            return 1;
    // Only a parent that is itself a resource set is tried, through its companion, so the search
    // can climb further from there. A null parent or another kind of container ends it with 0.
    if (auto* parent = dynamic_cast<CXEKResourceSet*>(set.parentContainer))
        if (CXEKResourceSetElement* element = parent->EnsureElement())
            return element->RemoveResourceEx(kind, id, keepFiles, release);
    return 0;
}

int CXEKResourceSetElement::NewPart(int index, CXEKResourcePart** out)
{
    CXEKResourceSet& set = Owner();
    if (set.folder.IsEmpty())
        return kNewPartNoFolder;
    CXEKDocContext* context = set.GetContext();
    CXEKPartNamer* namer = context != nullptr ? context->GetPartNamer() : nullptr;
    if (namer == nullptr)
        return kNewPartNoNamer;
    CWideString name;
    if (const int result = namer->NewResPartName(set.folder, name); result != EngineResult::kOk)
        return Propagate(result, kNewPartName);
    std::unique_ptr<CXEKResourcePart> part(new (std::nothrow) CXEKResourcePart(&set, name.GetString(), &set));
    if (part == nullptr)
        return EngineResult::kOutOfMemory;
    part->SetParent(&set);
    part->page = set.page;
    part->SetFolder(L"Res");
    // Any index outside 0 to the part count means the end. With 3 parts, -1 and 7 both give
    // position 3, while 1 inserts before the second part.
    const size_t at = index < 0 || index > set.GetPartCount() ? set.parts.size() : static_cast<size_t>(index);
    try {
        set.parts.insert(set.parts.begin() + static_cast<std::ptrdiff_t>(at), part.get());
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    // out is written only after the insertion succeeded. It is a borrowed pointer: the part now
    // belongs to the list.
    if (out != nullptr)
        *out = part.get();
    part.release();
    SetModified();
    return EngineResult::kOk;
}

int CXEKResourceSetElement::AppendPart(CXEKResourcePart** out) { return NewPart(Owner().GetPartCount(), out); }

int CXEKResourceSetElement::RemovePart(int index)
{
    CXEKResourceSet& set = Owner();
    if (index < 0 || index >= set.GetPartCount())
        return EngineResult::kInvalidArgument;
    CXEKResourcePart* part = set.parts[static_cast<size_t>(index)];
    // The pointer leaves the list before the part is deleted, so the list does not hold a dangling
    // entry. A set that does not own its parts only forgets it.
    set.parts.erase(set.parts.begin() + index);
    if (set.ownsParts)
        delete part;
    SetModified();
    return EngineResult::kOk;
}

int CXEKResourceSetElement::WriteParts(int32_t format, int32_t version)
{
    CXEKResourceSet& set = Owner();
    for (CXEKResourcePart* part : set.parts) {
        CXEKResourcePartElement* element = part->EnsureElement();
        if (element == nullptr)
            return EngineResult::kOutOfMemory;
        if (const int result = element->WritePart(format, version); result != EngineResult::kOk)
            return Propagate(result, kWritePartFailed);
    }
    // The modified mark is cleared only when there is a context and it has no target package;
    // otherwise it stays as it was.
    CXEKDocContext* context = set.GetContext();
    if (context != nullptr && !context->HasTargetPackage())
        ForgetModified();
    return EngineResult::kOk;
}

int CXEKResourceSetElement::MovePartsFrom(CXEKResourceSet* source, CXEKDocContext* target, int32_t segment,
                                          const XEKFormRename* forms)
{
    if (source == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKPartNamer* namer = target != nullptr ? target->GetPartNamer() : nullptr;
    if (namer == nullptr)
        return kMoveNoNamer;
    CXEKResourceSet& set = Owner();
    // Room for all the moved parts is reserved before any of them is changed, so the insertion at
    // the end has no need to allocate.
    try {
        set.parts.reserve(set.parts.size() + source->parts.size());
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    // Text sizes are points: moved into a document of another unit, whose
    // pages scale the moved content by the ratio of the units, the glyphs
    // keep their size on the page only when their sizes take the ratio out.
    const CXEKDocContext* from = source->GetContext();
    // A source unit of 1 and a target unit of 0.5 give a scale of 2. Without a source context, or
    // with a target unit near 0, the scale is 1 and sizes stay as they are.
    const double unitRatio = from != nullptr && std::fabs(target->GetUnit()) >= kNearZeroUnit
                                 ? from->GetUnit() / target->GetUnit()
                                 : 1.0;
    for (CXEKResourcePart* part : source->parts) {
        CWideString path;
        if (const int result = namer->NewResPartName(set.folder, path); result != EngineResult::kOk)
            return Propagate(result, kMovePartName);
        CWideString folderName;
        if (const int result = namer->NewResFolderName(path, folderName); result != EngineResult::kOk)
            return Propagate(result, kMoveFolderName);
        // The resource folder lies beside the renamed part: for path /Doc/R.xml and folderName R,
        // resolved becomes /Doc/R/.
        CWideString resolved;
        GetParentFolder(path, resolved);
        resolved += folderName;
        resolved.AppendChar(L'/');
        // The resources copy their file parts under the new folder while
        // they still know where to read them.
        XEKPartCopyInfo copy;
        copy.folder = resolved.GetString();
        copy.sourceSegment = part->readSegment;
        copy.targetSegment = part->segment;
        copy.forms = forms;
        copy.scale = unitRatio;
        // Only the companion takes the copy instructions; without one the part merely joins the
        // target context.
        if (CXEKResourcePartElement* element = part->EnsureElement())
            element->SetContext(target, &copy);
        else
            part->SetContext(target);
        part->SetPartPath(path.GetString());
        part->SetFolder(resolved.GetString());
        part->SetSegment(segment);
        part->page = set.page;
        part->parentContainer = &set;
        part->SetParent(&set);
    }
    set.parts.insert(set.parts.end(), source->parts.begin(), source->parts.end());
    // The source keeps no pointers to parts it no longer owns: this set may
    // delete them while the source lives on.
    source->parts.clear();
    source->ownsParts = false;
    SetModified();
    return EngineResult::kOk;
}
