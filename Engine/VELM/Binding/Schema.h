// Building binding schemas: the adders make descriptors under the version
// rules of a schema set, and the installers fill a descriptor's three functor
// places for the model member it binds. A builder chains them:
//
//   root->AddAttribute(CXEKSchema::BindMember<CXEKIDConverter>(
//       CXEKSchema::AddAttribute(set, L"ID", kXEKUseRequired, kAll, kV10, kNever), &CXEKLayer::drawParamId));
//
// Members are named by pointers to members of the class the element's object
// has, so a mismatch between a converter and its member fails to compile.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "Engine/VELM/Binding/BindSetters.h"
#include "Engine/VELM/Binding/BindTargets.h"
#include "Engine/VELM/Binding/ElementDesc.h"

class CXEKSchemaSet;

// Version bounds of the adders: since 1.0, 1.1, 1.2; never deprecated.
constexpr int32_t kXEKSince10 = 0x100;
constexpr int32_t kXEKSince11 = 0x101;
constexpr int32_t kXEKSince12 = 0x102;
constexpr int32_t kXEKNeverDeprecated = 0xFFFF;
// The profile mask every schema entry passes.
constexpr uint32_t kXEKAllProfiles = 0xFFFFFFFF;

namespace XEKSchemaDetail {
template <class M>
struct ListOf {
    static constexpr bool kPointers = false;
    static constexpr bool kValues = false;
};
template <class E>
struct ListOf<std::vector<E*>*> {
    static constexpr bool kPointers = true;
    static constexpr bool kValues = false;
    using Element = E;
};
template <class E>
struct ListOf<std::vector<E>*> {
    static constexpr bool kPointers = std::is_pointer_v<E>;
    static constexpr bool kValues = !std::is_pointer_v<E>;
    using Element = E;
};
} // namespace XEKSchemaDetail

class CXEKSchema {
public:
    // The descriptor, or the shared null descriptor when the set's version is
    // below since. At or above deprecatedFrom the descriptor is marked
    // deprecated. Out of memory raises std::bad_alloc.
    static CXEKElementDesc* AddElement(const CXEKSchemaSet* set, const wchar_t* name, int occurs, uint32_t profileMask,
                                       int32_t since, int32_t deprecatedFrom);
    static CXEKAttributeDesc* AddAttribute(const CXEKSchemaSet* set, const wchar_t* name, int use, uint32_t profileMask,
                                           int32_t since, int32_t deprecatedFrom);
    static CXEKValueDesc* AddTextValue(const CXEKSchemaSet* set, uint32_t profileMask, int32_t since,
                                       int32_t deprecatedFrom);
    // A required attribute with no version or profile test.
    static CXEKAttributeDesc* AddHeaderAttribute(const wchar_t* name);

    // The value is converted straight into the member.
    template <class Converter, class Parent, class Member, class Desc>
    static Desc* BindMember(Desc* desc, Member Parent::*member)
    {
        static_assert(std::is_same_v<typename Converter::Destination, Member>,
                      "the converter writes another type than the member holds");
        desc->SetTarget(nullptr);
        desc->SetTarget(new CXEKMemberLocator<Parent, Member>(member));
        desc->SetConverter(nullptr);
        desc->SetConverter(new Converter());
        return desc;
    }

    // A new Child, stored into a pointer member or appended to a list (of
    // pointers, or of values for a temporary Child that is copied).
    template <class Child, class Parent, class Member>
    static CXEKElementDesc* BindChild(CXEKElementDesc* desc, Member Parent::*member)
    {
        InstallCreator<Child, Member>(desc);
        InstallSetter<Child, Parent, Member>(desc, member);
        return desc;
    }

    // BindChild with the element's text or the attribute's value converted
    // into the new Child first.
    template <class Converter, class Child, class Parent, class Member, class Desc>
    static Desc* BindNewValue(Desc* desc, Member Parent::*member)
    {
        static_assert(std::is_same_v<typename Converter::Destination, Child>,
                      "the converter writes another type than the new value");
        InstallCreator<Child, Member>(desc);
        desc->SetConverter(nullptr);
        desc->SetConverter(new Converter());
        InstallSetter<Child, Parent, Member>(desc, member);
        return desc;
    }

