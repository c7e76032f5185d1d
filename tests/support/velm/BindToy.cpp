/*
 * Builds the toy binding schema and the functors that carry values into it. Targets supply a
 * destination, either a newly made object or the address of a member in the parent; converters
 * write an attribute or text value there, and setters hand a child object to its parent node. The
 * tree constructor hangs these on element descriptors, some of them shared between parents. Made
 * and Destroy keep one global count in step with the objects, which lets a test see a leak after
 * the root is gone.
 */
#include "support/velm/BindToy.h"

#include <cwchar>
#include <cwctype>

#include "Engine/Base/NumberParse.h"

namespace {

// Only Made raises this and only Destroy lowers it, so a root node on the stack is not counted.
// Deleting a made object directly would leave the count too high.
int g_live = 0;

template <class T>
T* Made(T* object)
{
    ++g_live;
    return object;
}

template <class T>
void Destroy(T* object)
{
    if (object != nullptr) {
        --g_live;
        delete object;
    }
}

// Creates a new T; discarding deletes it.
template <class T>
class NewTarget final : public CXEKBindTarget {
public:
    void* Create(void*) const override { return Made(new T()); }
    // Nothing is freed here: the object lives on with the node that a setter gave it to.
    void Release(void**) const override {}
    void Discard(void** destination) const override
    {
        Destroy(static_cast<T*>(*destination));
        *destination = nullptr;
    }
};

// The address of a member of the parent.
template <class Parent, class Member>
class MemberTarget final : public CXEKBindTarget {
public:
    explicit MemberTarget(Member Parent::*member) : m_member(member) {}
    void* Create(void* parent) const override
    {
        // The result points into the parent, which owns the storage, so Release and Discard have
        // nothing to do. A null parent gives a null destination, which the converters answer with
        // 1.
        return parent != nullptr ? &(static_cast<Parent*>(parent)->*m_member) : nullptr;
    }
    void Release(void**) const override {}
    void Discard(void**) const override {}

private:
    Member Parent::*m_member;
};

bool Blank(const wchar_t* p)
{
    // An empty string counts as blank, so a number that ends exactly at the terminator passes this
    // check.
    for (; *p != 0; ++p) {
        if (!std::iswspace(static_cast<wint_t>(*p)))
            return false;
    }
    return true;
}

class IntConverter final : public CXEKBindConverter {
public:
    int Convert(void* destination, const CXEKBindValue& value) const override
    {
        if (destination == nullptr)
            return 1;
        if (value.kind == kXEKValueInteger) {
            *static_cast<int*>(destination) = value.integer;
            return 0;
        }
        if (value.kind != kXEKValueText)
            return 5;
        wchar_t* end = nullptr;
        const long parsed = std::wcstol(value.text, &end, 10);
        // Text without digits leaves end at the start, and trailing characters other than white
        // space also fail: "12 " gives 12, while "12x" returns 1 and leaves the destination as it
        // was.
        if (end == value.text || !Blank(end))
            return 1;
        *static_cast<int*>(destination) = static_cast<int>(parsed);
        return 0;
    }
};

class DoubleConverter final : public CXEKBindConverter {
public:
    int Convert(void* destination, const CXEKBindValue& value) const override
    {
        if (destination == nullptr)
            return 1;
        auto* out = static_cast<double*>(destination);
        if (value.kind == kXEKValueDouble) {
            *out = value.number;
            return 0;
        }
        // A typed integer is widened, so a size stored as 2 binds as 2.0 instead of being refused
        // as the wrong kind.
        if (value.kind == kXEKValueInteger) {
            *out = value.integer;
            return 0;
        }
        if (value.kind != kXEKValueText)
            return 5;
        const wchar_t* end = nullptr;
        const double parsed = WideToDouble(value.text, &end);
        if (end == value.text || !Blank(end))
            return 1;
        *out = parsed;
        return 0;
    }
};

class BoolConverter final : public CXEKBindConverter {
public:
    int Convert(void* destination, const CXEKBindValue& value) const override
    {
        if (destination == nullptr)
            return 1;
        auto* out = static_cast<bool*>(destination);
        if (value.kind == kXEKValueBool) {
            *out = value.boolean != 0;
            return 0;
        }
        // A typed integer is refused with 5 here. Text is never refused: whatever ParseBoolText
        // makes of it is stored and the answer is 0.
        if (value.kind != kXEKValueText)
            return 5;
        *out = ParseBoolText(value.text);
        return 0;
    }
};

class TextConverter final : public CXEKBindConverter {
public:
    int Convert(void* destination, const CXEKBindValue& value) const override
    {
        if (destination == nullptr)
            return 1;
        if (value.kind != kXEKValueText)
            return 5;
        *static_cast<std::wstring*>(destination) = value.text;
        return 0;
    }
};

// Appends the child to a vector member of the parent node.
template <class T>
class AppendSetter final : public CXEKBindSetter {
public:
    explicit AppendSetter(std::vector<T*> ToyNode::*list) : m_list(list) {}
    int Set(void* parent, const CXEKBindValue& value) const override
    {
        // On this answer the child has not been stored, so it still belongs to the caller.
        if (parent == nullptr)
            return 5;
        (static_cast<ToyNode*>(parent)->*m_list).push_back(static_cast<T*>(value.object));
        return 0;
    }

private:
    std::vector<T*> ToyNode::*m_list;
};

// Stores the child into a pointer member of the parent node.
template <class T>
class StoreSetter final : public CXEKBindSetter {
public:
    explicit StoreSetter(T* ToyNode::*member) : m_member(member) {}
    int Set(void* parent, const CXEKBindValue& value) const override
    {
        if (parent == nullptr)
            return 5;
        T*& slot = static_cast<ToyNode*>(parent)->*m_member;
        // A repeated child replaces the earlier one, which must be destroyed first or it would
        // leak and keep the live count above zero. Destroy accepts the null of a first child.
        Destroy(slot);
        slot = static_cast<T*>(value.object);
        return 0;
    }

private:
    T* ToyNode::*m_member;
};

template <class Object, class Member>
CXEKAttributeDesc* Attribute(const wchar_t* name, int use, Member Object::*member, CXEKBindConverter* converter)
{
    // The template ties the member to its owning struct, so the target casts the parent back to
    // the right type. The converter must write the same type as Member, because it receives only a
    // void pointer.
    auto* attribute = new CXEKAttributeDesc(name, use);
    attribute->SetTarget(new MemberTarget<Object, Member>(member));
    attribute->SetConverter(converter);
    return attribute;
}

} // namespace

