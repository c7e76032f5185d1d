/*
 * Turns a store kind and a device type into the tab screens of that store. A constant table fixes
 * which screens a store has and their order, while a registry maps screen names to the makers that
 * build them, so a row can exist without a maker. makeTabs picks the rows, looks up each maker,
 * builds the screen with the given links and wraps it where the row asks for that. The first
 * access to the registry fills in the built-in makers; registerScreen can add, replace or remove
 * makers afterwards.
 */
#include "Classes/BookStore/Screens/BookStoreTabSet.h"

#include "Classes/BookStore/Clients/BookStoreBaseProtocol.h"
#include "Classes/BookStore/Screens/BookStoreCloudBookDetailViewController.h"
#include "Classes/BookStore/Screens/BookStoreOPDSBookDetailViewController.h"
#include "Classes/BookStore/Screens/BookStoreOPDSNavgationViewController.h"
#include "Classes/BookStore/Screens/BookStoreOrviaBookDetailViewController.h"
#include "Classes/BookStore/Screens/BookStoreShuCangPrivateNavgationViewController.h"
#include "Classes/BookStore/Screens/BookStoreShucangBookDetailViewController.h"
#include "Classes/BookStore/Screens/BookStoreShucangNavgationViewController.h"
#include "Platform/Foundation/Log.h"

#include <map>
#include <mutex>

