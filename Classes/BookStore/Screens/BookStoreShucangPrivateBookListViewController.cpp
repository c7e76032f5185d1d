#include "Classes/BookStore/Screens/BookStoreShucangPrivateBookListViewController.h"

#include "Classes/BookStore/Records/BookStoreLoadedUserInfo.h"
#include "Classes/Settings/SettingBookStoreShucang.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"

std::shared_ptr<BookStoreShucangPrivateBookListViewController> BookStoreShucangPrivateBookListViewController::init()
{
    auto list = std::make_shared<BookStoreShucangPrivateBookListViewController>();
    list->setPrivatePage(true);
    list->initList();
    SettingBookStoreShucang::loadSettings();
    return list;
}

BookStoreShucangPrivateBookListViewController::~BookStoreShucangPrivateBookListViewController()
{
    if (m_session) {
        m_session->setDelegate(nullptr);
        m_session->cancel();
    }
    if (pf::CRunLoop* loop = pf::MainRunLoop())
        loop->CancelPerforms(this);
}

pf::CViewController* BookStoreShucangPrivateBookListViewController::loginPresenter() { return navController(); }

void BookStoreShucangPrivateBookListViewController::emptyList()
{
    BookStoreBookListViewController& list = *tableViewController();
    list.arrayBooks().clear();
    list.arrayBookSets().clear();
    if (list.tableView())
        list.tableView()->ReloadData();
}

void BookStoreShucangPrivateBookListViewController::LoadView()
{
    BookStoreShucangPublicBookListViewController::LoadView();
    if (!(!visitFailed() && getLoginState()) && listClient())
        emptyList();
}

void BookStoreShucangPrivateBookListViewController::askPrivatePage()
{
    BookStoreShucangProtocol* client = listClient();
    if (!client)
        return;
    startWaiting();
    emptyList();
    client->getPrivateEntryList();
}

void BookStoreShucangPrivateBookListViewController::ViewDidAppear(bool)
{
    m_firstLoad = true;
    if (!visitFailed() && getLoginState())
        return;
    if (!listClient())
        return;
    hidePrompt();
    askPrivatePage();
}

void BookStoreShucangPrivateBookListViewController::downloadDidFinish(pf::CHttpRequest& request)
{
    if (!isLoginReply(nullptr, &request)) {
        listAnswered(request);
        return;
    }
    // Signed in: the private page again, now with the account's value.
    dropLoginClient();
    setLoginState(true);
    askPrivatePage();
}

void BookStoreShucangPrivateBookListViewController::feedEntry(const std::shared_ptr<CustomStoreItemInformation>& item)
{
    BookStoreShucangPublicBookListViewController::feedEntry(item);
    // The private page answered: the account is signed in.
    setLoginState(true);
}

void BookStoreShucangPrivateBookListViewController::didFailWithError(NetConnection& connection, const pf::CHttpError&)
{
    // A refused exchange is a refusal like the page's; the login state
    // stays as it was.
    if (isLoginReply(&connection, nullptr))
        dropLoginClient();
    stopWaiting();
    setVisitFailed(true);
    if (!m_firstLoad) {
        // The user typed a password that was refused: it is not kept.
        SettingBookStoreShucang::saveShucangUserName(BookStoreLoadedUserInfo::getCurrentLoadUserInfo().userName(), u"");
        presentSheetAtMid(pf::CBundle::Main().LocalizedString(u"STRING_BOOKSTORE_LOGINFAILED"));
    }
    if (pf::CRunLoop* loop = pf::MainRunLoop()) {
        // The page asked again as the login closes and the exchange may both
        // be refused: one login screen follows.
        loop->CancelPerforms(this, "relogin");
        const std::weak_ptr<pf::CViewController> weak = weak_from_this();
        loop->PerformAfter(
            kReloginDelay, this, "relogin",
            [weak] {
                if (auto self = std::static_pointer_cast<BookStoreShucangPrivateBookListViewController>(weak.lock()))
                    self->relogin();
            },
            weak_from_this());
    }
}

void BookStoreShucangPrivateBookListViewController::relogin()
{
    // Signed in meanwhile (a later request got the list): no login.
    if (getLoginState() && !visitFailed())
        return;
    showLogin();
    m_firstLoad = false;
}

void BookStoreShucangPrivateBookListViewController::cancelLogin()
{
    closeLogin();
    switchToTab(0);
}

void BookStoreShucangPrivateBookListViewController::DidSelectRow(pf::CTableView& table, const pf::CIndexPath& path)
{
    const auto item = itemAt(size_t(path.row));
    if (!item || item->itemtype != 2 || !isShucangPage(item->strUrl, BookStoreShucangProtocol::kLogoutPage)) {
        BookStoreShucangPublicBookListViewController::DidSelectRow(table, path);
        return;
    }
    // Signing out: the site is told, and this run forgets the account (the
    // saved password stays for the next login screen).
    if (m_session) {
        m_session->setDelegate(nullptr);
        m_session->cancel();
    }
    m_session = std::make_unique<NetConnection>();
    m_session->setStrHost(*item->strUrl);
    m_session->setStrRequest(u"");
    m_session->sendRequestByGET();
    emptyList();
    switchToTab(0);
    table.DeselectRow(path);
    setLoginState(false);
    SettingBookStoreShucang::setPrivateAuthorization(u"");
    SettingBookStoreShucang::setSettingUser(u"");
    SettingBookStoreShucang::setSettingPassword(u"");
}
