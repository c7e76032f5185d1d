// The store container: the library screen presents it from the navigation
// bar's store button and keeps it, so a store left open comes back as it
// was left. Its stack starts with the store list, its bar hidden; every
// store screen reaches the library screen back through it (the back
// delegate), and it reports to the library screen through its delegate.
#pragma once

#include "Classes/BookStore/Screens/BookStoreNavigationViewControllerBackDelegate.h"
#include "Platform/Views/Navigation.h"

#include <memory>
#include <string>

class BookStoreNavigationViewController;
class BookstoreListViewController;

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

class BookStoreNavigationViewController : public pf::CNavigationController,
                                          public BookStoreNavigationViewControllerBackDelegate {
public:
    static constexpr const char16_t* kDirectionChangeNotification = u"directionChange";
    // How long after a rotation starts the store screens hear of it.
    static constexpr double kDirectionChangeDelay = 0.1;

    // A store with the store list at the root of its stack.
    static std::shared_ptr<BookStoreNavigationViewController> init();

    // Not kept alive by the store.
    void setDelegate(std::weak_ptr<BookStoreNavigationViewControllerDelegate> delegate)
    {
        m_delegate = std::move(delegate);
    }
    BookstoreListViewController* storeList() const;

    // The three reports; nothing happens without a delegate.
    void reportDidFinish();
    void reportStartLoading();
    void reportOpenBook(const std::u16string& path);

    // The back delegate of the store screens: the same reports.
    void flipsideViewControllerDidFinish() override { reportDidFinish(); }
    void flipsideViewControllerStartLoading() override { reportStartLoading(); }
    void openBookfromPath(const std::u16string& path) override { reportOpenBook(path); }

    // Tablets turn every way; phones stay upright.
    bool ShouldAutorotate() override;
    unsigned SupportedInterfaceOrientations() override;
    void WillRotateToInterfaceOrientation(pf::EInterfaceOrientation orientation, double duration) override;
    // Posts "directionChange" for the store screens to lay themselves out.
    void sendNotification();

    const char* ClassName() const override { return "BookStoreNavigationViewController"; }

private:
    std::weak_ptr<BookStoreNavigationViewControllerDelegate> m_delegate;
};
