// The get-books menu: a header with a back button and one row, wifi
// transfer, which presents the books transfer screen over the menu. The
// library is reached through the container's delegate.
#pragma once

#include "Classes/WifiTransfer/WifiAndCodeHeaderView.h"
#include "Classes/WifiTransfer/WifiAndCodeListViewCell.h"
#include "Classes/WifiTransfer/WifiTransferBooksViewController.h"
#include "Platform/Views/Navigation.h"
#include "Platform/Views/TableView.h"
#include "Platform/Views/ViewController.h"

#include <memory>
#include <string>
#include <vector>

// The library screen, as the get-books menu reports to it.
class WifiAndCodeNavigationViewControllerDelegate {
public:
    virtual ~WifiAndCodeNavigationViewControllerDelegate() = default;
    // The wifi transfer opens: the library screen remembers its group.
    virtual void rememberGroupIDWifiOpenning() = 0;
    // The wifi transfer closed: the remembered group comes back.
    virtual void recoverGroupIDWifiClosed() = 0;
    // The menu is done (animated or not).
    virtual void flipsideWifiAndCodeViewControllerDidFinish(bool animated) = 0;
    // The library screen's flag that a transfer screen is open.
    virtual void setWifiOpening(bool opening) = 0;
};

// The menu's container, as the menu screen reports to it.
class WifiAndCodeNavigationViewControllerBackDelegate {
public:
    virtual ~WifiAndCodeNavigationViewControllerBackDelegate() = default;
    virtual void flipsideWifiAndCodeViewControllerDidFinish(bool /*animated*/) {}
};

class WifiAndCodeListViewController : public pf::CViewController,
                                      public WifiAndCodeHeaderViewDelegate,
                                      public WifiTransferBooksDoneDelegate {
public:
    static constexpr const char* kWifiTransferIdentifier = "WifiTransfer";

    WifiAndCodeListViewController();
    ~WifiAndCodeListViewController() override;

    void setDelegate(std::weak_ptr<WifiAndCodeNavigationViewControllerBackDelegate> delegate)
    {
        m_delegate = std::move(delegate);
    }
    void setLibrary(std::weak_ptr<WifiAndCodeNavigationViewControllerDelegate> library)
    {
        m_library = std::move(library);
    }
    void setNavController(std::weak_ptr<pf::CNavigationController> navigation)
    {
        m_navController = std::move(navigation);
    }

    void loadWifiAndCode();
    void initHeaderView();
    // Opens the books transfer screen over the menu.
    void didSelectWifi();

    // WifiAndCodeHeaderViewDelegate: the back button closes the menu.
    void leftButtonClicked(bool clicked) override;
    // WifiTransferBooksDoneDelegate: the transfer screen closed.
    void recoverGroupIDWifiClosed() override;
    void setWifiOpening(bool opening) override;

    const std::vector<std::u16string>& listData() const { return m_listData; }
    int wifiAndCodeCount() const { return m_wifiAndCodeCount; }
    pf::CTableView* wifiAndCodeTableview() const { return m_wifiAndCodeTableview.get(); }
    WifiAndCodeHeaderView* headerView() const { return m_header.get(); }
    // The transfer screen opened last, while it lives.
    std::shared_ptr<WifiTransferBooksViewController> transfer() const { return m_transfer.lock(); }

    unsigned SupportedInterfaceOrientations() override;
    bool ShouldAutorotate() override;
    const char* ClassName() const override { return "WifiAndCodeListViewController"; }

protected:
    void LoadView() override;
    void ViewDidLoad() override;

private:
    class CRows;

    std::vector<std::u16string> m_listData;
    std::shared_ptr<pf::CTableView> m_wifiAndCodeTableview;
    std::weak_ptr<pf::CNavigationController> m_navController;
    int m_wifiAndCodeCount = 0;
    std::weak_ptr<WifiAndCodeNavigationViewControllerBackDelegate> m_delegate;
    std::weak_ptr<WifiAndCodeNavigationViewControllerDelegate> m_library;
    std::shared_ptr<WifiAndCodeHeaderView> m_header;
    std::shared_ptr<CRows> m_rows;
    std::weak_ptr<WifiTransferBooksViewController> m_transfer;
};
