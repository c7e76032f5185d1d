/*
 * Checks how a tracker moves its holder's change state and who deletes it. The state lives in the
 * CDPKRefHolder, and the tracker only works on it through the pointer it was built with.
 */
#include "Engine/PDF/Object/ChangeTracker.h"

#include <gtest/gtest.h>

#include "Engine/PDF/Object/RefHolder.h"

namespace ORVIA_UNITY_ID {

namespace {

TEST(ChangeTrackerTest, Transitions)
{
    struct Case {
        int from;
        int afterMarkChanged;
        int afterMarkChangedIfIdle;
    } cases[] = {
        {kDPKChangeNone, kDPKChangeChanged, kDPKChangeChanged},
        {kDPKChangeChanged, kDPKChangeChanged, kDPKChangeChanged},
        {kDPKChangeNew, kDPKChangeNew, kDPKChangeNew},
        {kDPKChangeDeleted, kDPKChangeDeleted, kDPKChangeChanged},
    };
    // The two calls differ only for a deleted object: MarkChanged leaves it deleted, while
    // MarkChangedIfIdle makes it changed. A new object stays new under both.
    for (const Case& c : cases) {
        CDPKRefHolder holder;
        CDPKChangeTracker tracker(&holder);
        holder.SetChangeState(c.from);
        EXPECT_EQ(tracker.MarkChanged(), &holder);
        EXPECT_EQ(holder.GetChangeState(), c.afterMarkChanged) << c.from;
        // The first call may have moved the state, so it is set back before the second one.
        holder.SetChangeState(c.from);
        EXPECT_EQ(tracker.MarkChangedIfIdle(), &holder);
        EXPECT_EQ(holder.GetChangeState(), c.afterMarkChangedIfIdle) << c.from;
    }
}

// An editable object owns the editor it hands out; one that never handed
// one out deletes nothing.
TEST(ChangeTrackerTest, HolderDeletesItsEditor)
{
    // Static because a local class cannot use an automatic variable of the enclosing function.
    static int deleted = 0;
    struct Editor final : CDPKChangeTracker {
        using CDPKChangeTracker::CDPKChangeTracker;
        ~Editor() override { ++deleted; }
    };
    struct Editable final : CDPKRefHolder {
        CDPKChangeTracker* GetEditor() override
        {
            // The editor is made on the first request and kept in m_editor, which the base class
            // deletes along with the holder.
            if (m_editor == nullptr)
                m_editor = new Editor(this);
            return m_editor;
        }
    };
    {
        Editable untouched;
        CDPKRefHolder plain;
        EXPECT_EQ(plain.GetEditor(), nullptr);
    }
    EXPECT_EQ(deleted, 0);
    {
        Editable editable;
        CDPKChangeTracker* editor = editable.GetEditor();
        EXPECT_EQ(editable.GetEditor(), editor);
        editor->MarkChanged();
        EXPECT_EQ(editable.GetChangeState(), kDPKChangeChanged);
    }
    EXPECT_EQ(deleted, 1);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
