// The download handler: identifier forms, file names that stay in their
// folder, destinations by store and type, and the starts that cannot run.
#include "Classes/BookStore/DRMParse.h"
#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookStore/CloudDRMParse.h"
#include "Classes/BookStore/OPDSDRMParse.h"
#include "Classes/BookStore/ShucangDRMParse.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Text.h"
#include "tests/support/common/ScratchFolder.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

// Each callback becomes one line in arrival order, so comparing the whole vector checks the kind,
// the order and the number of callbacks at once. The texts of errors are not kept, only which of
// the two error calls came.
struct HandlerEvents : DRMParseDelegate {
    std::vector<std::string> events;
    void updateDownloadProgress(DRMParse&, float p) override { events.push_back("progress " + std::to_string(p)); }
    void didDownloadBook(DRMParse&, const std::u16string& path) override
    {
        events.push_back("done " + pf::ToUTF8(path));
    }
    void downloadError(DRMParse&, const std::u16string&) override { events.push_back("error"); }
    void parseError(DRMParse&, const std::u16string&) override { events.push_back("parse"); }
};

// A refused identifier reads as "none", which lets accepted and refused names share one table.
std::string Name(const std::optional<std::u16string>& name) { return name ? pf::ToUTF8(*name) : "none"; }

class DRMParseTest : public ::testing::Test {
protected:
    // The container home is global state. It points at this test's scratch folder before the body
    // runs and is emptied again in TearDown, while the folder still exists, so no later test is
    // left with the path of a deleted folder.
    void SetUp() override { ORGloble::setContainerHome(folder.Path()); }
    void TearDown() override { ORGloble::setContainerHome({}); }
    std::string Caches(const std::string& rest) const { return ORGloble::getCachesPath() + rest; }

    ScratchFolder folder;
};

} // namespace

