#include "Classes/BookStore/Screens/BookStoreNavigationViewController.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/NotificationCenter.h"

std::shared_ptr<BookStoreNavigationViewController> BookStoreNavigationViewController::init()
{
    auto store = std::make_shared<BookStoreNavigationViewController>();
    auto first = std::make_shared<pf::CViewController>();
    first->SetTitle(pf::CBundle::Main().LocalizedString(u"STRING_BOOKSTORE"));
    store->InitWithRoot(first);
    return store;
}

void BookStoreNavigationViewController::reportDidFinish()
{
    if (const auto delegate = m_delegate.lock())
        delegate->flipsideViewControllerDidFinish(*this);
}

void BookStoreNavigationViewController::reportStartLoading()
{
    if (const auto delegate = m_delegate.lock())
        delegate->flipsideViewControllerStartLoading(*this);
}

void BookStoreNavigationViewController::reportOpenBook(const std::u16string& path)
{
    if (const auto delegate = m_delegate.lock())
        delegate->openBookfromPath(path, *this);
}

void BookStoreNavigationViewController::DidRotateFromInterfaceOrientation(pf::EInterfaceOrientation from)
{
    pf::CNavigationController::DidRotateFromInterfaceOrientation(from);
    if (!pf::CurrentDevice().IsTablet())
        return;
    pf::CNotification note;
    note.name = kDirectionChangeNotification;
    pf::CNotificationCenter::Default().Post(note);
}
