// The state of one store list and the table that shows it: the client that
// serves the list, the records in arrival order, the store's total, the
// page last asked for and the get-more bar at the end of the table. The
// list screen (BookStoreBookMangerViewController) owns one and drives its
// table as delegate and data source.
#pragma once

#include "Classes/BookStore/Clients/BookStoreBaseProtocol.h"
#include "Classes/BookStore/Records/BookInformation.h"
#include "Classes/BookStore/Records/CustomStoreItemInformation.h"
#include "Classes/BookStore/Records/StoreText.h"
#include "Classes/BookStore/Screens/BookStoreNavigationViewControllerBackDelegate.h"
#include "Classes/BookStore/Screens/RefreshBar.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/TableView.h"
#include "Platform/Views/ViewController.h"

#include <memory>
#include <vector>

// One record of a store list: a book of the library store or the Cloud
// store, or an entry of an OPDS or Shucang feed. Exactly one is held.
class StoreListRecord {
public:
    StoreListRecord(std::shared_ptr<BookInformation> book) : m_book(std::move(book)) {}
    StoreListRecord(std::shared_ptr<CustomStoreItemInformation> item) : m_item(std::move(item)) {}

    const std::shared_ptr<BookInformation>& book() const { return m_book; }
    const std::shared_ptr<CustomStoreItemInformation>& item() const { return m_item; }
    // The held record as the type asked for, or null.
    template <typename T>
    std::shared_ptr<T> as() const
    {
        if (auto book = std::dynamic_pointer_cast<T>(m_book))
            return book;
        return std::dynamic_pointer_cast<T>(m_item);
    }
    const StoreText& strTitle() const { return m_book ? m_book->strTitle : m_item->strTitle; }
    const StoreText& strIdentifier() const { return m_book ? m_book->strIdentifier : m_item->strIdentifier; }

private:
    std::shared_ptr<BookInformation> m_book;
    std::shared_ptr<CustomStoreItemInformation> m_item;
};

class BookStoreBookListViewController : public pf::CViewController {
public:
    // The get-more bar's frames, inside the table's footer view.
    static pf::CRect RefreshBarFrame(bool tablet)
    {
        return tablet ? pf::MakeRect(0, 0, 320, 40) : pf::MakeRect(0, -20, 320, 40);
    }

    static std::shared_ptr<BookStoreBookListViewController> init()
    {
        return std::make_shared<BookStoreBookListViewController>();
    }

    // The store client serving the list; its parser reads the answers.
    const std::shared_ptr<BookStoreBaseProtocol>& visitProtocol() const { return m_visitProtocol; }
    void setVisitProtocol(std::shared_ptr<BookStoreBaseProtocol> client) { m_visitProtocol = std::move(client); }

    // The records shown, in arrival order, and the feed screens' second list.
    std::vector<StoreListRecord>& arrayBooks() { return m_arrayBooks; }
    const std::vector<StoreListRecord>& arrayBooks() const { return m_arrayBooks; }
    std::vector<StoreListRecord>& arrayBookSets() { return m_arrayBookSets; }
    const std::vector<StoreListRecord>& arrayBookSets() const { return m_arrayBookSets; }

    // The store's count for the whole list; 0 until the first answer.
    int totalBooks() const { return m_totalBooks; }
    void setTotalBooks(int total) { m_totalBooks = total; }
    // The page last asked for, from 1.
    int loadedCount() const { return m_loadedCount; }
    void setLoadedCount(int page) { m_loadedCount = page; }
    // A get-more request is running.
    bool loading() const { return m_loading; }
    void setLoading(bool loading) { m_loading = loading; }

    // Made with the view.
    RefreshBar* refreshBar() const { return m_refreshBar.get(); }
    const std::shared_ptr<RefreshBar>& refreshBarPtr() const { return m_refreshBar; }
    pf::CTableView* tableView() const { return m_tableView.get(); }
    const std::shared_ptr<pf::CTableView>& tableViewPtr() const { return m_tableView; }
    // The view holding the bar, below the last row.
    pf::CView* footerView() const { return m_footerView.get(); }

    // For subclasses that show a page text.
    pf::CLabel* labelPageInfo() const { return m_labelPageInfo.get(); }
    void setLabelPageInfo(std::shared_ptr<pf::CLabel> label) { m_labelPageInfo = std::move(label); }
    // The store container, not kept alive.
    BookStoreNavigationViewControllerBackDelegate* delegate() const { return m_delegate; }
    void setDelegate(BookStoreNavigationViewControllerBackDelegate* delegate) { m_delegate = delegate; }
    bool showActionButton() const { return m_showActionButton; }
    void setShowActionButton(bool show) { m_showActionButton = show; }
    bool smallView() const { return m_smallView; }
    void setSmallView(bool small) { m_smallView = small; }

    // The screen's long and short extents, set when the view loads.
    double horizontalScreenWidth() const { return m_horizontalScreenWidth; }
    double verticalScreenWidth() const { return m_verticalScreenWidth; }

    const char* ClassName() const override { return "BookStoreBookListViewController"; }

protected:
    void LoadView() override;
    void ViewDidLoad() override;

private:
    std::shared_ptr<BookStoreBaseProtocol> m_visitProtocol;
    std::vector<StoreListRecord> m_arrayBooks;
    std::vector<StoreListRecord> m_arrayBookSets;
    int m_totalBooks = 0;
    int m_loadedCount = 1;
    bool m_loading = false;
    std::shared_ptr<pf::CTableView> m_tableView;
    std::shared_ptr<pf::CView> m_footerView;
    std::shared_ptr<RefreshBar> m_refreshBar;
    std::shared_ptr<pf::CLabel> m_labelPageInfo;
    BookStoreNavigationViewControllerBackDelegate* m_delegate = nullptr;
    bool m_showActionButton = false;
    bool m_smallView = false;
    double m_horizontalScreenWidth = 0;
    double m_verticalScreenWidth = 0;
};
