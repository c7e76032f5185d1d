// The library screen's toolbar: the shelf/list switch, settings, the
// get-books screen and the bookshelf's page indicator; the tablet's variant
// also carries the strip of custom-group buttons. Every action ends in an
// operation of the library screen or of the transfer screens.
#pragma once

#include "Classes/BookManager/BookMgrCustomGroupView.h"
#include "Classes/BookManager/BookShelfInfoView.h"
#include "Classes/BookManager/Library/BookDatabase.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/ViewController.h"

#include <memory>

class BookManagerViewController;
class WifiAndCodeNavigationViewControllerDelegate;

class BookMgrToolBarView : public pf::CViewController {
public:
    static constexpr double kHeight = 44;

    // The library screen, not kept alive.
    BookManagerViewController* bookManger = nullptr;

    std::shared_ptr<BookShelfInfoView> bookshelfInfo;
    // Tablets only; null on phones.
    std::shared_ptr<BookMgrCustomGroupView> customGropView;
    std::shared_ptr<pf::CImageView> imageBackgroundView;
    std::shared_ptr<pf::CButton> buttontoBookShelf;
    std::shared_ptr<pf::CButton> buttontoBookList;
    pf::ViewPtr changeShelfListView;
    std::shared_ptr<pf::CButton> buttonSetting;
    std::shared_ptr<pf::CButton> buttonWifiAndCode;

    void toggleToList();
    void toggleToShelf();
    void showListStatus();
    void showShelfStatus();
    void toggleToSetting();
    void toggleToGroup();
    void toggleToInfo() {}
    void toggleToWifiAndCode();
    void resetCustomBookGroupStatus(const BookGroupList* groups, int32_t selected);
    void resetButtonSelected(int32_t groupID);
    void resetRect(const pf::CRect& rect);

    // The get-books screen's wrapper the last toggleToWifiAndCode made (for
    // the library screen and tests).
    const std::shared_ptr<pf::CViewController>& wifiAndCodeWrapper() const { return m_wifiAndCode; }

    const char* ClassName() const override { return "BookMgrToolBarView"; }

protected:
    void LoadView() override;
    void ViewDidLoad() override;

private:
    std::shared_ptr<pf::CButton> ToolButton(const pf::CRect& frame, const char* picture,
                                            void (BookMgrToolBarView::*action)());
    void ShowState(bool list);

    std::shared_ptr<pf::CViewController> m_wifiAndCode;
};
