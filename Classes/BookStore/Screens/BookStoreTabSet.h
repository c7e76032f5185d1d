// Which tabs an opened store shows: one table of every store kind's tab
// screens by device and position, and the makers of the screens that are
// built. A store's screens register their makers here; a tab whose screen
// has no maker is left out (and named in the log), so a store opens with the
// tabs it can show.
#pragma once

#include "Classes/BookStore/Screens/BookStoreNavigationViewControllerBackDelegate.h"
#include "Classes/BookStore/Screens/GRCustomUITabBarItem.h"
#include "Platform/Views/Navigation.h"
#include "Platform/Views/ViewController.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The links the tab bar gives every tab screen it makes.
struct BookStoreTabLinks {
    BookStoreNavigationViewControllerBackDelegate* navDelegate = nullptr;
    pf::CNavigationController* navController = nullptr;
    // The shop's title (OPDS catalogues take it as their own).
    std::u16string title;
};

// Makes one tab screen and hands it the links.
using BookStoreTabScreenMaker = std::function<std::shared_ptr<pf::CViewController>(const BookStoreTabLinks&)>;

enum class BookStoreTabDevice { kAll, kTablet, kPhone };

struct BookStoreTabRow {
    int shoptype;
    BookStoreTabDevice device;
    int order;
    std::string_view screen; // the tab screen's class
    // Put as the root of a bar-less navigation controller, which is the tab.
    bool wrapped;
    std::u16string_view titleKey;
    std::string_view image;
    std::string_view highlightedImage;
};

class BookStoreTabSet {
public:
    static std::span<const BookStoreTabRow> table();
    // The rows of a store kind on a device, in display order; none for a
    // kind outside 0 to 3.
    static std::vector<const BookStoreTabRow*> rowsFor(int shoptype, bool tablet);
    // The first row naming the screen, or null.
    static const BookStoreTabRow* rowOfScreen(std::string_view screen);
    // The tab item a screen of the table sets up for itself.
    static std::shared_ptr<GRCustomUITabBarItem> tabItemOf(std::string_view screen);

    // Registers the maker of a screen; an empty maker takes it away again.
    // Returns the one it replaces.
    static BookStoreTabScreenMaker registerScreen(std::string_view screen, BookStoreTabScreenMaker maker);
    // The tabs of a store kind on a device, wrapped where the table says,
    // in display order.
    static std::vector<std::shared_ptr<pf::CViewController>> makeTabs(int shoptype, bool tablet,
                                                                      const BookStoreTabLinks& links);
};