namespace {

using enum BookStoreTabDevice;

// Array order is tab order: rowsFor keeps it and does not sort by the order number. The screen
// name is also the key of the registry and of tabItemOf, so it has to match the registered name
// letter for letter, unusual spellings included. Names are unique in the table, which lets
// rowOfScreen stop at the first match.
constexpr BookStoreTabRow kTabSetRows[] = {
    {kStoreKindOrvia, kAll, 1, "BookStoreOrviaRecommendListViewController", true, u"STRING_BOOKSTORE_RECOMMEND",
     "BookStoreRemond.png", "BookStoreRemondClicked.png"},
    {kStoreKindOrvia, kAll, 2, "BookStoreOrviaTopBookListViewController", true, u"STRING_BOOKSTORE_TOP",
     "BookStoreTop.png", "BookStoreTopClicked.png"},
    {kStoreKindOrvia, kAll, 3, "BookStroeOrviaResourceNavigationViewController", false,
     u"STRING_BOOKSTORE_SOURCE_LIBRARY", "BookStoreResource.png", "BookStoreResourceClicked.png"},
    {kStoreKindOrvia, kTablet, 4, "BookStoreOrviaTopicViewController", true, u"STRING_BOOKSTORE_TOPIC",
     "BookSoreTopic.png", "BookSoreTopicClicked.png"},
    {kStoreKindOrvia, kPhone, 4, "BookStoreOrviaTopicIphoneNavgationViewController", false, u"STRING_BOOKSTORE_TOPIC",
     "BookSoreTopic.png", "BookSoreTopicClicked.png"},
    {kStoreKindOrvia, kAll, 5, "BookStoreOrviaSearchViewController", true, u"STRING_BOOKMANAGER_SEARCH_PLACEHOLDER",
     "BookStoreSearch.png", "BookStoreSearchClicked.png"},
    {kStoreKindCloud, kAll, 1, "BookStoreCloudRecommendListViewController", true, u"STRING_BOOKSTORE_RECOMMEND",
     "BookStoreRemond.png", "BookStoreRemondClicked.png"},
    {kStoreKindCloud, kAll, 2, "BookStoreCloudTopViewController", true, u"STRING_BOOKSTORE_TOP", "BookStoreTop.png",
     "BookStoreTopClicked.png"},
    {kStoreKindCloud, kTablet, 3, "BookStoreCloudResourceViewController", false, u"STRING_BOOKSTORE_SOURCE_LIBRARY",
     "BookStoreResource.png", "BookStoreResourceClicked.png"},
    {kStoreKindCloud, kTablet, 4, "BookStoreCloudOrderViewController", false, u"STRING_BOOKSTORE_ORDERMANAGERENT",
     "bookstore_order.png", "bookstore_orderClicked.png"},
    {kStoreKindCloud, kTablet, 5, "BookStoreCloudSearchViewController", true, u"STRING_BOOKMANAGER_SEARCH_PLACEHOLDER",
     "BookStoreSearch.png", "BookStoreSearchClicked.png"},
    {kStoreKindCloud, kPhone, 3, "BookStoreCloudResourceNavIphoneViewController", false,
     u"STRING_BOOKSTORE_SOURCE_LIBRARY", "BookStoreResource.png", "BookStoreResourceClicked.png"},
    {kStoreKindOPDS, kAll, 1, "BookStoreOPDSNavgationViewController", false, u"STRING_BOOKSTORE_OPDS_PUBLIC",
     "BookStoreShucangMain.png", "BookStoreShucangMainClicked.png"},
    {kStoreKindShucang, kAll, 1, "BookStoreShucangNavgationViewController", false, u"STRING_BOOKSTORE_SHUCANG_PUBLIC",
     "BookStoreShucangMain.png", "BookStoreShucangMainClicked.png"},
    {kStoreKindShucang, kAll, 2, "BookStoreShuCangPrivateNavgationViewController", false,
     u"STRING_BOOKSTORE_SHUCANG_PRIVATE", "BookStoreShucangMay.png", "BookStoreShucangMayClicked.png"},
    {kStoreKindShucang, kAll, 3, "BookStoreShuCangSearchViewController", false,
     u"STRING_BOOKMANAGER_SEARCH_PLACEHOLDER", "BookStoreSearch.png", "BookStoreSearchClicked.png"},
};

// The makers registered so far, by screen. Screens are made on the main
// thread, but registering may happen while a test sets up; the lock keeps
// the map whole either way.
struct TabSetRegistry {
    // Guards the map for lookups and registrations; the built-in makers go in without it, during
    // static initialization.
    std::mutex lock;
    // std::less<> lets find take a string_view without building a std::string first.
    std::map<std::string, BookStoreTabScreenMaker, std::less<>> makers;
};

// The tab screens of the stores whose screens are built here; the others
// register theirs when they are built.
template <class Tab>
BookStoreTabScreenMaker TabSetNavigationMaker(bool titled)
{
    // Only the flag is captured. The links come with each call, so one maker can serve several
    // containers.
    return [titled](const BookStoreTabLinks& links) -> std::shared_ptr<pf::CViewController> {
        auto tab = Tab::init();
        tab->setNavDelegate(links.navDelegate);
        tab->setNavController(links.navController);
        // Of the built-in makers only the OPDS one passes true; the two Shucang tabs leave
        // links.title unused.
        if (titled)
            tab->SetTitle(links.title);
        return tab;
    };
}

TabSetRegistry& TabSetMakers()
{
    static TabSetRegistry registry;
    // A local static is initialized once, and other threads wait until that is done. The built-in
    // makers are therefore present before a lookup or registration goes on, and a maker registered
    // for the same name replaces the built-in one. Code in this block must not call TabSetMakers,
    // since that would enter the initialization again.
    static const bool builtIn = [] {
        // The books of these stores open their detail screens from their cells.
        BookListBody::setDetailScreenMaker(BookListBody::EDetailKind::kOPDS,
                                           &BookStoreOPDSBookDetailViewController::makeForCell);
        // The detail screens are set along with the tabs, so this one is not set from here until
        // the registry is first used.
        BookListBody::setDetailScreenMaker(BookListBody::EDetailKind::kShucang,
                                           &BookStoreShucangBookDetailViewController::makeForCell);
        BookListBody::setDetailScreenMaker(BookListBody::EDetailKind::kOrvia,
                                           &BookStoreOrviaBookDetailViewController::makeForCell);
        BookListBody::setDetailScreenMaker(BookListBody::EDetailKind::kCloud,
                                           &BookStoreCloudBookDetailViewController::makeForCell);
        registry.makers.emplace("BookStoreOPDSNavgationViewController",
                                TabSetNavigationMaker<BookStoreOPDSNavgationViewController>(true));
        registry.makers.emplace("BookStoreShucangNavgationViewController",
                                TabSetNavigationMaker<BookStoreShucangNavgationViewController>(false));
        registry.makers.emplace("BookStoreShuCangPrivateNavgationViewController",
                                TabSetNavigationMaker<BookStoreShuCangPrivateNavgationViewController>(false));
        return true;
    }();
    (void)builtIn;
    return registry;
}

BookStoreTabScreenMaker TabSetMakerOf(std::string_view screen)
{
    TabSetRegistry& registry = TabSetMakers();
    std::lock_guard guard(registry.lock);
    const auto found = registry.makers.find(screen);
    // Handed out by value, so the caller runs the maker after the lock is released and the maker
    // may use the registry itself. An unknown name gives an empty maker.
    return found == registry.makers.end() ? BookStoreTabScreenMaker() : found->second;
}

} // namespace

