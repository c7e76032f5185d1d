// The list: the books of the current group as table rows (section 1). What
// the library screen calls on it; the rows, editing and scrolling fill it in.
#pragma once

#include "Classes/BookManager/BookMgrContentBaseViewController.h"

class BooksListViewController : public BookMgrContentBaseViewController {
public:
    // The row animation the library screen reloads with: none.
    static constexpr int kRowAnimationNone = 5;

    BooksListViewController() { setEDisplayType(kDisplayList); }

    virtual void reloadSection(int section, int rowAnimation)
    {
        (void)rowAnimation;
        m_lastReloadedSection = section;
        ++m_reloads;
    }
    virtual void reloadData() { ++m_reloads; }
    virtual void setEditing(bool editing, bool animated)
    {
        (void)animated;
        m_editing = editing;
    }
    bool isEditing() const { return m_editing; }

    void setScrollToTopWhenTap(bool on) override { m_scrollToTop = on; }
    void scrollToPosition(int index) override { m_scrolledTo = index; }
    void cleanPages() override { ++m_cleaned; }

    bool scrollsToTopWhenTapped() const { return m_scrollToTop; }
    int reloadCount() const { return m_reloads; }
    int lastReloadedSection() const { return m_lastReloadedSection; }
    int scrolledTo() const { return m_scrolledTo; }
    int cleanCount() const { return m_cleaned; }

private:
    int m_reloads = 0;
    int m_lastReloadedSection = -1;
    int m_scrolledTo = -1;
    int m_cleaned = 0;
    bool m_editing = false;
    bool m_scrollToTop = false;
};
