#include "Engine/VELM/Document/ResourceSet.h"

#include <memory>
#include <new>

#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/PageContent/Font.h"
#include "Engine/VELM/Structure/PartNamer.h"
#include "Engine/VELM/Structure/SecurityPart.h"

using EngineResult::Propagate;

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

void* CXEKResourceSet::QueryInterface(int interfaceId)
{
    if (interfaceId == 0)
        return this;
    if (interfaceId == 142 || interfaceId == 143)
        return EnsureElement();
    return nullptr;
}

int CXEKResourceSet::LoadParts(const std::vector<CWideString>* paths)
{
    if (paths == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKDocContext* context = GetContext();
    CXEKSecurityPart* security = context != nullptr ? context->GetSecurity() : nullptr;
    for (const CWideString& path : *paths) {
        std::unique_ptr<CXEKResourcePart> part(new (std::nothrow) CXEKResourcePart(this, path.GetString(), this));
        if (part == nullptr)
            return EngineResult::kOutOfMemory;
        part->SetParent(this);
        part->page = page;
        if (security != nullptr && security->IsEncrypted()) {
            const int32_t listed = security->FindSegmentOfPartName(path);
            if (listed == 0) {
                part->readSegment = readSegment;
                part->segment = readSegment;
            } else {
                part->segment = listed;
            }
        }
        // A part that cannot be read keeps what was bound; the log holds why.
        part->Load();
        try {
            parts.push_back(part.get());
        } catch (const std::bad_alloc&) {
            return EngineResult::kOutOfMemory;
        }
        part.release();
    }
    return EngineResult::kOk;
}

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

CXEKIdObject* CXEKResourceSet::GetResourceAt(int index) const
{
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

CXEKResourcePart* CXEKResourceSet::GetPartAt(int index) const
{
    return index >= 0 && index < GetPartCount() ? parts[static_cast<size_t>(index)] : nullptr;
}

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

int CXEKResourceSetElement::RemoveResourceEx(int kind, int32_t id, int keepFiles, int release)
{
    CXEKResourceSet& set = Owner();
    for (CXEKResourcePart* part : set.parts)
        if (CXEKResourcePartElement* element = part->EnsureElement();
            element != nullptr && element->RemoveResourceEx(kind, id, keepFiles, release) == 1)
            return 1;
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
    const size_t at = index < 0 || index > set.GetPartCount() ? set.parts.size() : static_cast<size_t>(index);
    try {
        set.parts.insert(set.parts.begin() + static_cast<std::ptrdiff_t>(at), part.get());
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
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
    CXEKDocContext* context = set.GetContext();
    if (context != nullptr && !context->HasTargetPackage())
        ForgetModified();
    return EngineResult::kOk;
}

int CXEKResourceSet::GetFontInfoList(XEKFontInfo** list, int* count) const
{
    if (list == nullptr || count == nullptr)
        return EngineResult::kInvalidArgument;
    *list = nullptr;
    *count = 0;
    std::vector<const CXEKFont*> fonts;
    for (int i = 0, n = GetResourceCount(); i < n; ++i)
        if (const CXEKIdObject* resource = GetResourceAt(i);
            resource != nullptr && resource->GetResourceKind() == kXEKKindFont)
            fonts.push_back(static_cast<const CXEKFont*>(resource));
    if (fonts.empty())
        return EngineResult::kOk;
    auto* out = new (std::nothrow) XEKFontInfo[fonts.size()];
    if (out == nullptr)
        return EngineResult::kOutOfMemory;
    for (size_t i = 0; i < fonts.size(); ++i) {
        out[i].id = fonts[i]->id;
        out[i].fontName = fonts[i]->fontName;
        out[i].familyName = fonts[i]->familyName;
        out[i].italic = fonts[i]->italic;
        out[i].weight = fonts[i]->weight;
        out[i].embedded = fonts[i]->embeddedFont != nullptr;
    }
    *list = out;
    *count = static_cast<int>(fonts.size());
    return EngineResult::kOk;
}

void CXEKResourceSet::FreeFontInfoList(XEKFontInfo* list, int /*count*/) { delete[] list; }
