/*
 * Sends requests to online book stores and prints their pages, and lists, adds and deletes the
 * shops kept in the settings. RunLibraryStore passes query kinds on to RunStoreQueries; for the
 * rest it parses the arguments, sets up the services file and the container, and runs a feed
 * request or a shops verb. In a feed request a protocol client sends, its parser reports to a
 * listing delegate, the delegate fills the Listing inside Exchange, and PrintListing prints that
 * once the exchange has succeeded. Feed requests and the adding of a shop install a local run loop
 * as the main one and take it away again only after the clients or the screen are gone.
 */
#include "tools/library/LibraryStoreCommand.h"
#include "tools/library/LibraryStoreQueries.h"
#include "tools/library/StoreExchange.h"

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/AppShell/Global/ORServices.h"
#include "Classes/BookStore/Clients/BookStoreOPDSProtocol.h"
#include "Classes/BookStore/Clients/BookStoreShucangProtocol.h"
#include "Classes/BookStore/Screens/BookStoreAddShopViewController.h"
#include "Classes/BookStore/Screens/BookstoreListViewController.h"
#include "Classes/Settings/SettingBookStoreShucang.h"
#include "Classes/Settings/SettingCustomOnlineShop.h"
#include "Platform/Foundation/AppContainer.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/Views/Alert.h"
#include "tools/common/ExitStatus.h"

#include <charconv>
#include <functional>
#include <optional>

namespace {

// An empty home, services, kind or host means not given. The three optional fields keep an empty
// value apart from a missing one, so an empty password can be passed. kind has two vocabularies:
// opds or shucang for store, 0 to 2 for shops add.
struct StoreArgs {
    std::string home;
    std::string services;
    std::string verb; // "store" or "shops"
    std::string kind;
    std::string host;
    std::optional<std::string> user;
    std::optional<std::string> password;
    std::optional<std::string> searchTemplate;
    std::vector<std::string> operands; // after the verb
};

const char kStoreUsage[] =
    "usage: orvia library [--home DIR] [--services FILE] store --kind opds --host URL\n"
    "         [entries | feed URL | search WORDS [--template T] | describe]\n"
    "       orvia library [--home DIR] [--services FILE] store --kind shucang [--user U --password P]\n"
    "         [public | private | feed URL | search WORDS [--template T]]\n"
    "       orvia library [--home DIR] shops [delete N]\n"
    "       orvia library [--home DIR] [--services FILE] shops add URL [--kind 0|1|2]\n";

int Usage(std::FILE* err, const std::string& why)
{
    std::fprintf(err, "orvia library: %s\n%s", why.c_str(), kStoreUsage);
    return kExitUsage;
}

int Fail(std::FILE* err, const std::string& why)
{
    std::fprintf(err, "orvia library store: %s\n", why.c_str());
    return kExitFailed;
}

// Splits the arguments and then checks them against the verb. --home and --services count only
// before the verb and the other options only after it; one on the wrong side ends as an unknown
// option. After the verb options and operands may be mixed, and only words beginning with two
// dashes are options, so "-1" is an operand. why must be empty on entry, because the result is
// partly read from it.
bool Parse(const std::vector<std::string>& args, StoreArgs& o, std::string& why)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Worked out anew for each argument, since the verb may have been set by the one before.
        const bool before = o.verb.empty();
        const bool takesValue =
            (before && (a == "--home" || a == "--services")) ||
            (!before && (a == "--kind" || a == "--host" || a == "--user" || a == "--password" || a == "--template"));
        if (takesValue) {
            if (i + 1 >= args.size()) {
                why = a + " needs a value";
                return false;
            }
            // The next word is taken whatever it looks like, even when it begins with dashes.
            const std::string& value = args[++i];
            if (a == "--home")
                o.home = value;
            else if (a == "--services")
                o.services = value;
            else if (a == "--kind")
                o.kind = value;
            else if (a == "--host")
                o.host = value;
            else if (a == "--user")
                o.user = value;
            else if (a == "--password")
                o.password = value;
            else
                o.searchTemplate = value;
        } else if (a.rfind("--", 0) == 0) {
            why = "unknown option " + a;
            return false;
        } else if (before) {
            // The spelling is not checked here. What is not "shops" is handled as a store request
            // further down, so the caller is expected to have asked IsLibraryStoreVerb first.
            o.verb = a;
        } else {
            o.operands.push_back(a);
        }
    }
    if (o.verb == "shops") {
        // delete and add both need exactly one operand after them, so their word and its operand
        // make two.
        const bool pair = o.operands.size() == 2 && (o.operands[0] == "delete" || o.operands[0] == "add");
        if (!(o.operands.empty() || pair))
            why = "shops takes nothing, delete N or add URL";
        else if (!o.kind.empty() && !(pair && o.operands[0] == "add"))
            why = "--kind goes with shops add";
        else if (!o.kind.empty() && o.kind != "0" && o.kind != "1" && o.kind != "2")
            why = "shops add takes --kind 0 (library store), 1 (Cloud store) or 2 (OPDS catalogue)";
        // Each check above leaves a text in why when it fails, and an empty why is the success.
        return why.empty();
    }
    if (o.kind != "opds" && o.kind != "shucang") {
        why = "store takes --kind opds or --kind shucang";
        return false;
    }
    if (o.kind == "opds" && o.host.empty()) {
        why = "store --kind opds takes --host URL";
        return false;
    }
    // Compares presence and not content: both or neither pass, and an empty password counts as
    // given.
    if (o.user.has_value() != o.password.has_value()) {
        why = "--user and --password go together";
        return false;
    }
    // From here on operands[0] exists for a store request, and RunFeedStore reads it without
    // checking.
    if (o.operands.empty())
        o.operands.push_back(o.kind == "opds" ? "entries" : "public");
    const std::string& request = o.operands[0];
    const bool oneWord = request == "entries" || request == "describe" || request == "public" || request == "private";
    // Which requests are known depends on the kind, and RunFeedStore relies on it: describe uses
    // the OPDS client and private the other one, and only the client of the chosen kind is made.
    const bool known = o.kind == "opds"
                           ? request == "entries" || request == "describe" || request == "feed" || request == "search"
                           : request == "public" || request == "private" || request == "feed" || request == "search";
    if (!known)
        why = "unknown request '" + request + "' of the " + o.kind + " store";
    else if (oneWord ? o.operands.size() != 1 : o.operands.size() != 2)
        why = request + (oneWord ? " takes nothing" : " takes one operand");
    return why.empty();
}

