/*
 * Fills a store's tab bar from BookStoreTabSet and, on platforms with a major version below 5,
 * passes appearance calls on to the tabs. addSubView takes the kind, links and title as they stand
 * at that moment, so the setters must run before it. LoadView makes the object its own delegate,
 * which brings later tab switches to DidSelectViewController.
 */
#include "Classes/BookStore/Screens/BookStoreVisitViewController.h"

#include "Classes/BookStore/Screens/BookStoreTabSet.h"
#include "Platform/Foundation/Device.h"

#include <cstdlib>

BookStoreVisitViewController::~BookStoreVisitViewController() { m_arrayViewControllers.clear(); }

bool BookStoreVisitViewController::appearanceCallsNeeded()
{
    // By the major number: "10.0" is a later platform than "5.0", though it
    // sorts before it as text.
    const std::string version = pf::CurrentDevice().systemVersion;
    // strtol stops at the first character that is no digit: "4.3.1" gives 4 and needs the calls,
    // "10.0" gives 10 and does not.
    return std::strtol(version.c_str(), nullptr, 10) < 5;
}

void BookStoreVisitViewController::addSubView()
{
    BookStoreTabLinks links;
    links.navDelegate = m_navDelegate;
    links.navController = m_navController;
    links.title = Title();
    m_arrayViewControllers = BookStoreTabSet::makeTabs(m_shoptype, pf::CurrentDevice().IsTablet(), links);
    SetViewControllers(m_arrayViewControllers);
    if (appearanceCallsNeeded() && !m_arrayViewControllers.empty())
        m_arrayViewControllers.front()->ViewDidAppear(true);
}

void BookStoreVisitViewController::LoadView()
{
    pf::CTabBarController::LoadView();
    View()->SetBackgroundColor(pf::MakeColor255(250, 250, 250));
    SetDelegate(std::static_pointer_cast<BookStoreVisitViewController>(shared_from_this()));
}

void BookStoreVisitViewController::DidSelectViewController(pf::CTabBarController&, pf::CViewController& selected)
{
    if (appearanceCallsNeeded())
        selected.ViewDidAppear(true);
}
