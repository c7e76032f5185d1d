// The simplest concrete store list: the library store's recommended books,
// one title a row, paged with the get-more bar. It exercises the list base
// from end to end where no store's own list screen is at hand (orvia ui
// opens it over any library-store address).
#pragma once

#include "Classes/BookStore/Clients/BookStoreOrviaProtocol.h"
#include "Classes/BookStore/Parsers/OrviaXMLParseDelegate.h"
#include "Classes/BookStore/Screens/BookStoreBookMangerViewController.h"

#include <memory>

class StoreTitleListViewController : public BookStoreBookMangerViewController {
public:
    // The store's address, as the library store's client takes it.
    explicit StoreTitleListViewController(StoreText host);
    static std::shared_ptr<StoreTitleListViewController> init(StoreText host)
    {
        return std::make_shared<StoreTitleListViewController>(std::move(host));
    }
    ~StoreTitleListViewController() override;

    BookStoreOrviaProtocol* client() const { return m_client.get(); }

    // The next page, or the same one again after a failure.
    void loadTask() override;
    // The page due, when a request is due.
    void ViewDidAppear(bool animated) override;

    const char* ClassName() const override { return "StoreTitleListViewController"; }

protected:
    void LoadView() override;

private:
    class CParse;
    StoreText m_host;
    std::shared_ptr<CParse> m_parse;
    std::shared_ptr<BookStoreOrviaProtocol> m_client;
};