std::span<const BookStoreTabRow> BookStoreTabSet::table() { return kTabSetRows; }

std::vector<const BookStoreTabRow*> BookStoreTabSet::rowsFor(int shoptype, bool tablet)
{
    // The pointers lead into the constant table and stay valid for the whole run. An unknown store
    // kind gives an empty list.
    std::vector<const BookStoreTabRow*> rows;
    for (const BookStoreTabRow& row : kTabSetRows) {
        if (row.shoptype != shoptype)
            continue;
        // For kStoreKindCloud a tablet gets the two shared rows and three of its own, five in all,
        // while a phone gets the two shared rows and one of its own.
        if (row.device == kAll || row.device == (tablet ? kTablet : kPhone))
            rows.push_back(&row);
    }
    return rows;
}

const BookStoreTabRow* BookStoreTabSet::rowOfScreen(std::string_view screen)
{
    for (const BookStoreTabRow& row : kTabSetRows) {
        if (row.screen == screen)
            return &row;
    }
    return nullptr;
}

std::shared_ptr<GRCustomUITabBarItem> BookStoreTabSet::tabItemOf(std::string_view screen)
{
    const BookStoreTabRow* row = rowOfScreen(screen);
    if (!row)
        return nullptr;
    return GRCustomUITabBarItem::initWithKey(row->titleKey, row->image, row->highlightedImage);
}

// Adds, replaces or removes the maker of a screen and returns the one it displaced, so that a
// caller can register that one again later. An empty maker only removes, after which makeTabs
// leaves the tab out. The name is not checked against the table: a maker under an unlisted name is
// kept, but makeTabs does not look it up.
BookStoreTabScreenMaker BookStoreTabSet::registerScreen(std::string_view screen, BookStoreTabScreenMaker maker)
{
    TabSetRegistry& registry = TabSetMakers();
    std::lock_guard guard(registry.lock);
    BookStoreTabScreenMaker previous;
    const auto found = registry.makers.find(screen);
    if (found != registry.makers.end()) {
        previous = std::move(found->second);
        // The old entry has to go first, because emplace does not overwrite an existing key.
        registry.makers.erase(found);
    }
    if (maker)
        registry.makers.emplace(std::string(screen), std::move(maker));
    return previous;
}

std::vector<std::shared_ptr<pf::CViewController>> BookStoreTabSet::makeTabs(int shoptype, bool tablet,
                                                                            const BookStoreTabLinks& links)
{
    std::vector<std::shared_ptr<pf::CViewController>> tabs;
    for (const BookStoreTabRow* row : rowsFor(shoptype, tablet)) {
        const BookStoreTabScreenMaker maker = TabSetMakerOf(row->screen);
        // A missing maker and a maker that returns null are treated alike: the row is logged and
        // skipped.
        std::shared_ptr<pf::CViewController> screen = maker ? maker(links) : nullptr;
        if (!screen) {
            pf::Log(pf::ELogLevel::kInfo, "Store tab " + std::to_string(row->order) + " of store kind " +
                                              std::to_string(shoptype) + " left out: " + std::string(row->screen) +
                                              " is not built");
            // Rows after a skipped one move forward, so a position in the result is not the order
            // number less one in every case. With only the built-in makers, the Shucang store gets
            // orders 1 and 2 at positions 0 and 1, and the search row is dropped.
            continue;
        }
        if (!row->wrapped) {
            tabs.push_back(std::move(screen));
            continue;
        }
        // The wrapper is what the bar shows, so it carries the screen's item.
        auto wrapper = pf::CNavigationController::Create(screen);
        wrapper->SetNavigationBarHidden(true);
        // Read from the screen after its maker has run, so an item the screen sets while it is
        // being made reaches the wrapper.
        wrapper->SetTabBarItem(screen->TabBarItem());
        tabs.push_back(std::move(wrapper));
    }
    return tabs;
}
