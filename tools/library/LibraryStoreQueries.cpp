/*
 * Runs one request against a library or cloud book store and prints the answer as TAB-separated
 * rows. RunStoreQueries parses the arguments, sets the process-wide state (services, container
 * home, device, main run loop) and hands over to RunQueries, which builds the client for the kind,
 * signs in when asked and then sends the request. Exchange carries each request to its answer: the
 * parser calls a printer, which writes rows as they are reported and leaves the token and the
 * first failure in a shared Output. That failure decides the exit status, and a failed sign-in
 * keeps the request from being sent.
 */
#include "tools/library/LibraryStoreQueries.h"

#include "tools/library/StoreExchange.h"

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/AppShell/Global/ORServices.h"
#include "Classes/BookStore/Clients/BookStoreCloudProtocol.h"
#include "Classes/BookStore/Clients/BookStoreOrviaProtocol.h"
#include "Classes/BookStore/Records/BookStoreLoadedUserInfo.h"
#include "Classes/BookStore/Records/OrviaSourceLibrary.h"
#include "Classes/BookStore/Records/OrviaTopicInformation.h"
#include "Classes/Settings/SettingCustomOnlineShop.h"
#include "Classes/Settings/SettingOptionsDataOperation.h"
#include "Platform/Foundation/AppContainer.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Views/Alert.h"
#include "tools/common/ExitStatus.h"

#include <charconv>
#include <functional>
#include <map>
#include <optional>