// What one page reported, in the order the listing prints it.
struct Listing {
    // A page may report several addresses or counts, so these are lists, kept in the order of the
    // callbacks. They are cleared only when Exchange replaces the whole Listing.
    std::vector<std::string> entries, next, previous, search, counts;
    std::optional<std::string> failure;
    std::shared_ptr<ShopInformation> shop;

    // One line per item, with TABs between type, identifier, title, author and address. The texts
    // pass through StoreField first.
    void Entry(const CustomStoreItemInformation& item)
    {
        entries.push_back(std::to_string(item.itemtype) + "\t" + StoreField(item.strIdentifier) + "\t" +
                          StoreField(item.strTitle) + "\t" + StoreField(item.strAuthor) + "\t" +
                          StoreField(item.strUrl));
    }
};

// Writes what the OPDS parser reports into a Listing it does not own. The Listing must outlive the
// delegate and stay at the same address.
class OPDSListing final : public OPDSXMLParseDelegate {
public:
    explicit OPDSListing(Listing& listing) : m_listing(listing) {}
    // One bit for each of the eight callbacks overridden below; a callback added to or removed
    // from this class needs its bit changed here too.
    uint32_t answeredCallbacks() const override
    {
        return kDidParseShopEntry | kParseShopEntryFailed | kDidParseBookList | kDidParseSearchRequest |
               kDidParsePreviousRequest | kDidParseNextRequest | kTotalPages | kParseBookListFailed;
    }
    void didParseShopEntry(XMLParseElement&, const std::shared_ptr<ShopInformation>& shop) override
    {
        // Shares the shop object, so it can still be printed after the parser has let go of it.
        m_listing.shop = shop;
    }
    void parseShopEntryFailed(XMLParseElement&, const StoreText& message) override
    {
        // Only noted here. Exchange::Run looks at it after the read and turns it into the failure
        // of the whole request.
        m_listing.failure = StoreField(message);
    }
    void didParseBookList(XMLParseElement&, const std::shared_ptr<CustomStoreItemInformation>& item) override
    {
        m_listing.Entry(*item);
    }
    void didParseSearchRequest(XMLParseElement&, const StoreText& url) override
    {
        m_listing.search.push_back(StoreField(url));
    }
    void didParsePreviousRequest(XMLParseElement&, const StoreText& url) override
    {
        m_listing.previous.push_back(StoreField(url));
    }
    void didParseNextRequest(XMLParseElement&, const StoreText& url) override
    {
        m_listing.next.push_back(StoreField(url));
    }
    void totalPages(XMLParseElement&, int64_t pages) override { m_listing.counts.push_back(std::to_string(pages)); }
    void parseBookListFailed(XMLParseElement&, const StoreText& message) override
    {
        m_listing.failure = StoreField(message);
    }

private:
    Listing& m_listing;
};

