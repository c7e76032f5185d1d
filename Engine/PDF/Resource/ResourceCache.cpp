#include "Engine/PDF/Resource/ResourceCache.h"

#include "Engine/PDF/Graphics/ColorSpace.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/NamePool.h"
#include "Engine/PDF/Object/PdfValue.h"
#include "Engine/PDF/Parser/Parser.h"

CDPKResourceCache::~CDPKResourceCache() { Clear(); }

CDPKColorSpace* CDPKResourceCache::GetColorSpaceByRef(const CDPKValue& reference)
{
    int number = 0;
    int generation = 0;
    if (!reference.GetRef(number, generation))
        return nullptr;
    const auto key = std::make_pair(number, generation);
    const auto found = m_colorSpacesByRef.find(key);
    if (found != m_colorSpacesByRef.end()) {
        found->second->AddRef();
        return found->second;
    }
    CDPKValue resolved;
    CDPKValue::Resolve(resolved, reference, m_document);
    // A reference to nothing must not become the DeviceGray that an empty
    // value would make.
    if (resolved.IsNull() || resolved.IsNone())
        return nullptr;
    CDPKColorSpace* space = CDPKColorSpace::Create(resolved);
    if (space == nullptr)
        return nullptr;
    space->AddRef();
    m_colorSpacesByRef.emplace(key, space);
    space->AddRef();
    return space;
}

CDPKColorSpace* CDPKResourceCache::GetNamedColorSpace(const char* name)
{
    if (name == nullptr)
        return nullptr;
    const auto found = m_colorSpacesByName.find(name);
    if (found != m_colorSpacesByName.end()) {
        found->second->AddRef();
        return found->second;
    }
    CDPKNamePool* pool = m_document != nullptr ? m_document->GetNamePool() : nullptr;
    const char* handle = pool != nullptr ? pool->Intern(name) : DPKFindBuiltinName(name);
    if (handle == nullptr)
        return nullptr;
    CDPKValue value;
    value.SetName(handle);
    CDPKColorSpace* space = CDPKColorSpace::Create(value);
    if (space == nullptr)
        return nullptr;
    space->AddRef();
    m_colorSpacesByName.emplace(name, space);
    space->AddRef();
    return space;
}

void CDPKResourceCache::Clear()
{
    for (auto& entry : m_colorSpacesByRef)
        entry.second->Release();
    m_colorSpacesByRef.clear();
    for (auto& entry : m_colorSpacesByName)
        entry.second->Release();
    m_colorSpacesByName.clear();
}
