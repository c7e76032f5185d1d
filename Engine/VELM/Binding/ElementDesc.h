// The schema descriptors the binding handler walks: an element descriptor
// names an element, says how often it may occur and lists the attributes,
// child elements and text it accepts, each with the functors that bind it.
// Descriptors are reference counted by the elements that hold them, since a
// schema shares one descriptor among several parents; a tree is built once
// per schema set and only read while binding.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/VELM/Binding/BindFunctors.h"

// The low half of a descriptor's use.
constexpr int kXEKUseRequired = 1;
constexpr int kXEKUseOptional = 2;
constexpr int kXEKUseRepeatable = 3;
constexpr int kXEKUseRequiredRepeatable = 4;

class CXEKBindDesc {
public:
    CXEKBindDesc(const wchar_t* name, int use) : m_name(name), m_use(use) {}
    virtual ~CXEKBindDesc();
    CXEKBindDesc(const CXEKBindDesc&) = delete;
    CXEKBindDesc& operator=(const CXEKBindDesc&) = delete;

    virtual bool IsNull() const = 0;

    void AddRef() { ++m_refCount; }
    // Drops one reference and deletes the descriptor at 0.
    void Release();
    int GetRefCount() const { return m_refCount; }

    void SetDeprecated(bool deprecated);
    bool IsDeprecated() const { return (m_use >> 16) == 1; }
    int GetUse() const { return m_use & 0xFFFF; }
    bool IsRequired() const { return GetUse() == kXEKUseRequired || GetUse() == kXEKUseRequiredRepeatable; }
    bool IsRepeatable() const { return GetUse() == kXEKUseRepeatable || GetUse() == kXEKUseRequiredRepeatable; }
    // A required attribute that our own writer leaves out when its value is
    // empty: its absence is still logged, but the element keeps the default
    // instead of being dropped with everything it holds.
    void SetKeptWhenMissing() { m_keptWhenMissing = true; }
    bool IsKeptWhenMissing() const { return m_keptWhenMissing; }
    const wchar_t* GetName() const { return m_name; }
    // The bit index of the addition made last (each parent keeps its own).
    uint32_t GetBitIndex() const { return m_bitIndex; }

    // A place takes ownership; replacing its functor deletes the old one.
    void SetTarget(CXEKBindTarget* target) { m_target.reset(target); }
    void SetConverter(CXEKBindConverter* converter) { m_converter.reset(converter); }
    void SetSetter(CXEKBindSetter* setter) { m_setter.reset(setter); }
    const CXEKBindTarget* GetTarget() const { return m_target.get(); }
    const CXEKBindConverter* GetConverter() const { return m_converter.get(); }
    const CXEKBindSetter* GetSetter() const { return m_setter.get(); }

protected:
    friend class CXEKElementDesc;

    // Binds one value into the object: target, converter, setter. 0, or the
    // failing functor's status (a location code for 1).
    int BindValue(void* object, const CXEKBindValue& value) const;
    // Deletes the functors in the order the descriptor's teardown has them.
    void ReleaseFunctors();

    int32_t m_refCount = 0;
    uint32_t m_bitIndex = 0;
    const wchar_t* m_name;
    int32_t m_use;
    bool m_keptWhenMissing = false;
    std::unique_ptr<CXEKBindTarget> m_target;
    std::unique_ptr<CXEKBindConverter> m_converter;
    std::unique_ptr<CXEKBindSetter> m_setter;
};

class CXEKAttributeDesc : public CXEKBindDesc {
public:
    CXEKAttributeDesc(const wchar_t* name, int use) : CXEKBindDesc(name, use) {}
    bool IsNull() const override { return false; }
    int Bind(void* object, const CXEKBindValue& value) const { return BindValue(object, value); }
};

// The text content of an element, bound like an attribute.
class CXEKValueDesc : public CXEKBindDesc {
public:
    CXEKValueDesc() : CXEKBindDesc(nullptr, kXEKUseOptional) {}
    bool IsNull() const override { return false; }
    int Bind(void* object, const CXEKBindValue& value) const { return BindValue(object, value); }
};