namespace {

// Holds the parsed command line. The defaults stand for options not given: a phone, type 0 and
// page 1.
struct QueryArgs {
    std::string home, services, kind, host;
    // Optional so that an option given with an empty value still differs from one left out. The
    // pairing check in Parse and the sign-in in RunQueries depend on that.
    std::optional<std::string> user, password, library;
    pf::EDeviceProfile device = pf::EDeviceProfile::kPhone;
    int type = 0;
    int page = 1;
    std::vector<std::string> operands; // the request and its arguments
};

const char kQueryUsage[] =
    "usage: orvia library [--home DIR] [--services FILE] store --kind library|cloud --host URL\n"
    "         [--user U --password P] [--device PROFILE] REQUEST [ARGS]\n"
    "  library: login | recommend [PAGE] | top [PAGE] | classes [LIBRARY] | books CODE [PAGE] [--library ID]\n"
    "           | detail ID | search WORDS [--type N] [--page P] | topics | topic ID [PAGE] | libraries | entry\n"
    "  cloud:   login | recommend [PAGE] | top [PAGE] | classes | books CODE [PAGE] | detail ID\n"
    "           | search WORDS [--type N] [--page P] | order ID | mybooks [PAGE] | sites | entry\n";

// The whole text must be a number: "12" passes, while "12x", "+3" and an empty text fail. A minus
// sign is accepted, and so is zero, so callers get no range check. On "12x" value is already 12
// when false is returned, so it must not be used after a failure.
bool ParseInt(const std::string& text, int& value)
{
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

// Fills o from the arguments, or returns false with the reason in why. The caller must pass why
// empty, because the loop reads any text in it as an error. Checks on how options combine come
// after the loop, so options and operands may appear in any order.
bool Parse(const std::vector<std::string>& args, QueryArgs& o, std::string& why)
{
    bool sawVerb = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        static const char* const kValued[] = {"--home",     "--services", "--kind",   "--host", "--user",
                                              "--password", "--library",  "--device", "--type", "--page"};
        bool valued = false;
        for (const char* name : kValued)
            valued |= a == name;
        if (valued) {
            if (i + 1 >= args.size()) {
                why = a + " needs a value";
                return false;
            }
            // The next argument is taken as it stands, even when it starts with "--", and the
            // increment keeps the loop from reading it again as an option or operand.
            const std::string& v = args[++i];
            if (a == "--home")
                o.home = v;
            else if (a == "--services")
                o.services = v;
            else if (a == "--kind")
                o.kind = v;
            else if (a == "--host")
                o.host = v;
            else if (a == "--user")
                o.user = v;
            else if (a == "--password")
                o.password = v;
            else if (a == "--library")
                o.library = v;
            else if (a == "--type" && !ParseInt(v, o.type))
                why = "--type takes a number";
            else if (a == "--page" && !ParseInt(v, o.page))
                why = "--page takes a number";
            else if (a == "--device") {
                static const std::map<std::string, pf::EDeviceProfile> kProfiles = {
                    {"phone", pf::EDeviceProfile::kPhone},
                    {"phone-tall", pf::EDeviceProfile::kPhoneTall},
                    {"tablet", pf::EDeviceProfile::kTablet},
                    {"tablet-retina", pf::EDeviceProfile::kTabletRetina}};
                const auto found = kProfiles.find(v);
                if (found == kProfiles.end())
                    why = "--device takes phone, phone-tall, tablet or tablet-retina";
                else
                    o.device = found->second;
            }
            // The branches above report a bad value only by writing why, so this one test stops
            // for all of them.
            if (!why.empty())
                return false;
        } else if (a.rfind("--", 0) == 0) {
            // Searching backwards from position 0 can only match at the start, so this is a prefix
            // test. A single dash is not caught and counts as a plain word.
            why = "unknown option " + a;
            return false;
        } else if (!sawVerb) {
            // The first plain word must be the verb. Later ones become operands, so a second
            // "store" would be read as a request.
            sawVerb = a == "store";
            if (!sawVerb) {
                why = "unknown subcommand '" + a + "'";
                return false;
            }
        } else {
            o.operands.push_back(a);
        }
    }
    // A host is required except for the cloud request "sites". The operands are tested for
    // emptiness first because operands[0] is read here, before the check below that a request was
    // given.
    if (o.host.empty() && !(o.kind == "cloud" && !o.operands.empty() && o.operands[0] == "sites")) {
        why = "store --kind " + o.kind + " takes --host URL";
        return false;
    }
    // Compares presence, not content: an empty password is accepted as long as the option itself
    // was given.
    if (o.user.has_value() != o.password.has_value()) {
        why = "--user and --password go together";
        return false;
    }
    if (o.operands.empty()) {
        why = "store --kind " + o.kind + " takes a request";
        return false;
    }
    // Each request: the fewest and the most operands it takes.
    static const std::map<std::string, std::pair<size_t, size_t>> kLibrary = {
        {"login", {0, 0}}, {"recommend", {0, 1}}, {"top", {0, 1}},    {"classes", {0, 1}},
        {"books", {1, 2}}, {"detail", {1, 1}},    {"search", {1, 1}}, {"topics", {0, 0}},
        {"topic", {1, 2}}, {"libraries", {0, 0}}, {"entry", {0, 0}}};
    static const std::map<std::string, std::pair<size_t, size_t>> kCloud = {
        {"login", {0, 0}},   {"recommend", {0, 1}}, {"top", {0, 1}},    {"classes", {0, 0}},
        {"books", {1, 2}},   {"detail", {1, 1}},    {"search", {1, 1}}, {"order", {1, 1}},
        {"mybooks", {0, 1}}, {"sites", {0, 0}},     {"entry", {0, 0}}};
    // Any kind other than library falls to the cloud table, the same split RunQueries makes when
    // it picks a client.
    const auto& requests = o.kind == "library" ? kLibrary : kCloud;
    const auto found = requests.find(o.operands[0]);
    if (found == requests.end()) {
        why = "unknown request '" + o.operands[0] + "' of the " + o.kind + " store";
        return false;
    }
    // The request itself is not counted. "books A1 2" has three operands, so count is 2, which the
    // range {1, 2} allows.
    const size_t count = o.operands.size() - 1;
    if (count < found->second.first || count > found->second.second) {
        why = o.operands[0] + " takes " + std::to_string(found->second.first) + " to " +
              std::to_string(found->second.second) + " operand(s)";
        return false;
    }
    const std::string& request = o.operands[0];
    // For these requests the single operand is the page: "top 3" sets page to 3 and replaces a
    // --page value. The operand of "classes", "detail" or "search" is left alone because it is
    // text for the store.
    if (count == 1 && (request == "recommend" || request == "top" || request == "mybooks") &&
        !ParseInt(o.operands[1], o.page)) {
        why = request + " takes a page number";
        return false;
    }
    // Only "books" and "topic" allow two operands, and for both the second is the page.
    if (count == 2 && !ParseInt(o.operands[2], o.page)) {
        why = request + " takes a page number";
        return false;
    }
    return true;
}

// An absent number gives an empty text, not 0. Up to 15 significant digits are kept without
// trailing zeros, so 12.50 prints as 12.5 and 30 as 30.
std::string Number(const StoreNumber& number)
{
    if (!number)
        return "";
    // Fifteen digits with sign, point and exponent fit well within 40 characters.
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", *number);
    return text;
}

// What the answers of one run told, in the order the listing prints it.
struct Output {
    // Borrowed from the caller and not closed here.
    std::FILE* out;
    // Set by the printers or by Exchange. Once it holds a text, the run counts as failed, since
    // nothing resets it.
    std::optional<std::string> failure;
    // Filled by didLogin. Still being empty after a sign-in that reported no failure is itself
    // treated as a failure.
    std::optional<std::string> token;
    bool ended = false;

