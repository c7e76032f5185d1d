// Controllers: a view made on first use, and the appear and disappear
// callbacks their containers send.
#pragma once

#include "Platform/Views/View.h"

#include <memory>
#include <string>

namespace pf {

class CNavigationController;

class CViewController : public std::enable_shared_from_this<CViewController> {
public:
    CViewController() = default;
    virtual ~CViewController() = default;
    CViewController(const CViewController&) = delete;
    CViewController& operator=(const CViewController&) = delete;

    // Loads the view the first time: LoadView, then ViewDidLoad.
    const ViewPtr& View();
    bool IsViewLoaded() const { return m_view != nullptr; }
    const std::u16string& Title() const { return m_title; }
    void SetTitle(std::u16string title) { m_title = std::move(title); }
    // The navigation controller whose stack holds this one, or null.
    CNavigationController* NavigationController() const { return m_navigation; }

    virtual void ViewWillAppear(bool /*animated*/) {}
    virtual void ViewDidAppear(bool /*animated*/) {}
    virtual void ViewWillDisappear(bool /*animated*/) {}
    virtual void ViewDidDisappear(bool /*animated*/) {}

protected:
    // Makes the view: a plain white one of the screen's size unless
    // overridden (an override calls SetView).
    virtual void LoadView();
    virtual void ViewDidLoad() {}
    void SetView(ViewPtr view) { m_view = std::move(view); }

private:
    friend class CNavigationController;
    ViewPtr m_view;
    std::u16string m_title;
    CNavigationController* m_navigation = nullptr;
};

} // namespace pf
