// CDPKRefHolder: the base of every PDF object the reader can change (pages,
// annotation lists, annotations). It carries the change state the
// incremental save reads and owns the editor the object hands out.
#pragma once

// Change state of an editable object.
constexpr int kDPKChangeNone = 0;    // unchanged since the open
constexpr int kDPKChangeChanged = 1; // its dictionary is written again
constexpr int kDPKChangeNew = 2;     // created since the open, no object number yet
constexpr int kDPKChangeDeleted = 3;

class CDPKChangeTracker;

class CDPKRefHolder {
public:
    CDPKRefHolder() = default;
    CDPKRefHolder(const CDPKRefHolder&) = delete;
    CDPKRefHolder& operator=(const CDPKRefHolder&) = delete;
    // Deletes the editor when one was handed out.
    virtual ~CDPKRefHolder();
    // The object's editor, made on first call by classes that can be edited;
    // null here.
    virtual CDPKChangeTracker* GetEditor() { return nullptr; }

    int GetChangeState() const { return m_changeState; }
    void SetChangeState(int state) { m_changeState = state; }

protected:
    CDPKChangeTracker* m_editor = nullptr; // owned
    int m_changeState = kDPKChangeNone;
};
