// The bookshelf's table: a clear background, a full reload whenever
// "reloadTableView" is posted, and a touch that begins on it dismisses the
// search keyboard through its shelf.
#pragma once

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Views/TableView.h"

#include <memory>

class BookShelfTableViewTouchDelegate {
public:
    virtual ~BookShelfTableViewTouchDelegate() = default;
    virtual void searchBarResignFirstResponder() = 0;
};

class BookShelfTableView : public pf::CTableView {
public:
    static constexpr const char16_t* kReloadNotification = u"reloadTableView";

    explicit BookShelfTableView(const pf::CRect& frame = pf::CRect{});
    static std::shared_ptr<BookShelfTableView> Create(const pf::CRect& frame = pf::CRect{});

    // Kept weakly: told of every touch that begins on the table.
    void setTouchDelegate(std::weak_ptr<BookShelfTableViewTouchDelegate> delegate) { m_touchDelegate = delegate; }

    const char* ClassName() const override { return "BookShelfTableView"; }

private:
    void Start();

    std::weak_ptr<BookShelfTableViewTouchDelegate> m_touchDelegate;
    pf::CObserverToken m_reloadToken;
    std::shared_ptr<pf::CGestureRecognizer> m_touchWatch;
};