// The counterpart for the other store kind. It has no shop description to collect, and it gets a
// total of items where the OPDS delegate gets a number of pages; both land in counts, and
// PrintListing is told which label to use.
class ShucangListing final : public ShucangXMLParseDelegate {
public:
    explicit ShucangListing(Listing& listing) : m_listing(listing) {}
    // Holds the six callbacks this class overrides and has to follow them when they change.
    uint32_t answeredCallbacks() const override
    {
        return kDidParseBookList | kDidParseSearchRequest | kDidParsePreviousRequest | kDidParseNextRequest |
               kTotalCount | kParseBookListFailed;
    }
    void didParseBookList(XMLParseElement&, const std::shared_ptr<CustomStoreItemInformation>& item) override
    {
        m_listing.Entry(*item);
    }
    void didParseSearchRequest(XMLParseElement&, const StoreText& url) override
    {
        m_listing.search.push_back(StoreField(url));
    }
    void didParsePreviousRequest(XMLParseElement&, const StoreText& url) override
    {
        m_listing.previous.push_back(StoreField(url));
    }
    void didParseNextRequest(XMLParseElement&, const StoreText& url) override
    {
        m_listing.next.push_back(StoreField(url));
    }
    void totalCount(XMLParseElement&, const StoreNumber& count) override
    {
        // A missing count prints as "none". With %.15g a whole number shows no decimal point, so
        // 128 gives "128", and the longest result fits well within 32 characters.
        char text[32] = "none";
        if (count)
            std::snprintf(text, sizeof text, "%.15g", *count);
        m_listing.counts.push_back(text);
    }
    void parseBookListFailed(XMLParseElement&, const StoreText& message) override
    {
        m_listing.failure = StoreField(message);
    }

private:
    Listing& m_listing;
};

// Holds references to a loop and a client that must outlive it, and the outcome of the latest
// request only. When Run returns false, failure holds the text to show.
struct Exchange {
    pf::CRunLoop& loop;
    BookStoreFeedProtocol& client;
    Listing listing;
    std::optional<std::string> failure;

    // One request, run to its answer; false with failure set when it
    // failed or its page did not read.
    bool Run(const std::function<void()>& send, const std::function<void(pf::CHttpRequest&)>& read)
    {
        // A search may run two requests through the same Exchange; without this reset the entries
        // of the first page would be printed among the results. The Listing is assigned in place
        // and not replaced by another object, so the delegates' references to it stay valid.
        listing = Listing();
        failure = RunStoreExchange(loop, client, send, read);
        // An exchange can succeed while the page does not read; that failure arrives only through
        // the delegate. A failure of the exchange itself is kept and not overwritten.
        if (!failure && listing.failure)
            failure = "no feed: " + *listing.failure;
        return !failure;
    }
};

