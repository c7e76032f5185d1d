// CDPKChangeTracker: the base of every editor. It marks its target changed
// when a setter stores a value; it does not own the target.
#pragma once

class CDPKRefHolder;

class CDPKChangeTracker {
public:
    explicit CDPKChangeTracker(CDPKRefHolder* target) : m_target(target) {}
    CDPKChangeTracker(const CDPKChangeTracker&) = delete;
    CDPKChangeTracker& operator=(const CDPKChangeTracker&) = delete;
    virtual ~CDPKChangeTracker() = default;

    // An unchanged target becomes changed; a new or deleted one keeps its
    // state. Returns the target.
    CDPKRefHolder* MarkChanged();
    // An unchanged or deleted target becomes changed (a list emptied and
    // marked deleted comes back when an annotation is added); a new or
    // changed one keeps its state.
    CDPKRefHolder* MarkChangedIfIdle();

    CDPKRefHolder* GetTarget() const { return m_target; }

protected:
    CDPKRefHolder* m_target; // not owned
};
