/*
 * Keeps one schema set per version and profile for the whole process and builds each set's
 * descriptor trees on first request. A getter passes its root's number to GetRoot, which runs the
 * matching builder under the build lock and keeps the answer in the set's slot for later calls.
 * While a builder runs, it calls back here for descriptors through the CXEKSchema adders and for
 * the action and layer groups through the cached getters. The set holds one reference to each real
 * descriptor it keeps and drops it on destruction; the shared null descriptors are never counted.
 */
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"

#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

#include "Engine/VELM/Binding/ElementDesc.h"
#include "Engine/VELM/Binding/Schema.h"
#include "Engine/VELM/Binding/Schemas/SchemaRoots.h"

namespace {

// The one lock of the registry and of every build: installers also write
// the process-wide null descriptors, so no two builds may overlap.
std::mutex& BuildLock()
{
    // The mutex is not recursive: code that already runs under it, such as a builder, must not
    // call Get, GetRoot or GetMainHeaderSchema, or it blocks on itself.
    static std::mutex lock;
    return lock;
}

bool IsSchemaSetReal(const CXEKBindDesc* desc) { return desc != nullptr && !desc->IsNull(); }

template <class Desc>
void ReleaseOwned(Desc*& desc)
{
    // Must mirror the test made before AddRef, so that a null descriptor kept in a slot is not
    // released without a reference having been taken.
    if (IsSchemaSetReal(desc))
        desc->Release();
    desc = nullptr;
}

} // namespace