// Entries come first and bare, the other lines carry a label. countName is that label for the
// counts, "Pages" or "Total".
void PrintListing(const Listing& listing, const char* countName, std::FILE* out)
{
    for (const std::string& entry : listing.entries)
        std::fprintf(out, "%s\n", entry.c_str());
    for (const std::string& url : listing.next)
        std::fprintf(out, "Next: %s\n", url.c_str());
    for (const std::string& url : listing.previous)
        std::fprintf(out, "Previous: %s\n", url.c_str());
    for (const std::string& url : listing.search)
        std::fprintf(out, "Search: %s\n", url.c_str());
    for (const std::string& count : listing.counts)
        std::fprintf(out, "%s: %s\n", countName, count.c_str());
}

// Runs one store request from client to printed page. It needs arguments that Parse has accepted,
// since the request word, its operand and the pairing of user and password are not checked again.
int RunFeedStore(const StoreArgs& o, std::FILE* out, std::FILE* err)
{
    pf::CSystemClock clock;
    pf::CRunLoop loop(clock);
    // The main loop now points at a local object. It has to be reset before this function returns,
    // which is why the inner block has no return of its own and hands its result out through
    // status.
    pf::SetMainRunLoop(&loop);
    const bool opds = o.kind == "opds";
    int status = kExitFailed;
    {
        // Exactly one of the two is filled, the one that goes with opds. The lines below that use
        // a client directly depend on that.
        std::unique_ptr<BookStoreOPDSProtocol> opdsClient;
        std::unique_ptr<BookStoreShucangProtocol> shucangClient;
        if (opds) {
            opdsClient = std::make_unique<BookStoreOPDSProtocol>(pf::FromUTF8(o.host));
        } else {
            if (o.user) {
                // The account goes into the settings before the client is made and before a
                // request is sent. Without --user the settings are left as they are.
                const std::u16string user = pf::FromUTF8(*o.user);
                const std::u16string password = pf::FromUTF8(*o.password);
                SettingBookStoreShucang::setSettingUser(user);
                SettingBookStoreShucang::setSettingPassword(password);
                SettingBookStoreShucang::setPrivateAuthorization(
                    SettingBookStoreShucang::basicAuthorization(user, password));
            }
            shucangClient = std::make_unique<BookStoreShucangProtocol>();
        }
        // Both casts are needed: the conditional operator wants one common type, and the two
        // clients share only their base.
        BookStoreFeedProtocol& feedClient = opds ? static_cast<BookStoreFeedProtocol&>(*opdsClient)
                                                 : static_cast<BookStoreFeedProtocol&>(*shucangClient);
        // Made before the delegates, which take a reference to its listing, and therefore
        // destroyed after them.
        Exchange exchange{loop, feedClient, Listing(), std::nullopt};
        OPDSListing opdsDelegate(exchange.listing);
        ShucangListing shucangDelegate(exchange.listing);
        if (opds)
            opdsClient->opdsParse().setDelegate(&opdsDelegate);
        else
            shucangClient->shucangParse().setDelegate(&shucangDelegate);
        // Reads a feed page of either kind through the base class. Nothing is returned; what the
        // page holds arrives in exchange.listing through the delegate.
        const auto readPage = [&](pf::CHttpRequest& request) {
            feedClient.xmlParse()->parseBookList(XMLAnswer(request));
        };
        const auto firstPage = [&] {
            if (opds)
                opdsClient->getEntryList();
            else
                shucangClient->getEntryList();
        };
        const std::string& request = o.operands[0];
        bool done = false;
        if (request == "describe") {
            done = exchange.Run([&] { opdsClient->getShopEntry(); },
                                [&](pf::CHttpRequest& answer) {
                                    opdsClient->opdsParse().parseShopEntry(XMLAnswer(answer), opdsClient->strHost());
                                });
            // A page can read without an error and still describe no shop. That is turned into a
            // failure here, so the block below may dereference the shop.
            if (done && !exchange.listing.shop) {
                exchange.failure = "no feed: the catalogue describes itself nowhere";
                done = false;
            }
            if (done) {
                const ShopInformation& shop = *exchange.listing.shop;
                // A shop without a type prints 0, and %g shows a whole type without decimals.
                std::fprintf(out, "Url: %s\nType: %g\nServer: %s\nTitle: %s\nDescription: %s\nImage: %s\n",
                             StoreField(shop.url).c_str(), shop.type.value_or(0), StoreField(shop.serverid).c_str(),
                             StoreField(shop.title).c_str(), StoreField(shop.description).c_str(),
                             StoreField(shop.image).c_str());
            }
        } else {
            // send stays empty when a search has found no template. Nothing is sent then, done
            // stays false, and the failure set during the template lookup is the one reported.
            std::function<void()> send;
            std::optional<std::u16string> searchTemplate;
            if (request == "search") {
                // A template given on the command line saves a request. Otherwise the store's
                // first page is fetched just for the search address it names, and the first one is
                // used if there are several.
                if (o.searchTemplate) {
                    searchTemplate = pf::FromUTF8(*o.searchTemplate);
                } else if (exchange.Run(firstPage, readPage)) {
                    if (exchange.listing.search.empty())
                        exchange.failure = "the store's first page names no search";
                    else
                        searchTemplate = pf::FromUTF8(exchange.listing.search.front());
                }
            }
            if (request == "entries" || request == "public")
                send = firstPage;
            else if (request == "private")
                send = [&] { shucangClient->getPrivateEntryList(); };
            else if (request == "feed")
                send = [&] { feedClient.getBookList(pf::FromUTF8(o.operands[1])); };
            else if (searchTemplate)
                send = [&] { feedClient.searchBook(pf::FromUTF8(o.operands[1]), searchTemplate); };
            // For a search this is the second exchange when the template came from the first page;
            // its listing replaces that of the first.
            if (send && (request != "search" || searchTemplate))
                done = exchange.Run(send, readPage);
            if (done)
                PrintListing(exchange.listing, opds ? "Pages" : "Total", out);
        }
        status = done ? kExitDone : Fail(err, exchange.failure.value_or("failed"));
    }
    // Comes after the block, so the clients are destroyed while the loop is still installed, and
    // before the loop itself goes out of scope.
    pf::SetMainRunLoop(nullptr);
    return status;
}

