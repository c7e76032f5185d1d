// The add-shop screens' base: the title bar, a form with the address row,
// the add button under it, and the address check: not empty, "http://"
// put in front of an address without a scheme, and not a shop that is
// stored already (compared ignoring case and a final "/"). An address that
// passes goes back to the store list, which probes and stores the shop.
#pragma once

#include "Classes/BookStore/Parsers/CloudXMLParseDelegate.h"
#include "Classes/BookStore/Screens/BookStoreAddOnlineShopUrlCell.h"
#include "Classes/BookStore/Screens/BookStoreHeaderView.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/TextField.h"
#include "Platform/Views/TableView.h"
#include "Platform/Views/ViewController.h"

#include <memory>
#include <optional>
#include <string>

// Receives the checked address and the shop's kind: the store list.
class addSiteDelegate {
public:
    virtual ~addSiteDelegate() = default;
    virtual void addShop(const std::u16string& url, int type) = 0;
};

class BookStoreAddShopViewController : public pf::CViewController,
                                       public pf::ITableViewDataSource,
                                       public pf::ITableViewDelegate,
                                       public pf::ITextFieldDelegate,
                                       public BookStoreHeaderViewDelegate {
public:
    static constexpr const char* kAddButtonPicture = "BookStore_DeepColorButton.png";
    static constexpr const char* kUrlCellIdentifier = "BookStoreAddOnlineShopUrlCell";

    // Not kept alive by the screen.
    void setAddDelegate(std::weak_ptr<addSiteDelegate> delegate) { m_addDelegate = std::move(delegate); }
    int type() const { return m_type; }
    BookStoreAddOnlineShopUrlCell* cellShopUrl() const { return m_cellShopUrl.get(); }
    pf::CTableView* storeView() const { return m_storeView.get(); }
    pf::CButton* buttonAddShop() const { return m_buttonAddShop.get(); }
    BookStoreHeaderView* headerView() const { return m_headerView.get(); }

    // The address check of a typed or chosen address against the stored
    // shops: the address to hand on, or the key of the refusal's message.
    struct CheckedAddress {
        std::optional<std::u16string> url;
        std::u16string refusal;
    };
    static CheckedAddress checkAddress(const std::u16string& text);

    virtual void actionAddshop();
    void leftButtonClicked() override;
    // Back to the store list, the root of the container's stack.
    void cancelSetting();

    int NumberOfRows(pf::CTableView&, int) override { return 1; }
    std::shared_ptr<pf::CTableViewCell> CellForRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    std::u16string TitleForHeader(pf::CTableView&, int section) override;
    bool ShouldReturn(pf::CTextField& field) override;

    unsigned SupportedInterfaceOrientations() override;
    const char* ClassName() const override { return "BookStoreAddShopViewController"; }

protected:
    BookStoreAddShopViewController() = default;
    void LoadView() override;
    std::shared_ptr<pf::CTableViewCell> cellForUrlAdd(pf::CTableView& table);
    // Checks the address and hands it on; the alerts otherwise.
    void handOver(const std::u16string& text, bool toRoot);
    void setType(int type) { m_type = type; }
    // Reloads the form and puts the add button under its last row.
    void placeAddButton();
    const std::weak_ptr<addSiteDelegate>& addDelegate() const { return m_addDelegate; }
    static std::u16string Localized(std::u16string_view key);
    static void addAlert(std::u16string_view messageKey);

    std::shared_ptr<pf::CTableView> m_storeView;
    std::shared_ptr<BookStoreAddOnlineShopUrlCell> m_cellShopUrl;

private:
    std::weak_ptr<addSiteDelegate> m_addDelegate;
    int m_type = 0;
    std::shared_ptr<pf::CButton> m_buttonAddShop;
    std::shared_ptr<BookStoreHeaderView> m_headerView;
};
