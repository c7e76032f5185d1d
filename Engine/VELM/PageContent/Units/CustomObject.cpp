/*
 * Keeps one application's typed properties as a list of string pairs and writes them as XML. The
 * list is created by the first SetProperty, so a null list and an empty one both mean no
 * properties. Lookup and setting stop at the first pair of a type, while removal takes out each
 * match. Write walks the list in insertion order and stops at the first step that fails.
 */
#include "Engine/VELM/PageContent/Units/CustomObject.h"

#include <cwchar>
#include <memory>
#include <new>

#include "Engine/VELM/XML/XMLWriter.h"

using EngineResult::Propagate;

namespace {

// The comparison is case-sensitive. A null entry matches nothing, but the type must not be null,
// because wcscmp reads it.
bool SameType(const XEKPropertyPair* entry, const wchar_t* type)
{
    return entry != nullptr && std::wcscmp(entry->type.GetString(), type) == 0;
}

} // namespace

void CXEKCustomObject::Init(const wchar_t* name, const wchar_t* version)
{
    appName = name;
    appVersion = version;
    Release();
}

int CXEKCustomObject::GetProperty(int index, const wchar_t** type, const wchar_t** data) const
{
    // A rejected index leaves both outputs untouched, unlike FindProperty, which clears its output
    // first.
    if (index < 0 || index >= GetPropertyCount())
        return EngineResult::kFailed;
    const XEKPropertyPair* entry = (*property)[static_cast<size_t>(index)];
    if (type != nullptr)
        *type = entry->type.GetString();
    if (data != nullptr)
        *data = entry->data.GetString();
    return EngineResult::kOk;
}

int CXEKCustomObject::FindProperty(const wchar_t* type, const wchar_t** data) const
{
    if (data != nullptr)
        *data = nullptr;
    if (type == nullptr || property == nullptr)
        return EngineResult::kFailed;
    for (const XEKPropertyPair* entry : *property) {
        if (SameType(entry, type)) {
            if (data != nullptr)
                *data = entry->data.GetString();
            return EngineResult::kOk;
        }
    }
    return EngineResult::kFailed;
}

int CXEKCustomObject::SetProperty(const wchar_t* type, const wchar_t* data)
{
    if (property != nullptr)
        for (XEKPropertyPair* entry : *property)
            if (SameType(entry, type)) {
                entry->data = data;
                return EngineResult::kOk;
            }
    try {
        // A new list stays with this local owner until the entry is in it, so running out of
        // memory leaves property null.
        std::unique_ptr<std::vector<XEKPropertyPair*>> made;
        if (property == nullptr)
            made.reset(new std::vector<XEKPropertyPair*>());
        std::unique_ptr<XEKPropertyPair> entry(new XEKPropertyPair());
        entry->type = type;
        entry->data = data;
        std::vector<XEKPropertyPair*>& list = property != nullptr ? *property : *made;
        // The entry is released only after push_back returns: if growing the list throws, the
        // unique_ptr still frees it.
        list.push_back(entry.get());
        entry.release();
        if (made != nullptr)
            property = made.release();
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    return EngineResult::kOk;
}

int CXEKCustomObject::RemoveProperty(const wchar_t* type)
{
    if (property == nullptr || property->empty())
        return kRemoveNoProperties;
    bool removed = false;
    // Runs from the back so that an erase shifts only entries already checked. With three entries
    // i takes the values 2, 1 and 0, because the test compares i before decrementing it.
    for (size_t i = property->size(); i-- > 0;) {
        if (type != nullptr && SameType((*property)[i], type)) {
            delete (*property)[i];
            property->erase(property->begin() + static_cast<std::ptrdiff_t>(i));
            removed = true;
        }
    }
    return removed ? EngineResult::kOk : kRemoveNoMatch;
}

int CXEKCustomObject::Write(CXMLWriter* writer) const
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    // Also guards the loop below, since a null list counts as zero properties.
    if (GetPropertyCount() == 0)
        return kWriteNoProperties;
    // Both attributes go out before the first Property child, because XML attributes belong to the
    // start tag of the element that is still open.
    if (const int result = WriteTextAttribute(*writer, L"AppName", appName); result != 0)
        return Propagate(result, kWriteAppName);
    if (const int result = WriteTextAttribute(*writer, L"AppVersion", appVersion); result != 0)
        return Propagate(result, kWriteAppVersion);
    for (const XEKPropertyPair* entry : *property) {
        if (const int result = writer->StartElement(L"Property"); result != 0)
            return Propagate(result, kWritePropertyStart);
        if (const int result = WriteTextAttribute(*writer, L"Type", entry->type); result != 0)
            return Propagate(result, kWritePropertyType);
        if (const int result = WriteTextAttribute(*writer, L"Data", entry->data); result != 0)
            return Propagate(result, kWritePropertyData);
        if (const int result = writer->EndElement(L"Property"); result != 0)
            return Propagate(result, kWritePropertyEnd);
    }
    return EngineResult::kOk;
}