    // Each row has five columns, with last holding what differs by kind of row: a count, a price,
    // a URL or notes. Callers pass {} for a column they have nothing for, so the later columns
    // keep their place.
    void Record(const StoreText& id, const StoreText& title, const StoreText& creator, const StoreText& publisher,
                const std::string& last)
    {
        std::fprintf(out, "%s\t%s\t%s\t%s\t%s\n", StoreField(id).c_str(), StoreField(title).c_str(),
                     StoreField(creator).c_str(), StoreField(publisher).c_str(), last.c_str());
    }
    void Book(const BookInformation& b, const std::string& last)
    {
        Record(b.strIdentifier, b.strTitle, b.strCreator, b.strPublisher, last);
    }
    // Keeps the first message and ignores later ones, so the reported cause is the earliest.
    void Failed(const StoreText& message)
    {
        if (!failure)
            failure = StoreField(message);
    }
};

// Turns the library parser's callbacks into output. It holds only a reference, so the Output must
// outlive it, and it must itself live through the exchanges because the parser gets its address.
class OrviaPrinter final : public OrviaXMLParseDelegate {
public:
    explicit OrviaPrinter(Output& o) : m_o(o) {}
    // Every bit is set, so overriding a further callback needs no change to this mask.
    uint32_t answeredCallbacks() const override { return ~0u; }
    void didParseOrviaBookList(XMLParseElement&, const std::shared_ptr<OrviaBookInformation>& b) override
    {
        // Library books leave the last column empty; CloudPrinter puts the price there.
        m_o.Book(*b, "");
    }
    void didParseBookInformation(XMLParseElement&, const std::shared_ptr<OrviaBookInformation>& b) override
    {
        m_o.Book(*b, "");
    }
    void didParseSearchBook(XMLParseElement&, const std::shared_ptr<OrviaBookInformation>& b) override
    {
        m_o.Book(*b, "");
    }
    void didParseTopicBookList(XMLParseElement&, const std::shared_ptr<OrviaBookInformation>& b) override
    {
        m_o.Book(*b, "");
    }
    void didParseClasses(XMLParseElement&, const std::shared_ptr<ClassInformation>& c) override
    {
        // A class row puts the code and name first, leaves two columns empty and ends with the
        // count.
        m_o.Record(c->strCode, c->strName, {}, {}, StoreField(c->strCount));
    }
    void didParseShopEntry(XMLParseElement&, const std::shared_ptr<ShopInformation>& s) override
    {
        m_o.Record(s->serverid, s->title, s->description, s->image, StoreField(s->url));
    }
    void totalCount(XMLParseElement&, const StoreNumber& n) override
    {
        // Written the moment the parser reports it, so its place among the rows follows the
        // parser's order.
        std::fprintf(m_o.out, "Total: %s\n", Number(n).c_str());
    }
    // Only stores the token. RunQueries decides what it means and prints "Token: yes" instead of
    // the value.
    void didLogin(XMLParseElement&, const StoreText& token) override { m_o.token = StoreField(token); }
    void parseXmlEnd(XMLParseElement&, bool) override { m_o.ended = true; }
    // The failure callbacks share one slot, so it does not matter to the exit status which of them
    // fired.
    void parseBookListFailed(XMLParseElement&, const StoreText& m) override { m_o.Failed(m); }
    void parseClassesFailed(XMLParseElement&, const StoreText& m) override { m_o.Failed(m); }
    void longinFailed(XMLParseElement&, const StoreText& m) override { m_o.Failed(m); }
    void parseSearchBookFailed(XMLParseElement&, const StoreText& m) override { m_o.Failed(m); }
    void parseShopEntryFailed(XMLParseElement&, const StoreText& m) override { m_o.Failed(m); }
    void parseTopicListFailed(XMLParseElement&, const StoreText& m) override { m_o.Failed(m); }
    void parseTopicBookListFailed(XMLParseElement&, const StoreText& m) override { m_o.Failed(m); }
    void parseSrcLibListFailed(XMLParseElement&, const StoreText& m) override { m_o.Failed(m); }

private:
    Output& m_o;
};

// The counterpart of OrviaPrinter for the cloud parser, with the same lifetime rule. It adds
// prices, sites and the answers to an order.
class CloudPrinter final : public CloudXMLParseDelegate {
public:
    explicit CloudPrinter(Output& o) : m_o(o) {}
    uint32_t answeredCallbacks() const override { return ~0u; }
    void didParseCloudBookList(XMLParseElement&, const std::shared_ptr<CloudBookInformation>& b) override
    {
        m_o.Book(*b, Number(b->price));
    }
    void didParseBookInformation(XMLParseElement&, const std::shared_ptr<CloudBookInformation>& b) override
    {
        m_o.Book(*b, Number(b->price));
    }
    void didParseSearchBook(XMLParseElement&, const std::shared_ptr<CloudBookInformation>& b) override
    {
        m_o.Book(*b, Number(b->price));
    }
    void didParseClasses(XMLParseElement&, const std::shared_ptr<ClassInformation>& c) override
    {
        m_o.Record(c->strCode, c->strName, {}, {}, StoreField(c->strCount));
    }
    void didParseSiteList(XMLParseElement&, const std::shared_ptr<SiteInformation>& s) override
    {
        m_o.Record(s->siteid, s->title, s->type, s->version, StoreField(s->url));
    }
    void didParseShopEntry(XMLParseElement&, const std::shared_ptr<ShopInformation>& s) override
    {
        m_o.Record(s->serverid, s->title, s->description, s->image, StoreField(s->url));
    }
    void totalCount(XMLParseElement&, const StoreNumber& n) override
    {
        std::fprintf(m_o.out, "Total: %s\n", Number(n).c_str());
    }
    void didLogin(XMLParseElement&, const StoreText& token) override { m_o.token = StoreField(token); }
    void didParseOrderBook(XMLParseElement&, const StoreText& url) override
    {
        // An order can be answered with a page to pay on or, through didParseDownloadBook, with a
        // download; the label tells the two apart.
        std::fprintf(m_o.out, "Pay page: %s\n", StoreField(url).c_str());
    }
    void didParseDownloadBook(XMLParseElement&, const StoreText& url, const StoreText& type) override
    {
        std::fprintf(m_o.out, "Download: %s\t%s\n", StoreField(url).c_str(), StoreField(type).c_str());
    }
    void parseXmlEnd(XMLParseElement&, bool) override { m_o.ended = true; }
    void parseBookListFailed(XMLParseElement&, const StoreText& m) override { m_o.Failed(m); }
    void longinFailed(XMLParseElement&, const StoreText& m) override { m_o.Failed(m); }
    void parseShopEntryFailed(XMLParseElement&, const StoreText& m) override { m_o.Failed(m); }
    void parseClassesFailed(XMLParseElement&, const StoreText& m) override { m_o.Failed(m); }
    void parseSearchBookFailed(XMLParseElement&, const StoreText& m) override { m_o.Failed(m); }
    void parseOrderBookFailed(XMLParseElement&, const StoreText& m) override { m_o.Failed(m); }
    void parseDownloadBookFailed(XMLParseElement&, const StoreText& m) override { m_o.Failed(m); }
    void parseSiteListFailed(XMLParseElement&, const StoreText& m) override { m_o.Failed(m); }

private:
    Output& m_o;
};

// Prints the alerts that a screen would have shown. Each is dismissed afterwards so that one
// raised by the sign-in is not listed again after the request.
void PrintAlerts(std::FILE* out)
{
    for (const auto& alert : pf::CAlertView::VisibleAlerts()) {
        std::fprintf(out, "Alert: %s: %s\n", pf::ToUTF8(alert->Title()).c_str(), pf::ToUTF8(alert->Message()).c_str());
        alert->Dismiss(0);
    }
}

// One request to its answer: false with the failure in output.
bool Exchange(pf::CRunLoop& loop, BookStoreBaseProtocol& client, Output& output, const std::function<void()>& send,
              const std::function<void(pf::CHttpRequest&)>& read)
{
    // A failure of the exchange is recorded only if the parser has not already given one, so the
    // store's own message wins.
    if (std::optional<std::string> failure = RunStoreExchange(loop, client, send, read); failure && !output.failure)
        output.failure = std::move(failure);
    // Runs after a failure too, since an alert may explain it.
    PrintAlerts(output.out);
    return !output.failure;
}

// Signs in if needed, sends the one request and returns the exit status. It relies on Parse having
// checked the request name and operand count, and on the main run loop being set.
int RunQueries(const QueryArgs& o, pf::CRunLoop& loop, std::FILE* out)
{
    Output output{out, std::nullopt, std::nullopt, false};
    const std::string& request = o.operands[0];
    // For page requests such as "top 3" this holds "3" as well, but those branches use o.page and
    // ignore it.
    const StoreText arg = o.operands.size() > 1 ? StoreText(pf::FromUTF8(o.operands[1])) : std::nullopt;
    const StoreText library = o.library ? StoreText(pf::FromUTF8(*o.library)) : std::nullopt;
    // Empty only for the cloud request "sites", the one Parse lets through without a host.
    const StoreText host = o.host.empty() ? std::nullopt : StoreText(pf::FromUTF8(o.host));
    bool ok = true;
    if (o.kind == "library") {
        BookStoreOrviaProtocol client(host);
        OrviaPrinter printer(output);
        OrviaXMLParse& parse = client.orviaParse();
        parse.setDelegate(&printer);
        // Wraps a parser method as the read step of Exchange. op is captured by value because it
        // is a parameter that is gone by the time the inner lambda runs; parse belongs to the
        // client and outlives it.
        auto reading = [&](void (OrviaXMLParse::*op)(const XMLAnswer&)) {
            return [&parse, op](pf::CHttpRequest& r) { (parse.*op)(XMLAnswer(r)); };
        };
        // A given user signs in before any request. "login" without --user still goes out, with an
        // empty name and password.
        if (o.user || request == "login") {
            client.setUser(pf::FromUTF8(o.user.value_or("")));
            // The client is given the result of getPassword, not the text typed on the command
            // line.
            client.setPassword(SettingOptionsDataOperation::getPassword(pf::FromUTF8(o.password.value_or(""))));
            ok = Exchange(
                loop, client, output, [&] { client.login(); }, reading(&OrviaXMLParse::parseLogin));
            if (ok && !output.token)
                output.failure = "the sign-in gave no token";
            // Worked out again because a missing token is recorded after Exchange has already
            // returned true.
            ok = !output.failure;
            if (ok) {
                // The store list keeps the sign-in's token for the resource libraries.
                SettingCustomOnlineShop::saveToken(pf::FromUTF8(*output.token));
                if (request == "login")
                    std::fprintf(out, "Token: yes\n");
            }
        }
        if (ok && request != "login") {
            std::function<void()> send;
            // Most requests answer with a book list, so that reader is the default and the other
            // branches replace it. The send lambdas capture locals by reference, which holds
            // because Exchange runs them within this scope.
            std::function<void(pf::CHttpRequest&)> read = reading(&OrviaXMLParse::parseBookList);
            if (request == "recommend")
                send = [&] { client.getRecommendBookList(o.page); };
            else if (request == "top")
                send = [&] { client.getTopBookList(o.page); };
            else if (request == "classes")
                send = [&] { client.getBookClasses(arg); }, read = reading(&OrviaXMLParse::parseBookClasses);
            else if (request == "books")
                send = [&] { client.getClassBookList(arg, o.page, library); };
            else if (request == "detail")
                send = [&] { client.getBookInformation(arg); }, read = reading(&OrviaXMLParse::parseBookInformation);
            else if (request == "search")
                send = [&] { client.searchBook(arg, o.type, o.page, library); },
                read = reading(&OrviaXMLParse::parseSearchBook);
            else if (request == "topics") {
                // The topics arrive in a shared static list instead of through the printer. It is
                // emptied first so that the rows printed below come from this answer alone.
                OrviaTopicInformation::destroyOrviaTopicList();
                send = [&] { client.getTopicList(); }, read = reading(&OrviaXMLParse::parseTopicList);
            } else if (request == "topic")
                send = [&] { client.getTopicBookList(arg, o.page); },
                read = reading(&OrviaXMLParse::parseTopicBookList);
            else if (request == "libraries") {
                // Same rule as for topics: the shared list is cleared before it is filled and read
                // back.
                OrviaSourceLibrary::destroyOrviaSrcLibList();
                send = [&] { client.getSrcLibList(); }, read = reading(&OrviaXMLParse::parseSrcLibList);
            } else {
                // Only "entry" reaches this branch, since Parse rejects names outside the table.
                send = [&] { client.getShopEntry(); };
                // Does not go through reading, because this parser method also needs a base worked
                // out from the URL the request was first made with.
                read = [&](pf::CHttpRequest& r) {
                    parse.parseShopEntry(XMLAnswer(r),
                                         BookStoreOrviaProtocol::shopEntryBase(pf::FromUTF8(r.OriginalUrl())));
                };
            }
            ok = Exchange(loop, client, output, send, read);
            // The list may be null even after a successful exchange, so it is tested before the
            // loop.
            if (ok && request == "topics" && OrviaTopicInformation::getOrviaTopicList()) {
                for (const auto& t : *OrviaTopicInformation::getOrviaTopicList())
                    output.Record(t->identifier, t->name, {}, {}, StoreField(t->notes));
            }
            if (ok && request == "libraries" && OrviaSourceLibrary::getOrviaSrcLibList()) {
                for (const auto& l : *OrviaSourceLibrary::getOrviaSrcLibList())
                    output.Record(l->digitResGroupID, l->resGroupName, {}, {}, StoreField(l->notes));
            }
        }
    } else {
        BookStoreCloudProtocol client(host);
        CloudPrinter printer(output);
        CloudXMLParse& parse = client.cloudParse();
        parse.setDelegate(&printer);
        auto reading = [&](void (CloudXMLParse::*op)(const XMLAnswer&)) {
            return [&parse, op](pf::CHttpRequest& r) { (parse.*op)(XMLAnswer(r)); };
        };
        // A shared record, not a local copy: the sign-in writes the name, password and token here,
        // and "order" reads the token back.
        BookStoreLoadedUserInfo& account = BookStoreLoadedUserInfo::getCurrentLoadUserInfo();
        if (o.user || request == "login") {
            account.setUserName(pf::FromUTF8(o.user.value_or("")));
            account.setBase64EnCodePwd(SettingOptionsDataOperation::getPassword(pf::FromUTF8(o.password.value_or(""))));
            ok = Exchange(
                loop, client, output, [&] { client.login(); }, reading(&CloudXMLParse::parseLogin));
            if (ok && !output.token)
                output.failure = "the sign-in gave no token";
            ok = !output.failure;
            if (ok) {
                // Must be stored before the request is sent, because the "order" branch reads the
                // token from the account when its send step runs.
                account.setToken(pf::FromUTF8(*output.token));
                if (request == "login")
                    std::fprintf(out, "Token: yes\n");
            }
        }
        if (ok && request != "login") {
            std::function<void()> send;
            // As for the library, the book list reader is the default; "mybooks" uses it too.
            std::function<void(pf::CHttpRequest&)> read = reading(&CloudXMLParse::parseBookList);
            if (request == "recommend")
                send = [&] { client.getRecommendBookList(o.page); };
            else if (request == "top")
                send = [&] { client.getTopBookList(o.page); };
            else if (request == "classes")
                send = [&] { client.getBookClasses(std::nullopt); }, read = reading(&CloudXMLParse::parseBookClasses);
            else if (request == "books")
                send = [&] { client.getClassBookList(arg, o.page, std::nullopt); };
            else if (request == "detail")
                send = [&] { client.getBookInformation(arg); }, read = reading(&CloudXMLParse::parseBookInformation);
            else if (request == "search")
                send = [&] { client.searchBook(arg, o.type, o.page, std::nullopt); },
                read = reading(&CloudXMLParse::parseSearchBook);
            else if (request == "order")
                send = [&] { client.orderBook(arg, account.token()); },
                read = [&](pf::CHttpRequest& r) { parse.parseOrderBook(XMLAnswer(r)); };
            else if (request == "mybooks")
                send = [&] { client.getUserOrder(o.page); };
            else if (request == "sites")
                send = [&] { client.listSites(); },
                read = [&](pf::CHttpRequest& r) { parse.parseSiteList(XMLAnswer(r)); };
            else {
                // Reached only by "entry", as in the library branch.
                send = [&] { client.getShopEntry(); };
                read = [&](pf::CHttpRequest& r) {
                    parse.parseShopEntry(XMLAnswer(r),
                                         BookStoreCloudProtocol::shopEntryBase(pf::FromUTF8(r.OriginalUrl())));
                };
            }
            ok = Exchange(loop, client, output, send, read);
        }
    }
    // Goes to out, after any rows already printed, so a listing can be partial and still end in a
    // failure. Usage and setup errors go to err instead.
    if (output.failure) {
        std::fprintf(out, "Failed: %s\n", output.failure->c_str());
        return kExitFailed;
    }
    return kExitDone;
}

} // namespace