int ToyItem::Attach(ToyNode* parent)
{
    if (parent == nullptr)
        return 5;
    // The owner is set before the refusal is reported, so an item answered with 7 still points at
    // its parent.
    owner = parent;
    return parent->refuseItems ? 7 : 0;
}

int ToyItem::Finish()
{
    // The flag is set before the id is checked, so an item with id -1 returns 9 and yet shows
    // ",fin" in a dump.
    finished = true;
    return id < 0 ? 9 : 0;
}

ToyNode::~ToyNode()
{
    // Children go through Destroy rather than a plain delete so that the live count falls with
    // them. Destroying a group runs this destructor again for its own children.
    for (ToyItem* item : items)
        Destroy(item);
    for (ToyNode* group : groups)
        Destroy(group);
    Destroy(meta);
    Destroy(note);
}

std::wstring ToyNode::Dump() const
{
    // The order is fixed by kind (items, meta, note, groups), not by the document, so an Item
    // after a Meta is still printed first. std::to_wstring writes six decimals: a size of 1.5
    // appears as 1.500000.
    std::wstring out = L"{v=" + std::to_wstring(version) + L" title=" + title + L" label=" + label;
    for (const ToyItem* item : items) {
        out += L" Item(" + std::to_wstring(item->id) + L"," + std::to_wstring(item->size) + L"," +
               (item->visible ? L"T" : L"F") + L"," + item->name + L"," + item->old + L",'" + item->text + L"'" +
               (item->finished ? L",fin" : L"") + L")";
    }
    if (meta != nullptr)
        out += L" Meta(" + meta->author + L")";
    if (note != nullptr)
        out += L" Note(" + note->text + L")";
    for (const ToyNode* group : groups)
        out += L" Group" + group->Dump();
    return out + L"}";
}