class CXEKElementDesc : public CXEKBindDesc {
public:
    // A child or attribute as its parent holds it: the bit of its seen set
    // is the parent's own, so a descriptor shared by several parents keeps
    // a separate place in each.
    struct Slot {
        CXEKBindDesc* desc;
        uint32_t bit;
    };

    CXEKElementDesc(const wchar_t* name, int use) : CXEKBindDesc(name, use) {}
    ~CXEKElementDesc() override;
    bool IsNull() const override { return false; }

    // Each returns the element, for chained building. Null and null
    // descriptors are ignored.
    virtual CXEKElementDesc* AddChild(CXEKElementDesc* child);
    virtual CXEKElementDesc* AddAttribute(CXEKAttributeDesc* attribute);
    virtual CXEKElementDesc* SetValue(CXEKValueDesc* value);

    void SetStartHook(CXEKBindHook* hook) { m_startHook.reset(hook); }
    void SetEndHook(CXEKBindHook* hook) { m_endHook.reset(hook); }

    const std::vector<Slot>& GetChildren() const { return m_children; }
    const std::vector<Slot>& GetAttributes() const { return m_attributes; }
    const std::vector<Slot>& GetRequiredChildren() const { return m_requiredChildren; }
    const std::vector<Slot>& GetRequiredAttributes() const { return m_requiredAttributes; }
    const CXEKValueDesc* GetValueDesc() const { return m_value; }

    // What the handler asks of a descriptor. The finds compare names
    // exactly; null when nothing matches.
    const Slot* FindChild(const wchar_t* name) const;
    const Slot* FindAttribute(const wchar_t* name) const;
    int BindAttribute(const Slot& slot, void* object, const CXEKBindValue& value) const;
    // The text-value descriptor, else the element's own converter on the
    // object.
    int BindText(void* object, const CXEKBindValue& value) const;
    bool HasTextBinding() const { return m_value != nullptr || m_converter != nullptr; }
    // The new object of the element below the parent, or null without a
    // target.
    void* CreateObject(void* parent) const;
    int RunStartHook(void* object, void* parent) const;
    int RunEndHook(void* object, void* parent) const;
    // Hands the finished object to the parent through the setter (0 without
    // one), then releases it; a failure leaves it to DiscardObject.
    int AttachChild(void* parent, void** object) const;
    void DiscardObject(void** object) const;

protected:
    // Teardown of the lists and hooks, shared with the null element.
    void ReleaseContent();

    std::vector<Slot> m_children;
    std::vector<Slot> m_attributes;
    std::vector<Slot> m_requiredChildren;
    std::vector<Slot> m_requiredAttributes;
    CXEKValueDesc* m_value = nullptr;
    std::unique_ptr<CXEKBindHook> m_startHook;
    std::unique_ptr<CXEKBindHook> m_endHook;
};

// The descriptors the schema builders return for what the format version
// being built does not have, so chained calls on them do nothing. One of
// each lives for the whole process.
class CXEKNullAttributeDesc final : public CXEKAttributeDesc {
public:
    static CXEKNullAttributeDesc* Get();
    bool IsNull() const override { return true; }

private:
    CXEKNullAttributeDesc() : CXEKAttributeDesc(L"", kXEKUseRequired) { m_refCount = 1; }
};

class CXEKNullValueDesc final : public CXEKValueDesc {
public:
    static CXEKNullValueDesc* Get();
    bool IsNull() const override { return true; }

private:
    CXEKNullValueDesc() { m_refCount = 1; }
};

class CXEKNullElementDesc final : public CXEKElementDesc {
public:
    static CXEKNullElementDesc* Get();
    bool IsNull() const override { return true; }
    // Delete a real argument nobody holds yet; the null element is returned.
    CXEKElementDesc* AddChild(CXEKElementDesc* child) override;
    CXEKElementDesc* AddAttribute(CXEKAttributeDesc* attribute) override;
    CXEKElementDesc* SetValue(CXEKValueDesc* value) override;

private:
    CXEKNullElementDesc() : CXEKElementDesc(L"", kXEKUseRequired) { m_refCount = 1; }
};

// The element "__main" the package root's header schema starts from.
CXEKElementDesc* XEKMainElementDesc();