// Tells whether these arguments belong to RunStoreQueries, judging by the first --kind alone.
// Writing the bound as i + 1 keeps an empty list and a trailing --kind without a value from
// reading past the end; both give false.
bool IsStoreQueryKind(const std::vector<std::string>& args)
{
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "--kind")
            return args[i + 1] == "library" || args[i + 1] == "cloud";
    }
    return false;
}

// Runs the command from arguments to exit status: usage errors first, then services, container and
// device, and only then the request.
int RunStoreQueries(const std::vector<std::string>& args, std::FILE* out, std::FILE* err)
{
    QueryArgs o;
    std::string why;
    if (!Parse(args, o, why)) {
        std::fprintf(err, "orvia library: %s\n%s", why.c_str(), kQueryUsage);
        return kExitUsage;
    }
    if (!o.services.empty() && !ORServices::setServicesFile(o.services, &why)) {
        std::fprintf(err, "orvia library store: %s\n", why.c_str());
        return kExitFailed;
    }
    // A local, so it lives until the queries are done. Its home is passed on below, before any
    // store code runs.
    pf::CAppContainer container;
    if (container.Open(o.home, &why) != 0) {
        std::fprintf(err, "orvia library store: the container cannot be made: %s\n", why.c_str());
        return kExitFailed;
    }
    ORGloble::setContainerHome(container.Home());
    pf::SetCurrentDevice(pf::DeviceProfile(o.device));
    // Declared before the loop that uses it, so it is destroyed after the loop.
    pf::CSystemClock clock;
    pf::CRunLoop loop(clock);
    pf::SetMainRunLoop(&loop);
    const int status = RunQueries(o, loop, out);
    // The loop is a local, so the global pointer is cleared before return; otherwise it would
    // point at a destroyed object.
    pf::SetMainRunLoop(nullptr);
    return status;
}
