// An interface a model object hands out as an object of its own, held
// inside the owner: its operations read the owner, and its QueryInterface is
// the owner's, so every id the owner answers is reachable from it. Used
// where the interface's names are taken by the owner's own helpers (a static
// FreeFileData, say) or would clutter the owner's class.
#pragma once

template <class Interface, class Owner>
class CXEKInterfaceObject : public Interface {
public:
    explicit CXEKInterfaceObject(Owner& owner) : m_owner(owner) {}
    CXEKInterfaceObject(const CXEKInterfaceObject&) = delete;
    CXEKInterfaceObject& operator=(const CXEKInterfaceObject&) = delete;

    void* QueryInterface(int id) override { return m_owner.QueryInterface(id); }
    Owner& GetOwner() const { return m_owner; }

protected:
    Owner& m_owner;
};
