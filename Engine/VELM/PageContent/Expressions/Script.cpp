/*
 * Implements a script resource and the companion that edits, copies and saves it. The script holds
 * the data; the companion keeps no copy, changes it through Script(), and calls SetModified only
 * once an edit has gone through. The include list may be null, which counts as zero includes, so
 * index checks go through GetIncludeCount before the list is touched. FinishLoad checks the
 * references after reading, SetContext renumbers them for a copy, and WriteXML saves language 0
 * only.
 */
#include "Engine/VELM/PageContent/Expressions/Script.h"

#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/IDMap.h"
#include "Engine/VELM/Diag/IXEKDiagLog.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "Engine/VELM/XML/XMLWriter.h"

namespace {

constexpr int kUnresolvedInclude = 1134;
constexpr int32_t kFullProfile = 16;
constexpr int32_t kScriptFormat12 = 0x102;

} // namespace

// The script owns the include list; deleting it is harmless when no include was ever added.
CXEKScript::~CXEKScript() { delete include; }

CXEKElement* CXEKScript::GetElement() { return EnsureElement(); }

CXEKScriptElement* CXEKScript::EnsureElement() { return EnsureCompanion<CXEKScriptElement>(); }

void* CXEKScript::QueryInterface(int interfaceId)
{
    switch (interfaceId) {
    case kInterfaceId:
        return static_cast<IXEKScript*>(this);
    // With several base classes, each interface sits at its own address inside the object. The
    // cast to the exact interface must come before the pointer turns into void*, or the caller
    // would call through the wrong table.
    case kEditInterfaceId: {
        CXEKScriptElement* element = EnsureElement();
        return element != nullptr ? static_cast<IXEKScriptEditor*>(element) : nullptr;
    }
    default:
        return CXEKIdObject::QueryInterface(interfaceId);
    }
}

int CXEKScript::GetInclude(int index, int32_t* id) const
{
    // A null list counts as 0 here, so every index is refused and the dereference below never
    // meets null.
    if (index < 0 || index >= GetIncludeCount())
        return EngineResult::kInvalidArgument;
    if (id != nullptr)
        *id = (*include)[static_cast<size_t>(index)].refID;
    return EngineResult::kOk;
}

int CXEKScript::FinishLoad(CXEKResourceCluster* collection)
{
    if (collection == nullptr)
        return EngineResult::kFailed;
    const CXEKResourcePart* part = collection->GetResourcePart();
    if (include != nullptr) {
        // An include that cannot be found is reported and the loop goes on, so one load names
        // every missing script, and the script's own ID is still registered.
        for (const XEKScriptInclude& entry : *include) {
            if (part == nullptr || part->FindResource(entry.refID, kXEKKindScript) == nullptr)
                XEKReportModelError(this, kUnresolvedInclude, nullptr, entry.refID, kXEKDiagError);
        }
    }
    return RegisterId(collection);
}

void CXEKScriptElement::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    CXEKScript& script = Script();
    // Without a context or an ID map the includes keep their numbers. Translation happens in
    // place, so running it twice with a map would translate IDs that are already new. A refID of 0
    // is left as it is.
    const CXEKIDMap* map = context != nullptr ? context->GetIDMap() : nullptr;
    if (map != nullptr && script.include != nullptr)
        for (XEKScriptInclude& entry : *script.include)
            if (entry.refID != 0)
                entry.refID = map->Translate(entry.refID);
    CXEKIdObjectElement::SetContext(context, copy);
}

void* CXEKScriptElement::QueryInterface(int interfaceId)
{
    switch (interfaceId) {
    case CXEKScript::kEditInterfaceId:
        return static_cast<IXEKScriptEditor*>(this);
    case CXEKScript::kInterfaceId:
        return static_cast<IXEKScript*>(&Script());
    default:
        return CXEKIdObjectElement::QueryInterface(interfaceId);
    }
}

void CXEKScriptElement::SetLanguageType(int32_t value)
{
    Script().languageType = value;
    SetModified();
}

