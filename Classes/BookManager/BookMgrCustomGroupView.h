// The tablet's custom group strip on the library's tool bar: one page of up
// to five group buttons (a header, bodies, a footer) between a previous-page
// and a next-page arrow. The arrows ask the library to page; the library
// tells the strip whether each arrow has a page to go to.
#pragma once

#include "Classes/BookManager/BookMgrCustomGroupButton.h"
#include "Classes/BookManager/Library/BookDatabase.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/View.h"

#include <memory>
#include <vector>

class BookMgrCustomGroupView : public pf::CView {
public:
    static constexpr const char16_t* kGotoPrevGroupPageNotification = u"BookMgrGotoPrevGroupPageNotification";
    static constexpr const char16_t* kGotoNextGroupPageNotification = u"BookMgrGotoNextGroupPageNotification";
    static constexpr const char16_t* kEnabledPrevGroupPageButtonNotification =
        u"BookMgrEnabledPrevGroupPageButtonNotification";
    static constexpr const char16_t* kEnabledNextGroupPageButtonNotification =
        u"BookMgrEnabledNextGroupPageButtonNotification";
    static constexpr int kMaxNumberOfButtons = 5;

    // Builds the arrows, the header (group 1) and the footer (group 2) and
    // starts observing the arrow notifications.
    static std::shared_ptr<BookMgrCustomGroupView> initWithFrame(const pf::CRect& frame);
    explicit BookMgrCustomGroupView(const pf::CRect& frame);

    // One page of groups, the selected one marked; nothing for no array.
    void insertGroupByArray(const BookGroupList* groups, int32_t selected);
    // Every group button selected exactly when it shows the group.
    void resetButtonSelected(int32_t groupID);

    void clickLeftButton();
    void clickRightButton();

    const std::vector<std::shared_ptr<BookMgrCustomGroupButtonBase>>& buttonArray() const { return m_buttonArray; }
    pf::CButton& buttonLeft() const { return *m_buttonLeft; }
    pf::CButton& buttonRight() const { return *m_buttonRight; }
    int maxNumberOfButtons() const { return kMaxNumberOfButtons; }

    const char* ClassName() const override { return "BookMgrCustomGroupView"; }

private:
    void Observe();
    void FillPage(const BookGroupList& groups, int32_t selected);

    std::vector<std::shared_ptr<BookMgrCustomGroupButtonBase>> m_buttonArray;
    std::shared_ptr<pf::CButton> m_buttonLeft;
    std::shared_ptr<pf::CButton> m_buttonRight;
    pf::CObserverToken m_prevObserver;
    pf::CObserverToken m_nextObserver;
};
