// The add-shop screen of the store list: the kind of shop first (Cloud
// store, library store, OPDS catalogue), then the address row, or for the
// Cloud the sites its service lists (fetched at the first choice of the
// kind, again while none has arrived) and a row to type another.
#pragma once

#include "Classes/BookStore/Clients/BookStoreCloudProtocol.h"
#include "Classes/BookStore/Records/SiteInformation.h"
#include "Classes/BookStore/Screens/BookStoreAddShopViewController.h"

#include <memory>
#include <optional>
#include <vector>

class BookStoreAddOnlineShopController : public BookStoreAddShopViewController {
public:
    static std::shared_ptr<BookStoreAddOnlineShopController> init()
    {
        return std::make_shared<BookStoreAddOnlineShopController>();
    }
    BookStoreAddOnlineShopController();
    ~BookStoreAddOnlineShopController() override;

    const std::optional<pf::CIndexPath>& lastShopType() const { return m_lastShopType; }
    const std::optional<pf::CIndexPath>& lastSite() const { return m_lastSite; }
    const std::vector<std::shared_ptr<SiteInformation>>& arraySites() const { return m_arraySites; }
    bool typeSelected() const { return m_typeSelected; }
    BookStoreCloudProtocol* cloudProtocol() const { return m_cloudProtocol.get(); }

    void actionAddshop() override;

    int NumberOfSections(pf::CTableView&) override { return m_typeSelected ? 2 : 1; }
    int NumberOfRows(pf::CTableView&, int section) override;
    std::shared_ptr<pf::CTableViewCell> CellForRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    std::u16string TitleForHeader(pf::CTableView&, int section) override;
    std::u16string TitleForFooter(pf::CTableView&, int section) override;
    void DidSelectRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    bool ShouldBeginEditing(pf::CTextField& field) override;
    void DidEndEditing(pf::CTextField& field) override;

    const char* ClassName() const override { return "BookStoreAddOnlineShopController"; }

protected:
    void LoadView() override;

private:
    class CSiteAnswers;

    std::shared_ptr<pf::CTableViewCell> typeCell(int row);
    void requestSites();
    void siteListArrived(pf::CHttpRequest& request);
    void siteListFailed(const std::u16string& description);

    std::optional<pf::CIndexPath> m_lastShopType;
    std::optional<pf::CIndexPath> m_lastSite;
    std::vector<std::shared_ptr<SiteInformation>> m_arraySites;
    bool m_typeSelected = false;
    bool m_inputUrl = false;
    std::shared_ptr<pf::CTableViewCell> m_cellTypeCloud, m_cellTypeOrvia, m_cellTypeOPDS;
    std::unique_ptr<CSiteAnswers> m_siteAnswers;
    std::shared_ptr<BookStoreCloudProtocol> m_cloudProtocol;
};
