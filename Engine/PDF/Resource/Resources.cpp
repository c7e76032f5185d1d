#include "Engine/PDF/Resource/Resources.h"

#include <new>

#include "Engine/PDF/Graphics/ColorSpace.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Resource/ResourceCache.h"

namespace {

const char* const kCategoryKeys[kDPKResCategoryCount] = {
    DPKNames::Font, DPKNames::XObject, DPKNames::ColorSpace, DPKNames::Pattern, DPKNames::Shading, DPKNames::ExtGState,
};

// Made afresh, one reference for the caller.
CDPKColorSpace* CreateHeld(const CDPKValue& value)
{
    CDPKColorSpace* space = CDPKColorSpace::Create(value);
    if (space != nullptr)
        space->AddRef();
    return space;
}

} // namespace

void CDPKResources::Init(void* document, const CDPKValue* resources, CDPKResources* parent, CDPKResourceCache* cache,
                         bool skipImages)
{
    Clear();
    m_document = document;
    m_parent = parent;
    m_cache = cache;
    m_skipImages = skipImages;
    if (resources == nullptr || !resources->IsDict())
        return;
    m_resources = *resources;
    const CDPKDict* dict = resources->GetDict();
    for (int category = 0; category < kDPKResCategoryCount; ++category) {
        CDPKValue entry;
        dict->Get(entry, kCategoryKeys[category]);
        if (entry.IsDict())
            m_categories[category] = entry;
    }
}

void CDPKResources::Clear()
{
    m_resources.SetNone();
    for (CDPKValue& category : m_categories)
        category.SetNone();
}

void CDPKResources::GetCategoryDict(CDPKValue& out, int category) const
{
    if (category < 0 || category >= kDPKResCategoryCount)
        out.SetNone();
    else
        out = m_categories[category];
}

void CDPKResources::Walk(CDPKValue& out, int category, const char* name, bool references) const
{
    out.SetNone();
    if (category < 0 || category >= kDPKResCategoryCount || name == nullptr)
        return;
    for (const CDPKResources* level = this; level != nullptr; level = level->m_parent) {
        CDPKDict* dict = level->m_categories[category].GetDict();
        if (dict == nullptr)
            continue;
        CDPKValue entry;
        if (references)
            dict->GetRawByName(entry, name);
        else
            dict->GetByName(entry, name);
        // A PDF null counts as missing; so does a direct entry when a
        // reference is wanted.
        if (references ? entry.IsRef() : !entry.IsNull() && !entry.IsNone()) {
            out = entry;
            return;
        }
    }
}

void CDPKResources::Lookup(CDPKValue& out, int category, const char* name) const { Walk(out, category, name, false); }

void CDPKResources::LookupRef(CDPKValue& out, int category, const char* name) const { Walk(out, category, name, true); }

CDPKColorSpace* CDPKResources::GetColorSpace(const char* name)
{
    if (name == nullptr)
        return nullptr;
    CDPKValue reference;
    LookupRef(reference, kDPKResColorSpace, name);
    if (reference.IsRef())
        return m_cache != nullptr ? m_cache->GetColorSpaceByRef(reference) : nullptr;
    CDPKValue value;
    Lookup(value, kDPKResColorSpace, name);
    if (!value.IsNone())
        return CreateHeld(value);
    return m_cache != nullptr ? m_cache->GetNamedColorSpace(name) : nullptr;
}

CDPKFont* CDPKResources::GetFont(const char* name, int loadMode)
{
    if (name == nullptr || m_cache == nullptr)
        return nullptr;
    CDPKValue reference;
    LookupRef(reference, kDPKResFont, name);
    if (reference.IsRef())
        return m_cache->LoadFont(reference, name, loadMode);
    CDPKValue value;
    Lookup(value, kDPKResFont, name);
    if (value.IsDict())
        return m_cache->LoadFont(value, name, loadMode);
    return nullptr;
}

CDPKColorSpace* CDPKResources::GetColorSpaceFromValue(const CDPKValue& value)
{
    if (value.IsArray())
        return CreateHeld(value);
    if (value.IsRef())
        return m_cache != nullptr ? m_cache->GetColorSpaceByRef(value) : nullptr;
    if (value.IsName())
        return GetColorSpace(value.GetName());
    return nullptr;
}
