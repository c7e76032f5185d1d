/*
 * Drives the front end's store and shops requests as child processes against servers on this
 * machine, and compares exit status, printed columns and error text. Catalogues that are plain
 * files come from a Python server in its own process. The Shucang, library and Cloud stores are
 * played by a site that lives on this process's run loop, so there the command runs on a second
 * thread while the loop turns. What the site recorded then shows how the requests were built.
 * Shops persist in the scratch container between the runs of one test.
 */
#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/Settings/SettingCustomOnlineShop.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Text.h"
#include "tests/support/common/ScratchFolder.h"
#include "tests/support/store/StoreSite.h"
#include "tests/tools/common/FrontEndFixture.h"
#include "tests/tools/common/PythonHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace ORVIA_UNITY_ID {

namespace {

// The opensearch prefix is declared here on the root, so a body may use opensearch:totalResults
// without a declaration of its own; an undeclared prefix would not be well-formed with namespaces.
std::string Feed(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<feed xmlns=\"http://www.w3.org/2005/Atom\" "
           "xmlns:opensearch=\"http://a9.com/-/spec/opensearch/1.1/\">\n" +
           body + "</feed>\n";
}

// The number n runs through id, title, author and cover, so a printed row can be traced to its
// entry. The second author is there to show the joining: book 1 is listed with "Author 1; Editor".
// The type and href decide the first and last columns of the row.
std::string Book(int n, const std::string& type, const std::string& href)
{
    return "<entry><id>urn:orvia:book:" + std::to_string(n) + "</id><title>Book " + std::to_string(n) +
           "</title><author><name>Author " + std::to_string(n) +
           "</name></author><author><name>Editor</name></author>"
           "<link rel=\"http://opds-spec.org/acquisition\" type=\"" +
           type + "\" href=\"" + href +
           "\"/><link rel=\"http://opds-spec.org/image/thumbnail\" type=\"image/png\" "
           "href=\"/covers/" +
           std::to_string(n) + ".png\"/></entry>\n";
}

// A catalogue of three levels: a navigation feed with a search template,
// an acquisition feed of five books over three pages, and search results.
void WriteCatalogue(const ScratchFolder& site)
{
    // ASSERT_EQ needs a function that returns void and leaves only this helper, not the test that
    // called it. The parent folder comes first because mkdir makes one level at a time.
    ASSERT_EQ(::mkdir(site.Join("opds").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(site.Join("opds/new").c_str(), 0700), 0);
    // Of the two search links, the one with {searchTerms} in an Atom feed is the one the entries
    // request prints, though the description document stands before it. The hrefs are relative, so
    // search.xml resolves to /opds/search.xml and new/1.xml to /opds/new/1.xml.
    site.WriteFile("opds/root.xml",
                   Feed("<id>urn:orvia:catalogue</id><title>Orvia Test Shelf</title><content>Free books</content>"
                        "<link rel=\"self\" type=\"application/atom+xml\" href=\"/opds/root.xml\"/>"
                        "<link rel=\"search\" type=\"application/opensearchdescription+xml\" href=\"osd.xml\"/>"
                        "<link rel=\"search\" type=\"application/atom+xml\" href=\"search.xml?q={searchTerms}\"/>"
                        "<entry><id>urn:orvia:new</id><title>New books</title><link rel=\"subsection\" "
                        "type=\"application/atom+xml;profile=opds-catalog;kind=acquisition\" href=\"new/1.xml\"/>"
                        "</entry><entry><id>urn:orvia:about</id><title>About</title>"
                        "<link type=\"text/html\" href=\"about.html\"/></entry>"));
    // Five results at two a page make three pages, the last one part full; the walk below expects
    // "Pages: 3" on each of them.
    const std::string counts =
        "<opensearch:totalResults>5</opensearch:totalResults><opensearch:itemsPerPage>2</opensearch:itemsPerPage>";
    // These hrefs climb one level: from /opds/new/1.xml, ../files/1.epub becomes
    // /opds/files/1.epub.
    site.WriteFile("opds/new/1.xml", Feed(counts + "<link rel=\"next\" type=\"application/atom+xml\" href=\"2.xml\"/>" +
                                          Book(1, "application/epub+zip", "../files/1.epub") +
                                          Book(2, "application/pdf", "../files/2.pdf")));
    // Book 3 has a path from the server's root, unlike the relative ones before it. Book 4 is
    // plain text, which the listing shows as kind 0 with no address.
    site.WriteFile("opds/new/2.xml",
                   Feed(counts + "<link rel=\"previous\" href=\"1.xml\"/><link rel=\"next\" href=\"3.xml\"/>" +
                        Book(3, "application/x-velm", "/opds/files/3.velm") + Book(4, "text/plain", "4.txt")));
    // The type is a known one, but the address is a local file. The row must come out as kind 0
    // with an empty address, so that a catalogue cannot point the reader at the user's own disk.
    site.WriteFile("opds/new/3.xml", Feed(counts + "<link rel=\"previous\" href=\"2.xml\"/>" +
                                          Book(5, "application/epub+zip", "file:///etc/passwd")));
    site.WriteFile("opds/search.xml", Feed("<opensearch:totalResults>1</opensearch:totalResults>"
                                           "<opensearch:itemsPerPage>20</opensearch:itemsPerPage>" +
                                           Book(2, "application/pdf", "files/2.pdf")));
}

class LibraryStoreCommandTest : public ::testing::Test {
protected:
    // The proxy variables are removed for the child, since a proxy set on the developer's machine
    // would otherwise be asked for the local server's pages. The error text goes to a file beside
    // home, not inside it, and the tests read it back as err.
    CapturedRun Run(const std::string& arguments)
    {
        return RunCommandLine("env -u http_proxy -u HTTP_PROXY -u all_proxy -u ALL_PROXY " +
                                  std::string(ORVIA_FRONT_END) + " library --home '" + folder.Join("home") + "' " +
                                  arguments,
                              folder.Join("err.txt"));
    }
    ScratchFolder folder;
};

} // namespace

// The generated catalogue walked as a reader walks it: the navigation
// page, its feed of new books page by page along Next, then a search
// through the template the catalogue announced.
TEST_F(LibraryStoreCommandTest, WalksACatalogueOfThreeLevels)
{
    ScratchFolder site;
    WriteCatalogue(site);
    PythonHttpServer server(site.Path());
    ASSERT_GT(server.Port(), 0) << "python3 -m http.server did not start";
    // The slash after root.xml is deliberate: the describe request at the end must print the
    // address without it.
    const std::string store = "store --kind opds --host '" + server.Url("/opds/root.xml/") + "' ";

    const CapturedRun root = Run(store + "entries");
    ASSERT_EQ(root.status, 0) << root.err;
    // Ids are printed with dots for colons. The first column tells the entries apart: 2 for the
    // link to another feed, 3 for the web page.
    EXPECT_EQ(root.out, "2\turn.orvia.new\tNew books\t\t" + server.Url("/opds/new/1.xml") + "\n" +
                            "3\turn.orvia.about\tAbout\t\t" + server.Url("/opds/about.html") + "\n" +
                            "Search: " + server.Url("/opds/search.xml?q={searchTerms}") + "\n");

    std::string page = server.Url("/opds/new/1.xml");
    std::vector<std::string> books;
    // Each round asks for the address the round before printed as Next, so a wrongly resolved link
    // breaks the walk at the following page. page ends up empty only if the third feed prints no
    // Next line.
    for (int n = 1; n <= 3; ++n) {
        const CapturedRun feed = Run(store + "feed '" + page + "'");
        ASSERT_EQ(feed.status, 0) << feed.err;
        EXPECT_NE(feed.out.find("Pages: 3\n"), std::string::npos) << feed.out;
        std::string next;
        size_t start = 0;
        // Cuts the output at each newline; start moves past the newline just found before the next
        // search. A line with a tab is a book, while "Pages: 3" has neither a tab nor the Next
        // prefix and is passed over.
        for (size_t end = feed.out.find('\n'); end != std::string::npos; end = feed.out.find('\n', start = end + 1)) {
            const std::string line = feed.out.substr(start, end - start);
            if (line.rfind("Next: ", 0) == 0)
                next = line.substr(6);
            else if (line.find('\t') != std::string::npos)
                books.push_back(line);
        }
        if (n < 3) {
            EXPECT_NE(feed.out.find("Next: "), std::string::npos) << n;
        }
        page = next;
    }
    EXPECT_TRUE(page.empty()) << "the last page has no next page";
    EXPECT_EQ(books, (std::vector<std::string>{
                         "5\turn.orvia.book.1\tBook 1\tAuthor 1; Editor\t" + server.Url("/opds/files/1.epub"),
                         "4\turn.orvia.book.2\tBook 2\tAuthor 2; Editor\t" + server.Url("/opds/files/2.pdf"),
                         "6\turn.orvia.book.3\tBook 3\tAuthor 3; Editor\t" + server.Url("/opds/files/3.velm"),
                         "0\turn.orvia.book.4\tBook 4\tAuthor 4; Editor\t",
                         "0\turn.orvia.book.5\tBook 5\tAuthor 5; Editor\t",
                     }));

    // The term holds a space, # and &, which have a meaning of their own in an address. Python's
    // file server ignores the query, so whatever the term, the same search.xml comes back; one
    // result at twenty a page gives "Pages: 1".
    const CapturedRun search = Run(store + "search 'C# & more'");
    ASSERT_EQ(search.status, 0) << search.err;
    EXPECT_EQ(search.out,
              "4\turn.orvia.book.2\tBook 2\tAuthor 2; Editor\t" + server.Url("/opds/files/2.pdf") + "\nPages: 1\n");

    const CapturedRun describe = Run(store + "describe");
    ASSERT_EQ(describe.status, 0) << describe.err;
    EXPECT_EQ(describe.out, "Url: " + server.Url("/opds/root.xml") +
                                "\nType: 2\nServer: urn:orvia:catalogue\nTitle: Orvia Test Shelf\n"
                                "Description: Free books\nImage: \n");
}

TEST_F(LibraryStoreCommandTest, FailuresAndUsage)
{
    ScratchFolder site;
    // The open br makes this page no well-formed XML, while atom.xml below is well formed but has
    // html as its root. Both must end as "no feed".
    site.WriteFile("page.html", "<html><body><p>Not a feed<br></body></html>");
    site.WriteFile("atom.xml", "<html><title>x</title></html>");
    PythonHttpServer server(site.Path());
    ASSERT_GT(server.Port(), 0);
    // Status 1 is for requests that were understood but failed, 2 for a wrong command line. The
    // shops rows show the border: "delete x" is no index and gives 2, while "delete 0" is a proper
    // index into an empty list and gives 1.
    const struct {
        std::string arguments;
        int status;
        const char* message;
    } cases[] = {
        {"store --kind opds --host '" + server.Url("/missing.xml") + "'", 1, "status 404"},
        {"store --kind opds --host '" + server.Url("/page.html") + "'", 1, "no feed"},
        {"store --kind opds --host '" + server.Url("/atom.xml") + "' describe", 1, "no feed"},
        {"store --kind opds --host http://127.0.0.1:9/none.xml", 1, "connect"},
        {"store --kind opds --host '" + server.Url("/atom.xml") + "' search x", 1, "names no search"},
        {"store --kind opds", 2, "--host"},
        {"store --kind atom --host x", 2, "--kind"},
        {"store --kind opds --host x feed", 2, "one operand"},
        {"store --kind shucang describe", 2, "unknown request"},
        {"store --kind shucang --user u", 2, "together"},
        {"shops delete", 2, "shops takes"},
        {"shops delete x", 2, "index"},
        {"shops delete 0", 1, "no shop 0"},
    };
    for (const auto& c : cases) {
        const CapturedRun run = Run(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.err;
        // The messages are matched as parts of the error text, so the wording around them may
        // change without breaking the table.
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.arguments << "\n" << run.err;
    }
}

// The store list's shops as stored, and one deleted.
TEST_F(LibraryStoreCommandTest, ListsAndDeletesShops)
{
    // The shops are written from this process into the same home the front end will read. The
    // shared list is released first, so that one loaded for another home is not used.
    ORGloble::setContainerHome(folder.Join("home"));
    SettingCustomOnlineShop::releaseSharedInstance();
    // The title holds a tab on purpose. Printed as it is, it would split the row into one column
    // too many, so the listing must show "A shelf".
    SettingCustomOnlineShop::addShop(
        SettingCustomOnlineShop::makeShop(2, u"http://a.test/opds", u"urn:a", u"", u"", u"A\tshelf", {}, u""));
    SettingCustomOnlineShop::addShop(
        SettingCustomOnlineShop::makeShop(0, u"http://lib.test", u"9", u"reader", u"cHc=", u"Library", {}, u""));
    // Released again and the home cleared, so that later tests in this process do not meet these
    // shops.
    SettingCustomOnlineShop::releaseSharedInstance();
    ORGloble::setContainerHome({});

    const CapturedRun listed = Run("shops");
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(listed.out, "0\t2\thttp://a.test/opds\tA shelf\t\n1\t0\thttp://lib.test\tLibrary\treader\n");
    const CapturedRun deleted = Run("shops delete 0");
    ASSERT_EQ(deleted.status, 0) << deleted.err;
    EXPECT_EQ(deleted.out, "Deleted: 0\thttp://a.test/opds\n");
    // Positions are not fixed: once shop 0 is gone the library moves up from 1 to 0, which is why
    // deleting 1 afterwards fails with status 1.
    EXPECT_EQ(Run("shops").out, "0\t0\thttp://lib.test\tLibrary\treader\n");
    EXPECT_EQ(Run("shops delete 1").status, 1);
}

// The store list's probe through the front end: a catalogue and a Cloud
// shop stored under their roots (the Cloud logo fetched); refusals and
// failed probes print the alert's text and store nothing.
TEST_F(LibraryStoreCommandTest, AddsShopsAsTheStoreListDoes)
{
    ScratchFolder site;
    WriteCatalogue(site);
    ASSERT_EQ(::mkdir(site.Join("c").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(site.Join("c/bookstore").c_str(), 0700), 0);
    // A plain file stands in for the Cloud service; the file server ignores the query, so any
    // request to api.do gets this answer.
    site.WriteFile("c/bookstore/api.do", "<E><ShopId>7</ShopId><Language Name=\"US\"><Title>Cloudy</Title>"
                                         "<ImgUrl>/logo.png</ImgUrl></Language></E>");
    // The size is what counts, not the content: the Added line for this shop ends with 3000, which
    // shows that the logo was fetched whole.
    site.WriteFile("c/logo.png", std::string(3000, 'L'));
    site.WriteFile("page.html", "<html><body>Welcome</body></html>");
    PythonHttpServer server(site.Path());
    ASSERT_GT(server.Port(), 0);

    const CapturedRun opds = Run("shops add '" + server.Url("/opds/root.xml") + "'");
    ASSERT_EQ(opds.status, 0) << opds.err;
    // Only the beginning is compared; the last column, after the description, is left open. No
    // --kind was given, and the shop is still added as kind 2.
    EXPECT_EQ(opds.out.rfind("Added: 0\t2\t" + server.Url("/opds/root.xml") + "\tOrvia Test Shelf\tFree books\t", 0),
              0u)
        << opds.out;
    const std::string cloudHost = server.Url("/c").substr(std::string("http://").size());
    const CapturedRun cloud = Run("shops add '" + cloudHost + "' --kind 1");
    ASSERT_EQ(cloud.status, 0) << cloud.err;
    EXPECT_EQ(cloud.out, "Added: 1\t1\t" + server.Url("/c/") + "\tCloudy\t\t3000\n");

    // The first row differs from the stored Cloud shop only in the case of /C/, and must still be
    // refused as already there. The last two are wrong command lines, so they end with 2 instead
    // of 1.
    const struct {
        std::string arguments;
        int status;
        std::string message;
    } cases[] = {
        {"shops add '" + server.Url("/C/") + "' --kind 1", 1, "STRING_BOOKSTORE_EXIST"},
        {"shops add ''", 1, "STRING_BOOKSTORE_ADD_PLACEHOLDER"},
        {"shops add '" + server.Url("/page.html") + "' --kind 2", 1, "STRING_BOOKSTORE_NOTOPDSSITE"},
        {"shops add '" + server.Url("/missing.xml") + "'", 1, "STRING_BOOKSTORE_NETERROR"},
        {"shops add x --kind 5", 2, "--kind"},
        {"shops --kind 1", 2, "--kind goes with"},
    };
    for (const auto& c : cases) {
        const CapturedRun run = Run(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.err;
        // A STRING_ key is looked up in the bundle first, because the command prints the localized
        // text, not the key. The usage messages are compared as they stand.
        const std::string text = c.message.rfind("STRING_", 0) == 0
                                     ? pf::ToUTF8(pf::CBundle::Main().LocalizedString(pf::FromUTF8(c.message)))
                                     : c.message;
        EXPECT_NE(run.err.find(text), std::string::npos) << c.arguments << "\n" << run.err;
    }
    const CapturedRun listed = Run("shops");
    // One line for each shop: still the two added above, so none of the refused ones was stored.
    EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 2) << listed.out;
}

// The Shucang site through the front end: the public page without an
// account, the private page only with the right Basic value.
TEST_F(LibraryStoreCommandTest, ShucangPublicAndPrivatePages)
{
    pf::CSystemClock clock;
    pf::CRunLoop loop(clock);
    // The inner block makes the site go before the loop it runs on, and the pointer is cleared
    // after that, since the loop is a local and ends with the test.
    pf::SetMainRunLoop(&loop);
    {
        StoreSite shucang(loop);
        ASSERT_TRUE(shucang.Started());
        // The password has a character outside ASCII, so the Basic value must be built from its
        // UTF-8 bytes to be accepted. The first feed is the public page, the second the private
        // one.
        shucang.SetShucang("reader", "p\xC3\xA4ss",
                           Feed("<opensearch:totalResults>120</opensearch:totalResults>"
                                "<link rel=\"search\" type=\"application/atom+xml\" "
                                "href=\"/s/search.php?q={searchTerms}\"/>" +
                                Book(1, "application/epub+zip", "b/1.epub")),
                           Feed(Book(2, "application/pdf", "/s/mine/2.pdf")));
        shucang.SetPage("/s/search.php", Feed(Book(3, "application/epub+zip", "3.epub")));
        // The front end takes no --host for this store; the services file is what leads it to this
        // site instead.
        ASSERT_TRUE(shucang.WriteServicesFile(folder.Join("services.plist")));
        // The front end runs beside the site's loop.
        auto runBeside = [&](const std::string& arguments) {
            CapturedRun run;
            bool done = false;
            // Run blocks until the command ends, and the command waits for answers that only this
            // thread's loop can give. Called directly, the two would wait for each other, so the
            // command gets a thread of its own.
            std::thread command([&] {
                run = Run("--services '" + folder.Join("services.plist") + "' " + arguments);
                done = true;
            });
            loop.RunUntil([&] { return done; }, 60);
            // The thread writes into run, a local of this call, so it has to end before run is
            // returned.
            command.join();
            return run;
        };
        const CapturedRun open = runBeside("store --kind shucang public");
        ASSERT_EQ(open.status, 0) << open.err;
        // This feed gives a total but no page size, so the output has "Total: 120" where the
        // catalogue above had a count of pages.
        EXPECT_EQ(open.out, "5\turn.orvia.book.1\tBook 1\tAuthor 1; Editor\t" + shucang.Url("/s/b/1.epub") +
                                "\nSearch: " + shucang.Url("/s/search.php?q={searchTerms}") + "\nTotal: 120\n");
        const CapturedRun refused = runBeside("store --kind shucang private");
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.err.find("401"), std::string::npos) << refused.err;
        // "pass" differs from the real password only in its second letter and must be refused just
        // like a missing account.
        const CapturedRun wrong = runBeside("store --kind shucang --user reader --password pass private");
        EXPECT_EQ(wrong.status, 1);
        const CapturedRun mine = runBeside("store --kind shucang --user reader --password 'p\xC3\xA4ss' private");
        ASSERT_EQ(mine.status, 0) << mine.err;
        EXPECT_EQ(mine.out, "4\turn.orvia.book.2\tBook 2\tAuthor 2; Editor\t" + shucang.Url("/s/mine/2.pdf") + "\n");
        const CapturedRun found = runBeside("store --kind shucang search 'a+b'");
        ASSERT_EQ(found.status, 0) << found.err;
        EXPECT_EQ(found.out, "5\turn.orvia.book.3\tBook 3\tAuthor 3; Editor\t" + shucang.Url("/s/3.epub") + "\n");
        // The plus must travel as %2B, because a bare + in a query is commonly read as a space.
        EXPECT_EQ(shucang.Targets().back(), "/s/search.php?q=a%2Bb");
        for (const StoreSite::Request& request : shucang.Requests())
            EXPECT_EQ(request.Header("User-Agent"), "Orvia Reader for iOS/1.3");
    }
    pf::SetMainRunLoop(nullptr);
}

// The library store and the Cloud store through the front end against the
// store site: a sign-in first when a user is given, the records, totals,
// pay page and alerts as printed, and the queries as the site saw them.
TEST_F(LibraryStoreCommandTest, LibraryAndCloudStores)
{
    pf::CSystemClock clock;
    pf::CRunLoop loop(clock);
    pf::SetMainRunLoop(&loop);
    {
        StoreSite store(loop);
        ASSERT_TRUE(store.Started());
        const std::string lib = "/lib/mobile.mvc";
        // Answers are set by path and by the api value of the query, so one address can serve the
        // sign-in and the lists.
        store.SetApiAnswer(lib, "signin", "<token>LT-1</token>");
        store.SetApiAnswer(lib, "commendlist",
                           "<List><TotalCount>1</TotalCount><Record><Identifier>b1</Identifier><Title>One</Title>"
                           "<Creator>Ann</Creator><Publisher>Pub</Publisher></Record></List>");
        // This list has no TotalCount, and the output below accordingly has no Total line, only
        // the row.
        store.SetApiAnswer(lib, "getdigitresgroup",
                           "<List><Record><DigitResGroupID>g1</DigitResGroupID><ResGroupName>Main</ResGroupName>"
                           "</Record></List>");
        // The answer arrives properly but carries a Return code that is not 0; the command must
        // treat this as a failure and show the message.
        store.SetApiAnswer(lib, "getcategory", "<C><Return Code=\"4\" Message=\"closed\"/></C>");
        const std::string cloud = "/cloud/bookstore/api.do";
        // The token holds a plus so that the queries below can show it is escaped: CT+1 must be
        // sent as CT%2B1.
        store.SetApiAnswer(cloud, "signin", "<R><token>CT+1</token></R>");
        store.SetApiAnswer(cloud, "userbooks",
                           "<List><Record><Identifier>c1</Identifier><Title>Two</Title><Price>9.5</Price>"
                           "</Record><TotalCount>1</TotalCount></List>");
        store.SetApiAnswer(cloud, "orderbook", "<O><Return Code=\"0\"/><PayUrl>http://pay.test/1</PayUrl></O>");
        auto runBeside = [&](const std::string& arguments) {
            CapturedRun run;
            bool done = false;
            std::thread command([&] {
                run = Run(arguments);
                done = true;
            });
            loop.RunUntil([&] { return done; }, 60);
            command.join();
            return run;
        };
        const std::string library = "store --kind library --host '" + store.Url("/lib") + "' ";
        // The plus in the user name and the non-ASCII password are there for the sign-in query
        // checked further down.
        const CapturedRun recommended =
            runBeside(library + "--user 'r+d' --password 'p\xC3\xA4' --device tablet recommend 2");
        ASSERT_EQ(recommended.status, 0) << recommended.err << recommended.out;
        EXPECT_EQ(recommended.out, "Total: 1\nb1\tOne\tAnn\tPub\t\n");
        const CapturedRun libraries = runBeside(library + "--user u --password p libraries");
        ASSERT_EQ(libraries.status, 0) << libraries.err;
        EXPECT_EQ(libraries.out, "g1\tMain\t\t\t\n");
        const CapturedRun classes = runBeside(library + "classes");
        EXPECT_EQ(classes.status, 1);
        // The alert and the failure line are looked for in standard output, not in the error text,
        // although the status is 1.
        EXPECT_NE(classes.out.find("Alert: "), std::string::npos) << classes.out;
        EXPECT_NE(classes.out.find("Failed: closed"), std::string::npos) << classes.out;
        std::vector<std::string> targets = store.Targets();
        // Two runs with a user make two requests each, a sign-in and the list. The classes run has
        // no user and makes one, which gives five.
        ASSERT_GE(targets.size(), 5u);
        // The name is escaped, r+d to r%2Bd, and the password is sent as Base64 of its UTF-8
        // bytes: 70 C3 A4 gives cMOk.
        EXPECT_EQ(targets[0], "/lib/mobile.mvc?api=signin&uid=r%2Bd&pwd=cMOk&token=QXRT70859MW");
        // The 2 after recommend is the page asked for. This query carries the same token as the
        // sign-in, while the libraries query below carries LT-1 from the answer.
        EXPECT_EQ(targets[1], "/lib/mobile.mvc?api=commendlist&page=2&pagesize=18&token=QXRT70859MW");
        EXPECT_EQ(targets[3], "/lib/mobile.mvc?api=getdigitresgroup&token=LT-1");

        // Empties the record, so that the positions checked below count from the first Cloud
        // request.
        store.ClearRequests();
        const std::string cloudStore = "store --kind cloud --host '" + store.Url("/cloud") + "' --user u --password p ";
        const CapturedRun mine = runBeside(cloudStore + "mybooks");
        ASSERT_EQ(mine.status, 0) << mine.err << mine.out;
        // The total stands after the record in the answer and is found all the same. Creator and
        // publisher are missing and leave their columns empty, so the price stays in the fifth.
        EXPECT_EQ(mine.out, "c1\tTwo\t\t\t9.5\nTotal: 1\n");
        const CapturedRun order = runBeside(cloudStore + "order c1");
        ASSERT_EQ(order.status, 0) << order.err << order.out;
        EXPECT_EQ(order.out, "Pay page: http://pay.test/1\n");
        targets = store.Targets();
        // Exactly four: each run signs in anew, as a token does not outlast its process, and then
        // makes its one request.
        ASSERT_EQ(targets.size(), 4u);
        EXPECT_EQ(targets[1], "/cloud/bookstore/api.do?api=userbooks&pageNumber=1&pageSize=10&token=CT%2B1");
        EXPECT_EQ(targets[3], "/cloud/bookstore/api.do?api=orderbook&metaId=c1&token=CT%2B1");
        EXPECT_EQ(runBeside("store --kind cloud --host x frobnicate").status, 2);
    }
    pf::SetMainRunLoop(nullptr);
}

} // namespace ORVIA_UNITY_ID
