/*
 * Builds the table of one store list with its get-more footer and puts the paging state at its
 * start. LoadView has to run first, because ViewDidLoad measures the footer by the table and
 * attaches views to it. The bar starts hidden.
 */
#include "Classes/BookStore/Screens/BookStoreBookListViewController.h"

#include "Platform/Foundation/Device.h"

#include <cmath>

void BookStoreBookListViewController::LoadView()
{
    const pf::CDeviceFacts& device = pf::CurrentDevice();
    m_tableView = pf::CTableView::Create(pf::MakeRect(0, 0, device.screenWidth, device.screenHeight));
    m_tableView->SetBackgroundColor(pf::ClearColor());
    SetView(m_tableView);
}

void BookStoreBookListViewController::ViewDidLoad()
{
    // The lists start empty at page 1 with no request running; the store's total and the client
    // are left as they were.
    m_arrayBooks.clear();
    m_arrayBookSets.clear();
    m_loadedCount = 1;
    m_loading = false;
    const pf::CDeviceFacts& device = pf::CurrentDevice();
    const bool tablet = device.IsTablet();
    if (tablet) {
        m_horizontalScreenWidth = 1024;
        m_verticalScreenWidth = 768;
    } else {
        // A height of 568 gives 568, and any other phone height, such as 480 or 667, gives 480.
        // The small tolerance avoids an exact comparison of doubles.
        m_horizontalScreenWidth = std::fabs(device.screenHeight - 568) < 1e-6 ? 568 : 480;
        m_verticalScreenWidth = 320;
    }
    m_refreshBar = RefreshBar::initWithFrame(RefreshBarFrame(tablet));
    m_refreshBar->SetAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin |
                                      pf::kAutoresizingFlexibleTopMargin | pf::kAutoresizingFlexibleBottomMargin);
    m_refreshBar->SetHidden(true);
    m_footerView = pf::CView::Create(pf::MakeRect(0, 0, m_tableView->Bounds().size.width, 40));
    m_footerView->SetBackgroundColor(pf::ClearColor());
    m_footerView->AddSubview(m_refreshBar);
    m_tableView->SetTableFooterView(m_footerView);
    // The grey rule under the title bar.
    auto line = pf::CView::Create(pf::MakeRect(0, 0, 1024, 1));
    // 1024 wide, the tablet's long extent, so the rule needs no resizing on rotation.
    line->SetBackgroundColor(pf::MakeColor(0.8, 0.8, 0.8, 1));
    m_tableView->AddSubview(line);
}