ToyBindTree::ToyBindTree()
{
    // Only m_root is deleted by the destructor, so each descriptor made here has to be attached
    // somewhere below it. m_item is kept just for Item() and is not deleted separately.
    m_root = new CXEKElementDesc(L"Book", kXEKUseRequired);
    m_item = new CXEKElementDesc(L"Item", kXEKUseRepeatable);
    auto* meta = new CXEKElementDesc(L"Meta", kXEKUseOptional);
    auto* author = new CXEKElementDesc(L"Author", kXEKUseRequired);
    auto* note = new CXEKElementDesc(L"Note", kXEKUseOptional);
    auto* legacy = new CXEKElementDesc(L"Legacy", kXEKUseRepeatable);
    auto* group = new CXEKElementDesc(L"Group", kXEKUseRepeatable);

    m_item->SetTarget(new NewTarget<ToyItem>());
    m_item->SetSetter(new AppendSetter<ToyItem>(&ToyNode::items));
    m_item->AddAttribute(Attribute(L"id", kXEKUseRequired, &ToyItem::id, new IntConverter()))
        ->AddAttribute(Attribute(L"size", kXEKUseOptional, &ToyItem::size, new DoubleConverter()))
        ->AddAttribute(Attribute(L"visible", kXEKUseOptional, &ToyItem::visible, new BoolConverter()))
        ->AddAttribute(Attribute(L"name", kXEKUseOptional, &ToyItem::name, new TextConverter()));
    CXEKAttributeDesc* old = Attribute(L"old", kXEKUseOptional, &ToyItem::old, new TextConverter());
    old->SetDeprecated(true);
    m_item->AddAttribute(old);
    auto* itemText = new CXEKValueDesc();
    itemText->SetTarget(new MemberTarget<ToyItem, std::wstring>(&ToyItem::text));
    itemText->SetConverter(new TextConverter());
    m_item->SetValue(itemText);
    m_item->SetStartHook(new CXEKParentMethodHook<ToyItem, ToyNode>(&ToyItem::Attach));
    // Finish judges the id, so it has to be an end hook, running when the attribute has been
    // converted.
    m_item->SetEndHook(new CXEKMethodHook<ToyItem>(&ToyItem::Finish));

    meta->SetTarget(new NewTarget<ToyMeta>());
    meta->SetSetter(new StoreSetter<ToyMeta>(&ToyNode::meta));
    // Author creates no object: its converter writes straight into the Meta that is its parent, so
    // it needs no setter.
    author->SetTarget(new MemberTarget<ToyMeta, std::wstring>(&ToyMeta::author));
    author->SetConverter(new TextConverter());
    meta->AddChild(author);

    note->SetTarget(new NewTarget<ToyNote>());
    note->SetSetter(new StoreSetter<ToyNote>(&ToyNode::note));
    auto* noteText = new CXEKValueDesc();
    noteText->SetTarget(new MemberTarget<ToyNote, std::wstring>(&ToyNote::text));
    noteText->SetConverter(new TextConverter());
    note->SetValue(noteText);

    legacy->SetDeprecated(true);

    group->SetTarget(new NewTarget<ToyNode>());
    group->SetSetter(new AppendSetter<ToyNode>(&ToyNode::groups));

    m_root->AddAttribute(Attribute(L"version", kXEKUseRequired, &ToyNode::version, new IntConverter()))
        ->AddAttribute(Attribute(L"title", kXEKUseOptional, &ToyNode::title, new TextConverter()))
        ->AddChild(m_item)
        ->AddChild(meta)
        ->AddChild(note)
        ->AddChild(legacy)
        ->AddChild(group);
    // Group is its own child, so groups nest to any depth and the descriptor graph has a cycle;
    // code that walks the children must not recurse without a stop. Item is the first child of
    // Book but the third of Group, so a child's position is only meaningful together with its
    // parent.
    group->AddAttribute(Attribute(L"label", kXEKUseRequired, &ToyNode::label, new TextConverter()))
        ->AddChild(group)
        ->AddChild(meta)
        ->AddChild(m_item);
}

ToyBindTree::~ToyBindTree() { delete m_root; }

int ToyLiveObjects() { return g_live; }
