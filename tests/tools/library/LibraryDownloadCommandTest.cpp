// `orvia library download` and `downloads` against a server on 127.0.0.1
// that cuts the book at 40%: the first run fails and leaves the download in
// the saved queue with its temporary file, a later process resumes it, the
// book lands whole in the library.
#include "tests/support/common/ScratchFolder.h"
#include "tests/support/common/ScriptedHttpServer.h"
#include "tests/tools/common/FrontEndFixture.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

// The seed is fixed, so calls with one size give the same bytes, and a piece lost, doubled or
// shifted at the cut shows when the saved file is compared. The top byte of the state is taken
// because the low byte of such a generator repeats after 256 steps.
std::string ServedBook(size_t size)
{
    std::string s(size, '\0');
    uint32_t x = 4242;
    for (char& c : s) {
        x = x * 22695477 + 1;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

// Each Run is a new process on the same home folder, so what it knows of an earlier run comes from
// disk. The server lives in the test process and can change its answer between runs.
class LibraryDownloadCommandTest : public ::testing::Test {
protected:
    CapturedRun Run(const std::string& arguments)
    {
        // A proxy set on the machine could take the request for the loopback address elsewhere.
        return RunCommandLine("env -u http_proxy -u HTTP_PROXY -u all_proxy -u ALL_PROXY " +
                                  std::string(ORVIA_FRONT_END) + " library --home '" + folder.Join("home") + "' " +
                                  arguments,
                              folder.Join("err.txt"));
    }
    ScratchFolder folder;
    CScriptedHttpServer server;
};

} // namespace

TEST_F(LibraryDownloadCommandTest, ACutDownloadResumesInALaterProcess)
{
    ASSERT_EQ(Run("init").status, 0);
    const std::string book = ServedBook(400000);
    CScriptedAnswer cut;
    cut.body = book;
    // Multiplied before it is divided: 400000 * 4 / 10 cuts the transfer after 160000 bytes.
    cut.dropAfter = book.size() * 4 / 10;
    server.SetAnswer("/books/a.txt", cut);
    const std::string url = server.Url("/books/a.txt");
    // The slash of urn:a/1 becomes an underscore, which keeps the id to a single file name; the
    // later commands name the download by this form.
    const std::string saved = "Library/Caches/OnlineShop/OPDS/Books/TXT/urn:a_1.txt";

    const CapturedRun first =
        Run("download --kind opds --id urn:a/1 --type 7 --title 'A Title' --author Ann '" + url + "'");
    EXPECT_EQ(first.status, 1);
    EXPECT_NE(first.err.find("the transfer failed"), std::string::npos) << first.err;
    const CapturedRun listed = Run("downloads");
    ASSERT_EQ(listed.status, 0) << listed.err;
    // The last column is the byte count the cut left, 160000.
    EXPECT_EQ(listed.out, "urn:a_1\t3\t" + url + "\t" + saved + "\t" + std::to_string(cut.dropAfter) + "\n");

    CScriptedAnswer whole;
    whole.body = book;
    server.SetAnswer("/books/a.txt", whole);
    const CapturedRun resumed = Run("downloads resume urn:a_1");
    ASSERT_EQ(resumed.status, 0) << resumed.err << resumed.out;
    EXPECT_NE(resumed.out.find("Progress: 100%\n"), std::string::npos) << resumed.out;
    // The title was given to the first run alone, so it reaches this one through the saved queue.
    EXPECT_NE(resumed.out.find("Saved: " + saved + "\nAdded: A Title\t2\nFinished: urn:a_1\n"), std::string::npos)
        << resumed.out;
    // Compared inside EXPECT_TRUE so that a mismatch does not print 400000 bytes.
    EXPECT_TRUE(ScratchFolder::ReadFile(folder.Join("home/" + saved)) == book);
    EXPECT_EQ(ScratchFolder::ReadFile(folder.Join("home/" + saved + ".temp")), "<missing>");
    EXPECT_EQ(Run("downloads").out, "");
    // A restart from zero would save the same bytes, so it is the request header, bytes=160000-,
    // that proves the resume.
    EXPECT_NE(server.Heads().back().find("Range: bytes=" + std::to_string(cut.dropAfter) + "-"), std::string::npos);

    // A book already in its folder ends at once, without a transfer.
    const size_t requests = server.Heads().size();
    const CapturedRun again = Run("download --kind opds --id urn:a/1 --type 7 '" + url + "'");
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_NE(again.out.find("Finished: urn:a_1\n"), std::string::npos) << again.out;
    EXPECT_EQ(server.Heads().size(), requests);
}

TEST_F(LibraryDownloadCommandTest, FailuresAndUsage)
{
    ASSERT_EQ(Run("init").status, 0);
    // Wrong arguments exit with 2, a download that is unknown or cannot start with 1. An id of two
    // dots would name the parent folder.
    const struct {
        std::string arguments;
        int status;
        std::string err;
    } cases[] = {
        {"download --id x --type 5 http://127.0.0.1:9/x", 2, "--kind opds, shucang or cloud"},
        {"download --kind opds --type 5 http://127.0.0.1:9/x", 2, "--id ID"},
        {"download --kind opds --id x --type 8 http://127.0.0.1:9/x", 2, "--type takes 4"},
        {"download --kind opds --id x http://127.0.0.1:9/x", 2, "takes --type 4-7"},
        {"download --kind cloud --id x u9", 2, "takes --host URL"},
        {"downloads resume", 2, "resume ID"},
        {"downloads resume nothing", 1, "no download nothing"},
        {"downloads delete nothing", 1, "no download nothing"},
        // Shucang keeps no TXT folder: the download cannot start.
        {"download --kind shucang --id x --type 7 http://127.0.0.1:9/x", 1, ""},
        {"download --kind opds --id .. --type 5 http://127.0.0.1:9/x", 1, ""},
    };
    for (const auto& c : cases) {
        const CapturedRun run = Run(c.arguments);
        EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << c.arguments << "\n" << run.err;
    }
    // The failed commands must leave no entry in the saved queue.
    EXPECT_EQ(Run("downloads").out, "");
}

} // namespace ORVIA_UNITY_ID
