/*
 * Builds the tree of schema descriptors and runs their functors on the objects being bound. While
 * the tree is built, an element takes a reference on each real descriptor it accepts, except
 * itself, and gives children and attributes a bit from one shared numbering. While binding, a name
 * is looked up to a slot, the element's object is created, attributes and text are converted into
 * it, and it is then attached to its parent or discarded. Functors report failure by status, and
 * the code here settles which created object is released or discarded.
 */
#include "Engine/VELM/Binding/ElementDesc.h"

#include <cwchar>

#include "Engine/Base/EngineResult.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

constexpr int kElementDescFile = EngineResult::LocationFile::kXEKSaxHandler;
constexpr int kBindNoConverter = Location(kElementDescFile, 10);
constexpr int kBindConvertFailed = Location(kElementDescFile, 11);
constexpr int kBindSetFailed = Location(kElementDescFile, 12);
constexpr int kAttachSetFailed = Location(kElementDescFile, 13);

bool IsReal(const CXEKBindDesc* desc) { return desc != nullptr && !desc->IsNull(); }

// Searches in order of addition, so the earlier of two equal names wins. The result points into
// the vector and does not outlast a later addition to it.
const CXEKElementDesc::Slot* FindSlot(const std::vector<CXEKElementDesc::Slot>& slots, const wchar_t* name)
{
    if (name == nullptr)
        return nullptr;
    for (const CXEKElementDesc::Slot& slot : slots) {
        // The first character settles most mismatches without a call.
        const wchar_t* own = slot.desc->GetName();
        if (own != nullptr && own[0] == name[0] && std::wcscmp(own, name) == 0)
            return &slot;
    }
    return nullptr;
}

} // namespace

CXEKBindDesc::~CXEKBindDesc() { ReleaseFunctors(); }

// Left to the members, the order would be setter, converter, target. Here the converter goes first
// and the setter last.
void CXEKBindDesc::ReleaseFunctors()
{
    m_converter.reset();
    m_target.reset();
    m_setter.reset();
}

void CXEKBindDesc::Release()
{
    // The null descriptors live for the whole process.
    if (IsNull())
        return;
    // A new descriptor starts at 0, so releasing one that nobody holds deletes it too. With two
    // parents the count goes 2, 1, 0 and the second release deletes.
    if (--m_refCount <= 0)
        delete this;
}

// The flag sits above the low 16 bits, so a use of 3 becomes 0x10003 and GetUse still answers 3.
void CXEKBindDesc::SetDeprecated(bool deprecated) { m_use = (m_use & 0xFFFF) | (deprecated ? (1 << 16) : 0); }

// Without a target nothing is bound and the result is success. Otherwise each path after Create
// ends in exactly one Discard, on failure, or one Release, on success.
int CXEKBindDesc::BindValue(void* object, const CXEKBindValue& value) const
{
    if (m_target == nullptr)
        return EngineResult::kOk;
    void* destination = m_target->Create(object);
    if (m_converter == nullptr) {
        m_target->Discard(&destination);
        return kBindNoConverter;
    }
    int result = m_converter->Convert(destination, value);
    if (result != EngineResult::kOk) {
        m_target->Discard(&destination);
        return Propagate(result, kBindConvertFailed);
    }
    if (m_setter != nullptr) {
        result = m_setter->Set(object, CXEKBindValue::Object(destination));
        if (result != EngineResult::kOk) {
            m_target->Discard(&destination);
            return Propagate(result, kBindSetFailed);
        }
    }
    m_target->Release(&destination);
    return EngineResult::kOk;
}

CXEKElementDesc::~CXEKElementDesc() { ReleaseContent(); }

void CXEKElementDesc::ReleaseContent()
{
    for (Slot& slot : m_children) {
        // AddChild takes no reference for an element that is its own child, so none is given back
        // here.
        if (slot.desc != this)
            slot.desc->Release();
    }
    for (Slot& slot : m_attributes)
        slot.desc->Release();
    if (m_value != nullptr)
        m_value->Release();
    m_value = nullptr;
    m_children.clear();
    m_attributes.clear();
    // The required lists repeat slots already released above and hold no references of their own.
    m_requiredChildren.clear();
    m_requiredAttributes.clear();
    m_startHook.reset();
    m_endHook.reset();
    ReleaseFunctors();
}

CXEKElementDesc* CXEKElementDesc::AddChild(CXEKElementDesc* child)
{
    if (!IsReal(child))
        return this;
    // Children and attributes share one numbering: after two children and one attribute the next
    // addition gets bit 3, whichever kind it is.
    const Slot slot{child, static_cast<uint32_t>(m_children.size() + m_attributes.size())};
    child->m_bitIndex = slot.bit;
    if (child != this)
        child->AddRef();
    m_children.push_back(slot);
    if (child->IsRequired())
        m_requiredChildren.push_back(slot);
    return this;
}

