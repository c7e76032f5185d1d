// The simplest concrete store list: the library store's recommended books
// as book rows (cover, title, author, publisher and the read button), two a
// row on tablets and one on phones, paged with the get-more bar. It drives
// the list base from end to end where no store's own list screen is at hand
// (orvia ui opens it over any library-store address).
#pragma once

#include "Classes/BookStore/Clients/BookStoreOrviaProtocol.h"
#include "Classes/BookStore/Parsers/OrviaXMLParseDelegate.h"
#include "Classes/BookStore/Screens/BookStoreBookMangerViewController.h"

#include <memory>

class StoreBookRowsViewController : public BookStoreBookMangerViewController {
public:
    // The row heights and the bodies' tags in a row's cell.
    static constexpr double kTabletRowHeight = 150;
    static constexpr double kPhoneRowHeight = 128;
    static constexpr int kFirstBodyTag = 11;
    static constexpr int kSecondBodyTag = 12;
    static constexpr const char* kPhoneCellIdentifier = "MyIdentifierPortrait";

    // The store's address, as the library store's client takes it.
    explicit StoreBookRowsViewController(StoreText host);
    static std::shared_ptr<StoreBookRowsViewController> init(StoreText host)
    {
        return std::make_shared<StoreBookRowsViewController>(std::move(host));
    }
    ~StoreBookRowsViewController() override;

    BookStoreOrviaProtocol* client() const { return m_client.get(); }

    // The next page, or the same one again after a failure.
    void loadTask() override;
    // The page due, when a request is due.
    void ViewDidAppear(bool animated) override;

    int NumberOfRows(pf::CTableView& table, int section) override;
    double HeightForRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    std::shared_ptr<pf::CTableViewCell> CellForRow(pf::CTableView& table, const pf::CIndexPath& path) override;

    const char* ClassName() const override { return "StoreBookRowsViewController"; }

protected:
    void LoadView() override;

private:
    class CParse;
    StoreText m_host;
    std::shared_ptr<CParse> m_parse;
    std::shared_ptr<BookStoreOrviaProtocol> m_client;
};