    // A member of a base class named as a member of the derived class whose
    // objects the binding hands over.
    template <class Derived, class Base, class Member>
    static constexpr Member Derived::*Of(Member Base::*member)
    {
        return member;
    }

    // The element's object is a member sub-object of the parent's object.
    template <class Parent, class Member>
    static CXEKElementDesc* BindEmbedded(CXEKElementDesc* desc, Member Parent::*member)
    {
        desc->SetTarget(nullptr);
        desc->SetTarget(new CXEKMemberLocator<Parent, Member>(member));
        return desc;
    }

    // Hooks: Object::method(parent) at the start or end of the element, or
    // Object::method() at its end; the method may be one of a base class
    // (a virtual one dispatches on the object's class). The hook replaces
    // the one in its place.
    template <class Object, class Parent, class Owner, class Arg>
    static CXEKElementDesc* StartHook(CXEKElementDesc* desc, int (Owner::*method)(Arg*))
    {
        int (Object::*bound)(Arg*) = method;
        desc->SetStartHook(nullptr);
        desc->SetStartHook(new CXEKParentMethodHook<Object, Parent, Arg>(bound));
        return desc;
    }
    template <class Object, class Parent, class Owner, class Arg>
    static CXEKElementDesc* EndHook(CXEKElementDesc* desc, int (Owner::*method)(Arg*))
    {
        int (Object::*bound)(Arg*) = method;
        desc->SetEndHook(nullptr);
        desc->SetEndHook(new CXEKParentMethodHook<Object, Parent, Arg>(bound));
        return desc;
    }
    template <class Object, class Owner>
    static CXEKElementDesc* EndHook(CXEKElementDesc* desc, int (Owner::*method)())
    {
        int (Object::*bound)() = method;
        desc->SetEndHook(nullptr);
        desc->SetEndHook(new CXEKMethodHook<Object>(bound));
        return desc;
    }

private:
    // Which setter a Child bound to a Member gets: a store when the member
    // points to the child's type (or a base of it), else an append to the
    // list of pointers or of values the member points to.
    template <class Child, class T>
    static constexpr bool kIsA = std::is_same_v<Child, T> || (std::is_class_v<T> && std::is_base_of_v<T, Child>);
    template <class Child, class Member>
    static constexpr int SetterKind()
    {
        using List = XEKSchemaDetail::ListOf<Member>;
        if constexpr (std::is_pointer_v<Member> && kIsA<Child, std::remove_pointer_t<Member>>)
            return 0;
        else if constexpr (List::kPointers)
            return kIsA<Child, std::remove_pointer_t<typename List::Element>> ? 1 : -1;
        else if constexpr (List::kValues)
            return std::is_same_v<Child, typename List::Element> ? 2 : -1;
        else
            return -1;
    }

    template <class Child, class Member, class Desc>
    static void InstallCreator(Desc* desc)
    {
        desc->SetTarget(nullptr);
        if constexpr (SetterKind<Child, Member>() == 2)
            desc->SetTarget(new CXEKTemporaryCreator<Child>());
        else
            desc->SetTarget(new CXEKCreator<Child>());
    }

    template <class Child, class Parent, class Member, class Desc>
    static void InstallSetter(Desc* desc, Member Parent::*member)
    {
        constexpr int kind = SetterKind<Child, Member>();
        static_assert(kind >= 0, "the member neither holds nor lists the child's type");
        desc->SetSetter(nullptr);
        if constexpr (kind == 0) {
            using Held = std::remove_pointer_t<Member>;
            static_assert(std::has_virtual_destructor_v<Held> || std::is_same_v<Held, Child>,
                          "a replaced object is destroyed through the member's type");
            desc->SetSetter(new CXEKStoreSetter<Parent, Child, Held>(member));
        } else if constexpr (kind == 1) {
            using Held = std::remove_pointer_t<typename XEKSchemaDetail::ListOf<Member>::Element>;
            desc->SetSetter(new CXEKAppendSetter<Parent, Child, Held>(member));
        } else {
            desc->SetSetter(new CXEKAppendCopySetter<Parent, Child>(member));
        }
    }
};