int CXEKScriptElement::SetCode(const wchar_t* value)
{
    // When the assignment fails, the script is not marked as modified.
    if (!Script().code.AssignRaw(value != nullptr ? value : L""))
        return EngineResult::kOutOfMemory;
    SetModified();
    return EngineResult::kOk;
}

int CXEKScriptElement::SetInclude(int index, int32_t id)
{
    CXEKScript& script = Script();
    if (index < 0 || index >= script.GetIncludeCount())
        return EngineResult::kInvalidArgument;
    (*script.include)[static_cast<size_t>(index)].refID = id;
    SetModified();
    return EngineResult::kOk;
}

int CXEKScriptElement::AppendInclude(int32_t id) { return AddInclude(Script().GetIncludeCount(), id); }

// A negative index appends too. With 3 includes, index 1 inserts before the second entry, while
// -1, 3 and 7 all insert at position 3, the end. If the insertion runs out of memory, a list
// created just before stays behind empty, which still counts as zero includes.
int CXEKScriptElement::AddInclude(int index, int32_t id)
{
    CXEKScript& script = Script();
    if (script.include == nullptr && (script.include = new (std::nothrow) std::vector<XEKScriptInclude>) == nullptr)
        return EngineResult::kOutOfMemory;
    const int count = script.GetIncludeCount();
    const int at = index < 0 || index >= count ? count : index;
    try {
        script.include->insert(script.include->begin() + at, XEKScriptInclude{id});
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    SetModified();
    return EngineResult::kOk;
}

// The target is the entry's final position, counted after it has been taken out. With A B C D,
// moving 0 to 2 gives B C D and then B C A D; moving 3 to 1 gives A D B C.
int CXEKScriptElement::MoveInclude(int from, int to)
{
    CXEKScript& script = Script();
    if (script.include == nullptr)
        return EngineResult::kFailed;
    const int count = script.GetIncludeCount();
    if (from < 0 || to < 0 || from >= count || to >= count || from == to)
        return EngineResult::kInvalidArgument;
    const XEKScriptInclude moved = (*script.include)[static_cast<size_t>(from)];
    script.include->erase(script.include->begin() + from);
    // After the erase, the largest allowed target equals the new size, which is a valid place to
    // insert. The vector keeps its capacity across the erase, so this insert needs no new memory.
    script.include->insert(script.include->begin() + to, moved);
    SetModified();
    return EngineResult::kOk;
}

int CXEKScriptElement::RemoveInclude(int index)
{
    CXEKScript& script = Script();
    if (index < 0 || index >= script.GetIncludeCount())
        return EngineResult::kInvalidArgument;
    // Removing the last include leaves an empty list, not a null one.
    script.include->erase(script.include->begin() + index);
    SetModified();
    return EngineResult::kOk;
}

int CXEKScriptElement::WriteXML(CXMLWriter* writer, int32_t profile, int32_t version)
{
    if (profile != kFullProfile)
        return kBadProfile;
    if (version < kScriptFormat12)
        return kBadVersion;
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    // Only a plain 1 is replaced by this method's location code; other failures pass through
    // unchanged. The ID is written before the language is checked, so a refused language leaves
    // output already begun in the writer.
    if (const int r = WriteId(writer); r != EngineResult::kOk)
        return r == 1 ? kWriteId : r;
    const CXEKScript& script = Script();
    if (script.languageType != 0)
        return kBadLanguage;
    if (WriteTextAttribute(*writer, L"LanguageType", L"JavaScript") != 0)
        return kWriteLanguage;
    for (int i = 0; i < script.GetIncludeCount(); ++i) {
        // The calls are chained so that the first failure stops the rest. The order matters: RefID
        // must be written while its Include element is still open.
        if (writer->StartElement(L"Include") != 0 ||
            WriteIntAttribute(*writer, L"RefID", (*script.include)[static_cast<size_t>(i)].refID) != 0 ||
            writer->EndElement(L"Include") != 0)
            return kWriteInclude;
    }
    if (WriteTextElement(*writer, L"Code", script.code) != 0)
        return kWriteCode;
    return EngineResult::kOk;
}
