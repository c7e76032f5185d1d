// The Shucang site's "my books" list: the private page of the signed-in
// account. A refused page opens the login 1.0 s later (the first refusal
// after the list appears without a message, a refusal after the user has
// typed with one, the saved password forgotten); cancelling the login goes
// back to the public tab. An entry linking to the site's logout page signs
// out.
#pragma once

#include "Classes/BookStore/Net/NetConnection.h"
#include "Classes/BookStore/Screens/BookStoreShucangPublicBookListViewController.h"

#include <memory>

class BookStoreShucangPrivateBookListViewController : public BookStoreShucangPublicBookListViewController {
public:
    static constexpr double kReloginDelay = 1.0;

    static std::shared_ptr<BookStoreShucangPrivateBookListViewController> init();
    ~BookStoreShucangPrivateBookListViewController() override;

    // The logout request (its answer is not read).
    NetConnection* session() const { return m_session.get(); }
    // YES from each appearance until the login is shown.
    bool firstLoad() const { return m_firstLoad; }

    void ViewDidAppear(bool animated) override;
    void DidSelectRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    void downloadDidFinish(pf::CHttpRequest& request) override;
    void didFailWithError(NetConnection& connection, const pf::CHttpError& error) override;
    void feedEntry(const std::shared_ptr<CustomStoreItemInformation>& item) override;
    // The login screen, shown by the container.
    void relogin();
    void cancelLogin() override;

    const char* ClassName() const override { return "BookStoreShucangPrivateBookListViewController"; }

protected:
    void LoadView() override;
    pf::CViewController* loginPresenter() override;

private:
    // Empties the list and asks for the private page again.
    void askPrivatePage();
    void emptyList();

    std::unique_ptr<NetConnection> m_session;
    bool m_firstLoad = false;
};
