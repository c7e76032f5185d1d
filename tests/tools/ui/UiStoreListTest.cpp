// `orvia ui` over a store list of the library store on a phone: the list
// fills page by page with its covers as it is pulled, a page that fails
// shows its prompt and is asked again when the list next appears, and the
// get-more bar hides at the end of the list.
#include "tests/tools/common/FrontEndFixture.h"
#include "tests/tools/common/PythonHttpServer.h"

#include "support/common/ScratchFolder.h"
#include "tools/common/ReadScript.h"

#include <gtest/gtest.h>

#include <string>

namespace ORVIA_UNITY_ID {

namespace {

CapturedRun RunUi(ScratchFolder& folder, const std::string& arguments)
{
    return RunCommandLine(std::string(ORVIA_FRONT_END) + " ui " + arguments, folder.Join("ui.err"));
}

// The line of the first view of the class in a dump, "" when none.
std::string ViewLine(const std::string& dump, const std::string& className)
{
    const size_t at = dump.find(" " + className + " ");
    if (at == std::string::npos)
        return "";
    return dump.substr(at, dump.find('\n', at) - at);
}

} // namespace

// The word takes one address.
TEST(UiStoreListTest, TheWordParses)
{
    std::vector<CReadStep> steps;
    std::string error;
    ASSERT_TRUE(ParseReadScript("store-list http://127.0.0.1:9/lib\n", steps, error)) << error;
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].kind, CReadStep::EKind::kStoreList);
    EXPECT_EQ(steps[0].text, "http://127.0.0.1:9/lib");
    for (const char* bad : {"store-list\n", "store-list a b\n"}) {
        EXPECT_FALSE(ParseReadScript(bad, steps, error)) << bad;
        EXPECT_EQ(error, "line 1: expected store-list URL") << bad;
    }
}

TEST(UiStoreListTest, PagesFailsRetriesAndEnds)
{
    ScratchFolder folder;
    ScratchFolder site;
    PythonHttpServer server(site.Path(), std::string(ORVIA_TEST_DATA_DIR) + "/store/paged_store.py");
    ASSERT_GT(server.Port(), 0) << "the paged store did not start";
    const std::string home = folder.Join("home");
    const std::string out = folder.Join("out");
    const std::string common = " --home '" + home + "' --device phone";
    ASSERT_EQ(RunUi(folder, common + " --script '" + folder.WriteFile("first.script", "quit\n") + "'").status, 0);
    // Phone places: the store button, the list's back button; a pull is
    // four drags of 340 points, past the end of ten rows of 128.
    const std::string list = "store-list " + server.Url("/lib") + "\n";
    std::string pull;
    for (int i = 0; i < 4; ++i)
        pull += "drag 160,420 160,80\n";
    const std::string script = folder.WriteFile(
        "list.script", "tap 36,42\n" + list + "dump first\nsnapshot first\n" + pull + "dump failed\n" + list +
                           "tap 32,43\ndump retried\n" + pull + pull + pull + "dump end\nquit\n");
    const CapturedRun run = RunUi(folder, common + " --script '" + script + "' --snapshot '" + out + "'");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const auto dump = [&](const std::string& name) { return ScratchFolder::ReadFile(out + "/" + name + ".txt"); };

    const std::string first = dump("first");
    EXPECT_NE(first.find("text=\"Book 0\""), std::string::npos) << first;
    // The rows' covers, as the site drew them.
    EXPECT_NE(first.find("picture=60x80"), std::string::npos) << first;
    EXPECT_NE(ViewLine(first, "ErrorView").find("shown=no"), std::string::npos) << first;
    EXPECT_EQ(ScratchFolder::ReadFile(out + "/first.png").substr(0, 4), "\x89PNG");

    const std::string failed = dump("failed");
    EXPECT_NE(ViewLine(failed, "ErrorView").find("shown=yes"), std::string::npos) << failed;
    EXPECT_NE(failed.find("Please check"), std::string::npos) << failed;

    const std::string retried = dump("retried");
    EXPECT_NE(ViewLine(retried, "ErrorView").find("shown=no"), std::string::npos) << retried;

    // Page 1, page 2 failing, page 1 of the list pushed over it, page 2
    // again when the list came back, page 3; then nothing more is asked.
    EXPECT_EQ(ScratchFolder::ReadFile(site.Join("requests.log")), "1\n2\n1\n2\n3\n");
    EXPECT_NE(dump("end").find("text=\"Book 24\""), std::string::npos) << dump("end");
    EXPECT_NE(dump("end").find("picture=60x80"), std::string::npos) << dump("end");
    EXPECT_NE(ViewLine(dump("end"), "RefreshBar").find("shown=no"), std::string::npos) << dump("end");
}

} // namespace ORVIA_UNITY_ID
