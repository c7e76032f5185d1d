// The setters of the binding schemas: how a finished child reaches its
// parent. A store puts the child's pointer into a member; the adders append
// the pointer, or a copy of a temporary value, to a list the parent reaches
// through a member that stays null until the first child arrives. The parent
// owns what it holds and releases it when it is destroyed.
#pragma once

#include <new>
#include <vector>

#include "Engine/VELM/Binding/BindFunctors.h"

// Stores a Child into a Held* member. A child stored into a member that
// already holds one (two elements bound to the same member) replaces it, and
// the replaced object is destroyed rather than lost.
template <class Parent, class Child, class Held = Child>
class CXEKStoreSetter final : public CXEKBindSetter {
public:
    explicit CXEKStoreSetter(Held* Parent::*member) : m_member(member) {}
    int Set(void* parent, const CXEKBindValue& value) const override
    {
        if (parent == nullptr)
            return 5;
        Held*& slot = static_cast<Parent*>(parent)->*m_member;
        Held* replaced = slot;
        slot = static_cast<Child*>(value.object);
        delete replaced;
        return 0;
    }

private:
    Held* Parent::*m_member;
};

// Appends a Child pointer to a list of Held pointers.
template <class Parent, class Child, class Held = Child>
class CXEKAppendSetter final : public CXEKBindSetter {
public:
    using List = std::vector<Held*>;
    explicit CXEKAppendSetter(List* Parent::*member) : m_member(member) {}
    int Set(void* parent, const CXEKBindValue& value) const override
    {
        if (parent == nullptr)
            return 5;
        List*& list = static_cast<Parent*>(parent)->*m_member;
        if (list == nullptr) {
            list = new (std::nothrow) List();
            if (list == nullptr)
                return 8;
        }
        list->push_back(static_cast<Child*>(value.object));
        return 0;
    }

private:
    List* Parent::*m_member;
};

// Appends a copy of a temporary T to a list of values.
template <class Parent, class T>
class CXEKAppendCopySetter final : public CXEKBindSetter {
public:
    using List = std::vector<T>;
    explicit CXEKAppendCopySetter(List* Parent::*member) : m_member(member) {}
    int Set(void* parent, const CXEKBindValue& value) const override
    {
        if (parent == nullptr)
            return 5;
        List*& list = static_cast<Parent*>(parent)->*m_member;
        if (list == nullptr) {
            list = new (std::nothrow) List();
            if (list == nullptr)
                return 8;
        }
        list->push_back(*static_cast<const T*>(value.object));
        return 0;
    }

private:
    List* Parent::*m_member;
};