// The registry owns the set, so callers must not delete it; equal arguments give the same pointer.
// Null means memory ran out.
CXEKSchemaSet* CXEKSchemaSet::Get(int32_t version, int32_t profile)
{
    // The process-wide descriptors are made before the registry, so they
    // outlive it when the sets release their trees at exit.
    static const bool staticsFirst = (CXEKNullElementDesc::Get(), CXEKNullAttributeDesc::Get(),
                                      CXEKNullValueDesc::Get(), XEKMainElementDesc(), true);
    (void)staticsFirst;
    static std::map<std::pair<int32_t, uint32_t>, std::unique_ptr<CXEKSchemaSet>> registry;
    std::lock_guard<std::mutex> guard(BuildLock());
    try {
        // The lookup inserts an empty entry for a new key. If making the set then throws, the
        // entry stays empty, and the next call finds it null and tries again.
        std::unique_ptr<CXEKSchemaSet>& set = registry[{version, static_cast<uint32_t>(profile)}];
        if (set == nullptr)
            set = std::make_unique<CXEKSchemaSet>(version, profile);
        return set.get();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

CXEKSchemaSet::~CXEKSchemaSet()
{
    for (CXEKElementDesc*& root : m_roots)
        ReleaseOwned(root);
    ReleaseOwned(m_action);
    ReleaseOwned(m_layer);
}

const CXEKElementDesc* CXEKSchemaSet::GetMainHeaderSchema()
{
    std::lock_guard<std::mutex> guard(BuildLock());
    // One header serves all sets, since it depends on no version or profile. A null from the
    // builder is not final: the next call builds again.
    static CXEKElementDesc* header = nullptr;
    if (header == nullptr)
        header = XEKBuildMainHeader();
    return header;
}

const CXEKElementDesc* CXEKSchemaSet::GetRoot(Root which)
{
    // Held through the whole build, so a second thread asking for the same root waits and then
    // finds the slot filled.
    std::lock_guard<std::mutex> guard(BuildLock());
    CXEKElementDesc*& root = m_roots[which];
    // Only a null pointer means "not built yet". A builder that answers the shared null
    // descriptor, as XEKBuildPageSchema does, fills the slot too and is not run again.
    if (root != nullptr)
        return root;
    try {
        CXEKElementDesc* built = nullptr;
        switch (which) {
        case kMainRoot:
            built = XEKBuildMainSchema(this);
            break;
        case kDocumentRoot:
            built = XEKBuildDocumentSchema(this);
            break;
        case kDocumentOutlineRoot:
            built = XEKBuildDocumentOutlineSchema(this);
            break;
        case kDocumentPagesRoot:
            built = XEKBuildDocumentPagesSchema(this);
            break;
        case kPageRoot:
            built = XEKBuildPageSchema(this);
            break;
        case kStyleTableRoot:
            built = XEKBuildStyleTableSchema(this);
            break;
        case kFormsRoot:
            built = XEKBuildFormsSchema(this);
            break;
        case kStoryRoot:
            built = XEKBuildStorySchema(this);
            break;
        case kSignatureRoot:
            built = XEKBuildSignatureSchema(this);
            break;
        case kSecurityRoot:
            built = XEKBuildSecuritySchema(this);
            break;
        case kResRoot:
            built = XEKBuildResSchema(this);
            break;
        case kRootCount:
            break;
        }
        // The slot is written only after the builder has returned, so a std::bad_alloc on the way
        // leaves it null and a later call starts the build afresh.
        if (IsSchemaSetReal(built))
            built->AddRef();
        root = built;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return root;
}

const CXEKElementDesc* CXEKSchemaSet::GetMainSchema() { return GetRoot(kMainRoot); }

const CXEKElementDesc* CXEKSchemaSet::GetDocumentSchema() { return GetRoot(kDocumentRoot); }

const CXEKElementDesc* CXEKSchemaSet::GetDocumentOutlineSchema() { return GetRoot(kDocumentOutlineRoot); }

const CXEKElementDesc* CXEKSchemaSet::GetDocumentPagesSchema() { return GetRoot(kDocumentPagesRoot); }

const CXEKElementDesc* CXEKSchemaSet::GetPageSchema() { return GetRoot(kPageRoot); }

const CXEKElementDesc* CXEKSchemaSet::GetStyleTableSchema() { return GetRoot(kStyleTableRoot); }

const CXEKElementDesc* CXEKSchemaSet::GetFormsSchema() { return GetRoot(kFormsRoot); }

const CXEKElementDesc* CXEKSchemaSet::GetStorySchema() { return GetRoot(kStoryRoot); }

const CXEKElementDesc* CXEKSchemaSet::GetSignatureSchema() { return GetRoot(kSignatureRoot); }

const CXEKElementDesc* CXEKSchemaSet::GetSecuritySchema() { return GetRoot(kSecurityRoot); }

const CXEKElementDesc* CXEKSchemaSet::GetResSchema() { return GetRoot(kResRoot); }

// Takes no lock, because builders call it from inside GetRoot, which holds it; any other caller
// must hold the build lock itself. The parents in one set all get the same descriptor, so a change
// to it shows under each of them.
CXEKElementDesc* CXEKSchemaSet::CachedActionElement()
{
    if (m_action == nullptr) {
        m_action = XEKBuildActionElement(this);
        if (IsSchemaSetReal(m_action))
            m_action->AddRef();
    }
    return m_action;
}

// Same contract as CachedActionElement: the build lock must be held, and a std::bad_alloc from the
// builder passes through to GetRoot, leaving the group unset.
CXEKElementDesc* CXEKSchemaSet::CachedLayerElement()
{
    if (m_layer == nullptr) {
        m_layer = XEKBuildLayerElement(this);
        if (IsSchemaSetReal(m_layer))
            m_layer->AddRef();
    }
    return m_layer;
}

CXEKElementDesc* CXEKSchema::AddElement(const CXEKSchemaSet* set, const wchar_t* name, int occurs, uint32_t profileMask,
                                        int32_t since, int32_t deprecatedFrom)
{
    // An entry introduced at 0x101 is refused for a set of version 0x100 and made for 0x101.
    // Refusal answers a descriptor rather than null, so builders can go on chaining calls without
    // a test.
    if (set->GetVersion() < since || (set->GetProfile() == 0 && profileMask == 0))
        return CXEKNullElementDesc::Get();
    auto* desc = new CXEKElementDesc(name, occurs);
    // Deprecation marks the entry but does not remove it: with a bound of 0x102, a set of version
    // 0x102 still gets the descriptor, flagged.
    desc->SetDeprecated(set->GetVersion() >= deprecatedFrom);
    return desc;
}

CXEKAttributeDesc* CXEKSchema::AddAttribute(const CXEKSchemaSet* set, const wchar_t* name, int use,
                                            uint32_t profileMask, int32_t since, int32_t deprecatedFrom)
{
    if (set->GetVersion() < since || (set->GetProfile() == 0 && profileMask == 0))
        return CXEKNullAttributeDesc::Get();
    auto* desc = new CXEKAttributeDesc(name, use);
    desc->SetDeprecated(set->GetVersion() >= deprecatedFrom);
    return desc;
}

CXEKValueDesc* CXEKSchema::AddTextValue(const CXEKSchemaSet* set, uint32_t profileMask, int32_t since,
                                        int32_t deprecatedFrom)
{
    if (set->GetVersion() < since || (set->GetProfile() == 0 && profileMask == 0))
        return CXEKNullValueDesc::Get();
    auto* desc = new CXEKValueDesc();
    desc->SetDeprecated(set->GetVersion() >= deprecatedFrom);
    return desc;
}

// Needs no set, which lets the header schema be built apart from any version.
CXEKAttributeDesc* CXEKSchema::AddHeaderAttribute(const wchar_t* name)
{
    return new CXEKAttributeDesc(name, kXEKUseRequired);
}
