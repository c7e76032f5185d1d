// The store's navigation controller in its least form: the library screen
// presents it from the navigation bar's store button and keeps it, so a
// store left open comes back as it was left. The store's screens report to
// the library screen through the delegate; until they exist the reports are
// made by whoever drives the store (tests).
#pragma once

#include "Platform/Views/Navigation.h"

#include <memory>
#include <string>

class BookStoreNavigationViewController;

class BookStoreNavigationViewControllerDelegate {
public:
    virtual ~BookStoreNavigationViewControllerDelegate() = default;
    // The store is done: the library screen dismisses it.
    virtual void flipsideViewControllerDidFinish(BookStoreNavigationViewController& store) = 0;
    // A download started from the store.
    virtual void flipsideViewControllerStartLoading(BookStoreNavigationViewController& store) = 0;
    // A downloaded book is to be opened.
    virtual void openBookfromPath(const std::u16string& path, BookStoreNavigationViewController& store) = 0;
};

class BookStoreNavigationViewController : public pf::CNavigationController {
public:
    static constexpr const char16_t* kDirectionChangeNotification = u"directionChange";

    // A store with its (empty) first screen on the stack.
    static std::shared_ptr<BookStoreNavigationViewController> init();

    // Not kept alive by the store.
    void setDelegate(std::weak_ptr<BookStoreNavigationViewControllerDelegate> delegate)
    {
        m_delegate = std::move(delegate);
    }

    // The three reports; nothing happens without a delegate.
    void reportDidFinish();
    void reportStartLoading();
    void reportOpenBook(const std::u16string& path);

    // Tablets: the library's views follow a store that turned.
    void DidRotateFromInterfaceOrientation(pf::EInterfaceOrientation from) override;

    const char* ClassName() const override { return "BookStoreNavigationViewController"; }

private:
    std::weak_ptr<BookStoreNavigationViewControllerDelegate> m_delegate;
};
