/*
 * Builds the store's navigation stack and carries events out of it in two ways. Finish, download
 * and open-book reports go to the delegate, which is locked for the length of each call, so a
 * report made after the delegate is gone is dropped. A rotation instead becomes a delayed
 * notification, which reaches its listeners without the container knowing them.
 */
#include "Classes/BookStore/Screens/BookStoreNavigationViewController.h"

#include "Classes/BookStore/Screens/BookstoreListViewController.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"

std::shared_ptr<BookStoreNavigationViewController> BookStoreNavigationViewController::init()
{
    auto store = std::make_shared<BookStoreNavigationViewController>();
    auto list = BookstoreListViewController::init();
    // The list gets bare pointers to the container while the container's stack holds the list, so
    // the two don't keep each other alive.
    list->setDelegate(store.get());
    list->setNavController(store.get());
    store->InitWithRoot(list);
    store->SetNavigationBarHidden(true);
    return store;
}

BookstoreListViewController* BookStoreNavigationViewController::storeList() const
{
    // Null when the stack is empty or its root is another kind of screen, so callers must check.
    return ViewControllers().empty() ? nullptr : dynamic_cast<BookstoreListViewController*>(ViewControllers()[0].get());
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

bool BookStoreNavigationViewController::ShouldAutorotate() { return pf::CurrentDevice().IsTablet(); }

unsigned BookStoreNavigationViewController::SupportedInterfaceOrientations()
{
    // Phones keep the store upright by refusing to turn at all.
    return pf::kOrientationMaskAll;
}

void BookStoreNavigationViewController::WillRotateToInterfaceOrientation(pf::EInterfaceOrientation orientation,
                                                                         double duration)
{
    pf::CNavigationController::WillRotateToInterfaceOrientation(orientation, duration);
    const std::weak_ptr<pf::CViewController> weak = weak_from_this();
    // The block holds the store weakly: one released within the 0.1 second delay posts nothing.
    const auto send = [weak] {
        if (const auto self = std::static_pointer_cast<BookStoreNavigationViewController>(weak.lock()))
            self->sendNotification();
    };
    if (pf::CRunLoop* loop = pf::MainRunLoop())
        loop->PerformAfter(kDirectionChangeDelay, this, "sendNotification", send, weak_from_this());
    else
        send();
}

void BookStoreNavigationViewController::sendNotification()
{
    pf::CNotification note;
    note.name = kDirectionChangeNotification;
    pf::CNotificationCenter::Default().Post(note);
}