TEST_F(DRMParseTest, IdentifierForms)
{
    EXPECT_EQ(DRMParse::normalizeFileName(u"a/b/c"), u"a_b_c");
    EXPECT_EQ(DRMParse::normalizeFileName(u"abc"), u"abc");
    // The slash turns into a dash while the colon and the question mark vanish, so a/b:c?d gives
    // a-bcd and not a-b-c-d.
    EXPECT_EQ(DRMParse::FilterISBNName(u"a/b:c?d"), u"a-bcd");
    EXPECT_EQ(DRMParse::FilterISBNName(u""), u"");
    EXPECT_EQ(DRMParse::FilterISBNName(u"\\|\"*:<>?x\u4E2D/"), u"x\u4E2D-");

    // Built by count, because a plain literal holding only a NUL would be read as an empty string
    // and test nothing new.
    const std::u16string nul(1, u'\0');
    const std::u16string longId(300, u'a');
    // Slashes become underscores and the ".." parts disappear: "../../Documents/x" leaves "_", "_"
    // and "Documents_x". Backslashes, control characters and outer blanks are dropped, but the
    // blank inside the CJK title stays. A name with nothing left but dots and blanks is refused
    // rather than replaced.
    const struct {
        std::u16string identifier;
        std::string name;
    } cases[] = {
        {u"978-7", "978-7"},
        {u"../../Documents/x", "__Documents_x"},
        {u"/", "_"},
        {u"", "none"},
        {u".", "none"},
        {u"..", "none"},
        {u" ...  ", "none"},
        {nul, "none"},
        {u"a" + nul + u"b", "ab"},
        {u"\t a\\b\n ", "ab"},
        {u"\u4E2D\u6587 book", "\u4E2D\u6587 book"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Name(DRMParse::SafeFileName(c.identifier)), c.name) << pf::ToUTF8(c.identifier);
    // 300 bytes: cut, and told apart from another long name by a digest.
    const std::string cut = Name(DRMParse::SafeFileName(longId));
    EXPECT_LE(cut.size(), 200u);
    EXPECT_EQ(cut.substr(0, 100), std::string(100, 'a'));
    // Both identifiers share their first 300 characters, so cutting alone would give the two books
    // one file name and the second would pass for already downloaded.
    EXPECT_NE(cut, Name(DRMParse::SafeFileName(longId + u"b")));
}

TEST_F(DRMParseTest, StoreBookPaths)
{
    // A path counts only if something follows the shop folder and no component is empty, "." or
    // "..". The third row begins with the right prefix and still fails, so a prefix comparison
    // would not be enough.
    const struct {
        std::string path;
        bool inside;
    } cases[] = {
        {Caches("/OnlineShop/OPDS/Books/EPUB/a.epub"), true},
        {Caches("/OnlineShop/Cloud/Books/PDF/b.pdf"), true},
        {Caches("/OnlineShop/../../Documents/x"), false},
        {Caches("/OnlineShop/OPDS/./x"), false},
        {Caches("/OnlineShop//x"), false},
        {Caches("/OnlineShop/"), false},
        {Caches("/Other/x"), false},
        {"", false},
        {"/etc/passwd", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DRMParse::IsStoreBookPath(pf::FromUTF8(c.path)), c.inside) << c.path;
}

TEST_F(DRMParseTest, DestinationsByStoreAndType)
{
    // The types pair up as 4 PDF, 5 EPUB, 6 VELM and 7 TXT, each with its own folder and
    // extension. An empty path marks a pair without a destination, such as TXT for Shucang or any
    // type on the base handler.
    const struct {
        const char* store;
        int filetype;
        std::string path;
    } cases[] = {
        {"opds", 4, "/OnlineShop/OPDS/Books/PDF/id.pdf"},
        {"opds", 5, "/OnlineShop/OPDS/Books/EPUB/id.epub"},
        {"opds", 6, "/OnlineShop/OPDS/Books/VELM/id.velm"},
        {"opds", 7, "/OnlineShop/OPDS/Books/TXT/id.txt"},
        {"opds", 3, ""},
        {"shucang", 4, "/OnlineShop/Shucang/Books/PDF/id.pdf"},
        {"shucang", 6, "/OnlineShop/Shucang/Books/VELM/id.velm"},
        {"shucang", 7, ""},
        {"cloud", 5, "/OnlineShop/Cloud/Books/EPUB/id.epub"},
        {"cloud", 7, "/OnlineShop/Cloud/Books/TXT/id.txt"},
        {"cloud", 0, ""},
        {"base", 5, ""},
    };
    for (const auto& c : cases) {
        std::shared_ptr<DRMParse> handler;
        if (std::string(c.store) == "opds")
            handler = std::make_shared<OPDSDRMParse>();
        else if (std::string(c.store) == "shucang")
            handler = std::make_shared<ShucangDRMParse>();
        else if (std::string(c.store) == "cloud")
            handler = std::make_shared<CloudDRMParse>();
        else
            handler = std::make_shared<DRMParse>();
        handler->setFiletype(c.filetype);
        EXPECT_FALSE(handler->ContentFileName()) << "no identifier, no path";
        handler->setStrIdentifier(u"id");
        // A missing destination and an empty one compare equal here, since both sides fall back to
        // the empty string.
        EXPECT_EQ(pf::ToUTF8(handler->ContentFileName().value_or(u"")), c.path.empty() ? "" : Caches(c.path))
            << c.store << " " << c.filetype;
    }
    // An unknown or absent format gives 0, a type for which the Cloud handler has no destination
    // in the table above, so such a book cannot be started.
    EXPECT_EQ(CloudDRMParse::filetypeOfFormat(u"VELM"), 6);
    EXPECT_EQ(CloudDRMParse::filetypeOfFormat(u"DOC"), 0);
    EXPECT_EQ(CloudDRMParse::filetypeOfFormat(std::nullopt), 0);
}

// Starts that cannot fetch end at once: no destination (Shucang TXT, no
// identifier, a refused name) or no URL fails; a file already present is
// finished with its path and left as it is. Progress outside a transfer is
// dropped.
TEST_F(DRMParseTest, StartsThatDoNotFetch)
{
    auto events = std::make_shared<HandlerEvents>();
    // Each row lacks exactly one thing, in this order: a destination for the type, an identifier,
    // a usable name, a URL. The other values are valid, so the row's failure can only come from
    // the missing one.
    const struct {
        int filetype;
        StoreText identifier;
        StoreText url;
    } failing[] = {
        {7, u"txt", u"http://127.0.0.1:9/b.txt"},
        {5, std::nullopt, u"http://127.0.0.1:9/b.epub"},
        {5, u"..", u"http://127.0.0.1:9/b.epub"},
        {5, u"x", std::nullopt},
    };
    for (const auto& c : failing) {
        auto handler = std::make_shared<ShucangDRMParse>();
        handler->setDelegate(events);
        handler->setFiletype(c.filetype);
        handler->setStrIdentifier(c.identifier);
        events->events.clear();
        EXPECT_FALSE(handler->HandleTriggerAgentFromString(c.url));
        EXPECT_EQ(events->events, std::vector<std::string>{"parse"});
        // No session means that no transfer was begun, so the failure came from the checks before
        // it and not from the unreachable port.
        EXPECT_EQ(handler->netSession(), nullptr);
    }

    auto handler = std::make_shared<OPDSDRMParse>();
    handler->setDelegate(events);
    handler->setFiletype(5);
    handler->setStrIdentifier(u"here");
    const std::string path = pf::ToUTF8(handler->ContentFileName().value_or(u""));
    ASSERT_FALSE(path.empty());
    // The file has to lie at the very path the handler works out for itself, because its presence
    // there is what turns the start into an immediate finish.
    ASSERT_EQ(pf::WriteFileAtomically(path, "book"), 0);
    events->events.clear();
    handler->didReveiceData(0.5f);
    EXPECT_TRUE(events->events.empty());
    EXPECT_FALSE(handler->HandleTriggerAgentFromString(u"http://127.0.0.1:9/here.epub"));
    EXPECT_EQ(events->events, std::vector<std::string>{"done " + path});
    EXPECT_EQ(ScratchFolder::ReadFile(path), "book");
    EXPECT_EQ(handler->netSession(), nullptr);
}

} // namespace ORVIA_UNITY_ID
