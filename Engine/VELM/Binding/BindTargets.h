// The target functors of the binding schemas: what supplies the destination
// of an element, attribute or text. Three shapes cover every schema entry:
// a member locator (the address of a member inside the parent's object), a
// creator (a new model object or record of a type, destroyed again when its
// binding fails) and a temporary creator (a value that a setter copies into
// a list, freed once the copy is made). Members are reached through
// pointers to members, so the objects may be of any class.
#pragma once

#include "Engine/VELM/Binding/BindFunctors.h"

template <class Parent, class Member>
class CXEKMemberLocator final : public CXEKBindTarget {
public:
    explicit CXEKMemberLocator(Member Parent::*member) : m_member(member) {}
    void* Create(void* parent) const override
    {
        return parent != nullptr ? &(static_cast<Parent*>(parent)->*m_member) : nullptr;
    }
    void Release(void**) const override {}
    void Discard(void**) const override {}

private:
    Member Parent::*m_member;
};

// A new T by its default constructor; an exception from the constructor
// leaves no object behind and passes on.
template <class T>
class CXEKCreator final : public CXEKBindTarget {
public:
    void* Create(void*) const override { return new T(); }
    void Release(void**) const override {}
    void Discard(void** destination) const override
    {
        delete static_cast<T*>(*destination);
        *destination = nullptr;
    }
};

// A new T whose setter keeps a copy: freed after the copy as after a
// failure.
template <class T>
class CXEKTemporaryCreator final : public CXEKBindTarget {
public:
    void* Create(void*) const override { return new T(); }
    void Release(void** destination) const override { Discard(destination); }
    void Discard(void** destination) const override
    {
        delete static_cast<T*>(*destination);
        *destination = nullptr;
    }
};