// The store list's probe, headless: the add-shop screens' address check,
// then the list probes, fetches the logo and stores the shop. Prints the
// stored shop, or the alert the screens would show.
int RunShopsAdd(const StoreArgs& o, std::FILE* out, std::FILE* err)
{
    // std::stoi cannot throw here, because Parse lets through only "0", "1" and "2". Without
    // --kind the shop is added as an OPDS catalogue.
    const int kind = o.kind.empty() ? kStoreKindOPDS : std::stoi(o.kind);
    const BookStoreAddShopViewController::CheckedAddress checked =
        BookStoreAddShopViewController::checkAddress(pf::FromUTF8(o.operands[1]));
    const auto localized = [](std::u16string_view key) { return pf::ToUTF8(pf::CBundle::Main().LocalizedString(key)); };
    // Without a url, refusal holds the key of the message to show. This leaves before a loop is
    // set up or a request is sent.
    if (!checked.url)
        return Fail(err, localized(u"STRING_BOOKSTORE_ADD") + ": " + localized(checked.refusal));
    pf::CSystemClock clock;
    pf::CRunLoop loop(clock);
    pf::SetMainRunLoop(&loop);
    int status = kExitFailed;
    {
        auto list = BookstoreListViewController::init();
        list->View();
        list->addShop(*checked.url, kind);
        // The probe and the logo each end within the store time-out.
        const bool ended = loop.RunUntil([&] { return !list->baseAlert(); }, 4 * pf::kStoreRequestTimeout);
        const auto alerts = pf::CAlertView::VisibleAlerts();
        // The wait runs until the list has no base alert any more. false means that it was still
        // there after four time-outs, twice what the probe and the logo may take together.
        if (!ended) {
            status = Fail(err, "the shop did not answer");
        } else if (!alerts.empty()) {
            status = Fail(err, pf::ToUTF8(alerts.back()->Title()) + ": " + pf::ToUTF8(alerts.back()->Message()));
        } else {
            // The list tells the address it stored and not the index, so the index is looked up by
            // comparing addresses. With no stored address nothing matches and status stays at
            // failed.
            const StoreText& url = list->lastStoredUrl();
            for (int i = 0; i < SettingCustomOnlineShop::getShopCount(); ++i) {
                if (url && SettingCustomOnlineShop::getShopUrl(i) == url) {
                    const ShopInfo info = SettingCustomOnlineShop::getShopInfo(i);
                    // The columns are index, type, address, title, description and size of the
                    // logo. A missing type prints -1 and a missing logo 0.
                    std::fprintf(out, "Added: %d\t%lld\t%s\t%s\t%s\t%zu\n", i,
                                 static_cast<long long>(info.type.value_or(-1)), StoreField(url).c_str(),
                                 StoreField(info.title).c_str(), StoreField(info.description).c_str(),
                                 info.image ? info.image->size() : size_t(0));
                    status = kExitDone;
                }
            }
            if (status != kExitDone)
                status = Fail(err, "no shop was stored");
        }
    }
    // The screen was destroyed with the block above, while its loop was still the main one.
    pf::SetMainRunLoop(nullptr);
    return status;
}

