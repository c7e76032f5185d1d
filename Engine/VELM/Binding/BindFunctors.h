// The value record of the binding and the four functor roles the schema
// descriptors carry: where a node goes (target), how a value becomes typed
// (converter), how a finished node reaches its parent (setter) and what a
// model object does when its element starts or ends (hook). Functors are
// owned by the descriptor place that holds them and keep no mutable state,
// so one descriptor tree serves every parse of the process.
#pragma once

#include <cstdint>

// Kinds of a CXEKBindValue.
constexpr int kXEKValueObject = 0; // an object or member address for a setter
constexpr int kXEKValueText = 1;   // a NUL-terminated wide string
constexpr int kXEKValueBool = 2;
constexpr int kXEKValueInteger = 3;
constexpr int kXEKValueDouble = 4;

struct CXEKBindValue {
    int32_t kind = kXEKValueText;
    union {
        void* object;
        const wchar_t* text;
        uint8_t boolean;
        int32_t integer;
        double number;
    };

    CXEKBindValue() : object(nullptr) {}
    static CXEKBindValue Object(void* p)
    {
        CXEKBindValue v;
        v.kind = kXEKValueObject;
        v.object = p;
        return v;
    }
    static CXEKBindValue Text(const wchar_t* t)
    {
        CXEKBindValue v;
        v.kind = kXEKValueText;
        v.text = t;
        return v;
    }
    static CXEKBindValue Bool(bool b)
    {
        CXEKBindValue v;
        v.kind = kXEKValueBool;
        v.boolean = b ? 1 : 0;
        return v;
    }
    static CXEKBindValue Integer(int32_t i)
    {
        CXEKBindValue v;
        v.kind = kXEKValueInteger;
        v.integer = i;
        return v;
    }
    static CXEKBindValue Double(double d)
    {
        CXEKBindValue v;
        v.kind = kXEKValueDouble;
        v.number = d;
        return v;
    }
};

// Where a node is bound. Create gives a new model object, a new temporary
// or the address of a member inside the parent; Release follows a successful
// binding, Discard a failed one (it deletes what Create made and clears the
// pointer; a no-op for member addresses).
class CXEKBindTarget {
public:
    virtual ~CXEKBindTarget() = default;
    virtual void* Create(void* parent) const = 0;
    virtual void Release(void** destination) const = 0;
    virtual void Discard(void** destination) const = 0;
};

// Writes the typed form of a value into a destination: 0 done, 1 bad value,
// 5 a value kind it does not take.
class CXEKBindConverter {
public:
    virtual ~CXEKBindConverter() = default;
    virtual int Convert(void* destination, const CXEKBindValue& value) const = 0;
};

// Stores or appends a finished node (value kind 0) into a member of the
// parent: 0 done, 5 no parent, 8 out of memory.
class CXEKBindSetter {
public:
    virtual ~CXEKBindSetter() = default;
    virtual int Set(void* parent, const CXEKBindValue& value) const = 0;
};

// Runs a member function of the object when its element starts or ends: 1
// for a null object, else the function's status.
class CXEKBindHook {
public:
    virtual ~CXEKBindHook() = default;
    virtual int Invoke(void* object, void* parent) const = 0;
};

// A hook calling Object::method().
template <class Object>
class CXEKMethodHook final : public CXEKBindHook {
public:
    using Method = int (Object::*)();
    explicit CXEKMethodHook(Method method) : m_method(method) {}
    int Invoke(void* object, void*) const override
    {
        if (object == nullptr)
            return 1;
        return (static_cast<Object*>(object)->*m_method)();
    }

private:
    Method m_method;
};

// A hook calling Object::method(parent). Parent is the type of the parent
// element's object; the method may take any base of it (Arg).
template <class Object, class Parent, class Arg = Parent>
class CXEKParentMethodHook final : public CXEKBindHook {
public:
    using Method = int (Object::*)(Arg*);
    explicit CXEKParentMethodHook(Method method) : m_method(method) {}
    int Invoke(void* object, void* parent) const override
    {
        if (object == nullptr)
            return 1;
        Arg* argument = static_cast<Parent*>(parent);
        return (static_cast<Object*>(object)->*m_method)(argument);
    }

private:
    Method m_method;
};