CXEKElementDesc* CXEKElementDesc::AddAttribute(CXEKAttributeDesc* attribute)
{
    if (!IsReal(attribute))
        return this;
    const Slot slot{attribute, static_cast<uint32_t>(m_children.size() + m_attributes.size())};
    attribute->m_bitIndex = slot.bit;
    attribute->AddRef();
    m_attributes.push_back(slot);
    if (attribute->IsRequired())
        m_requiredAttributes.push_back(slot);
    return this;
}

CXEKElementDesc* CXEKElementDesc::SetValue(CXEKValueDesc* value)
{
    if (!IsReal(value))
        return this;
    // Taken before the old one is released, so setting the same descriptor again goes from 1 to 2
    // and back instead of deleting it.
    value->AddRef();
    if (m_value != nullptr)
        m_value->Release();
    m_converter.reset();
    m_value = value;
    return this;
}

const CXEKElementDesc::Slot* CXEKElementDesc::FindChild(const wchar_t* name) const
{
    return FindSlot(m_children, name);
}

const CXEKElementDesc::Slot* CXEKElementDesc::FindAttribute(const wchar_t* name) const
{
    return FindSlot(m_attributes, name);
}

int CXEKElementDesc::BindAttribute(const Slot& slot, void* object, const CXEKBindValue& value) const
{
    // The cast holds only for slots from the attribute list, as FindAttribute returns them.
    return static_cast<const CXEKAttributeDesc*>(slot.desc)->Bind(object, value);
}

int CXEKElementDesc::BindText(void* object, const CXEKBindValue& value) const
{
    if (m_value != nullptr)
        return m_value->Bind(object, value);
    if (m_converter != nullptr)
        return Propagate(m_converter->Convert(object, value), kBindConvertFailed);
    return EngineResult::kOk;
}

void* CXEKElementDesc::CreateObject(void* parent) const
{
    return m_target != nullptr ? m_target->Create(parent) : nullptr;
}

int CXEKElementDesc::RunStartHook(void* object, void* parent) const
{
    return m_startHook != nullptr ? m_startHook->Invoke(object, parent) : EngineResult::kOk;
}

int CXEKElementDesc::RunEndHook(void* object, void* parent) const
{
    return m_endHook != nullptr ? m_endHook->Invoke(object, parent) : EngineResult::kOk;
}

int CXEKElementDesc::AttachChild(void* parent, void** object) const
{
    // The setter runs even without a target, and then receives whatever the caller's pointer
    // holds.
    if (m_setter != nullptr) {
        const int result = m_setter->Set(parent, CXEKBindValue::Object(*object));
        if (result != EngineResult::kOk)
            return Propagate(result, kAttachSetFailed);
    }
    if (m_target != nullptr)
        m_target->Release(object);
    return EngineResult::kOk;
}

void CXEKElementDesc::DiscardObject(void** object) const
{
    if (m_target != nullptr)
        m_target->Discard(object);
}

CXEKNullAttributeDesc* CXEKNullAttributeDesc::Get()
{
    static CXEKNullAttributeDesc instance;
    return &instance;
}

CXEKNullValueDesc* CXEKNullValueDesc::Get()
{
    static CXEKNullValueDesc instance;
    return &instance;
}

CXEKNullElementDesc* CXEKNullElementDesc::Get()
{
    static CXEKNullElementDesc instance;
    return &instance;
}

CXEKElementDesc* CXEKNullElementDesc::AddChild(CXEKElementDesc* child)
{
    // A child with count 0 has no other owner and would leak, so it is deleted with the references
    // it holds; the caller must not use it afterwards. One held elsewhere stays.
    if (IsReal(child) && child->GetRefCount() == 0)
        delete child;
    return this;
}

CXEKElementDesc* CXEKNullElementDesc::AddAttribute(CXEKAttributeDesc* attribute)
{
    if (IsReal(attribute) && attribute->GetRefCount() == 0)
        delete attribute;
    return this;
}

CXEKElementDesc* CXEKNullElementDesc::SetValue(CXEKValueDesc* value)
{
    if (IsReal(value) && value->GetRefCount() == 0)
        delete value;
    return this;
}

CXEKElementDesc* XEKMainElementDesc()
{
    // One instance serves all callers, so what is added to it stays. It is static with a count of
    // 0 and is not a null descriptor, so it must not be given to Release.
    static CXEKElementDesc instance(L"__main", kXEKUseRequired);
    return &instance;
}