// Listing and deleting work on the stored shops alone and need no run loop; only add goes to the
// network and sets one up.
int RunShops(const StoreArgs& o, std::FILE* out, std::FILE* err)
{
    if (!o.operands.empty() && o.operands[0] == "add")
        return RunShopsAdd(o, out, err);
    if (o.operands.empty()) {
        for (int i = 0; i < SettingCustomOnlineShop::getShopCount(); ++i) {
            const ShopInfo info = SettingCustomOnlineShop::getShopInfo(i);
            // The index printed first is the one that shops delete takes. A shop without a type
            // prints -1.
            std::fprintf(out, "%d\t%lld\t%s\t%s\t%s\n", i, static_cast<long long>(info.type.value_or(-1)),
                         StoreField(SettingCustomOnlineShop::getShopUrl(i)).c_str(), StoreField(info.title).c_str(),
                         StoreField(SettingCustomOnlineShop::getShopUser(i)).c_str());
        }
        return kExitDone;
    }
    int index = -1;
    const std::string& text = o.operands[1];
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), index);
    // The whole operand must be a number: "2x" is a usage error, while "-1" parses and is turned
    // away by the range check below.
    if (ec != std::errc() || end != text.data() + text.size())
        return Usage(err, "shops delete takes a shop's index");
    // Taken before the delete, because afterwards the index no longer stands for this shop and the
    // address could not be printed.
    const StoreText url = SettingCustomOnlineShop::getShopUrl(index);
    if (index < 0 || index >= SettingCustomOnlineShop::getShopCount())
        return Fail(err, "no shop " + text);
    SettingCustomOnlineShop::deleteShopByIndex(index);
    std::fprintf(out, "Deleted: %d\t%s\n", index, StoreField(url).c_str());
    return kExitDone;
}

} // namespace

// Finds the first word that is neither an option nor the value of --home or --services. In
// "--services store shops" the word "store" is a value and is skipped, and "shops" is the verb
// that is found.
bool IsLibraryStoreVerb(const std::vector<std::string>& args)
{
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--home" || args[i] == "--services") {
            // Skips the value; when the option is the last argument the loop simply ends and the
            // answer is false.
            ++i;
            continue;
        }
        if (args[i].rfind("-", 0) == 0)
            continue;
        return args[i] == "store" || args[i] == "shops";
    }
    return false;
}

int RunLibraryStore(const std::vector<std::string>& args, std::FILE* out, std::FILE* err)
{
    // Asked before Parse, which accepts only opds and shucang as the kind of a store and would
    // turn other kinds away.
    if (IsStoreQueryKind(args))
        return RunStoreQueries(args, out, err);
    StoreArgs o;
    std::string why;
    if (!Parse(args, o, why))
        return Usage(err, why);
    // The services file is put in place before a client or a screen is made, so that a bad file
    // stops the command before anything is sent.
    if (!o.services.empty() && !ORServices::setServicesFile(o.services, &why))
        return Fail(err, why);
    pf::CAppContainer container;
    if (container.Open(o.home, &why) != 0)
        return Fail(err, "the container " + pf::CAppContainer::ResolveHome(o.home) + " cannot be made: " + why);
    // Stored shops and the store account are read and written only after this line, so they belong
    // to the container just opened.
    ORGloble::setContainerHome(container.Home());
    return o.verb == "shops" ? RunShops(o, out, err) : RunFeedStore(o, out, err);
}
