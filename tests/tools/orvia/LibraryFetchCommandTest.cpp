/*
 * Runs the fetch command as a separate process against a scripted HTTP server and checks the
 * request it sends, the text it prints and the files it leaves. A test first sets the server's
 * answer for a path, then calls Fetch(), and then reads the recorded request heads or the scratch
 * folder. Answers can be replaced between two runs, which is how a broken download gets its second
 * chance.
 */
#include "tools/orvia/LibraryFetchCommand.h"

#include "tests/support/common/ScratchFolder.h"
#include "tests/support/common/ScriptedHttpServer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/wait.h>

namespace ORVIA_UNITY_ID {

namespace {

// The status stays at -1 unless the program exits by itself, so a crash cannot pass for success.
struct Output {
    int status = -1;
    std::string out;
    std::string err;
};

// `orvia library fetch` as a user runs it: the front end's own process,
// which loads libcurl only now.
class LibraryFetchCommandTest : public ::testing::Test {
protected:
    Output Fetch(const std::string& arguments)
    {
        Output result;
        // The proxy variables are removed so that a proxy set on the developer's machine cannot
        // come between the program and the local server. The arguments go to the shell as they
        // are, so callers quote whatever must stay one word.
        const std::string command = "env -u http_proxy -u HTTP_PROXY -u all_proxy -u ALL_PROXY " +
                                    std::string(ORVIA_FRONT_END) + " library --home '" + folder.Path() + "' fetch " +
                                    arguments + " 2>'" + folder.Join("err.txt") + "'";
        std::FILE* pipe = popen(command.c_str(), "r");
        char buffer[4096];
        size_t n = 0;
        while (pipe != nullptr && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            result.out.append(buffer, n);
        const int status = pipe != nullptr ? pclose(pipe) : -1;
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.err = ScratchFolder::ReadFile(folder.Join("err.txt"));
        return result;
    }
    ScratchFolder folder;
    CScriptedHttpServer server;
};

TEST_F(LibraryFetchCommandTest, AGetPrintsTheUrlAsSentTheStatusAndTheBody)
{
    CScriptedAnswer answer;
    answer.body = "<List/>";
    server.SetAnswer("/mobile.mvc", answer);
    // The request text is joined to the address and encoded: the space becomes %20, and the UTF-8
    // bytes E4 B8 AD become the two GBK bytes D6 D0. The body has 7 bytes and is printed as it
    // came, without a newline after it.
    const Output got = Fetch("'" + server.Url("/mobile.mvc?") + "' --request 'api=search&w=a b&k=\xE4\xB8\xAD' " +
                             "--user-agent 'Orvia Reader for iOS/1.3' --authorization ''");
    ASSERT_EQ(got.status, 0) << got.err;
    EXPECT_EQ(got.out,
              "URL: " + server.Url("/mobile.mvc?api=search&w=a%20b&k=%D6%D0") + "\nStatus: 200\nBytes: 7\n<List/>");
    const std::string head = server.Heads().at(0);
    EXPECT_NE(head.find("\r\nUser-Agent: Orvia Reader for iOS/1.3\r\n"), std::string::npos) << head;
    EXPECT_EQ(head.find("Authorization"), std::string::npos) << head;
}

TEST_F(LibraryFetchCommandTest, FailuresExitOneNamingTheirCause)
{
    CScriptedAnswer missing;
    missing.status = 404;
    missing.body = "<html>gone</html>";
    server.SetAnswer("/gone", missing);
    CScriptedAnswer endless;
    // This body has no end, so only the size limit can finish the run.
    endless.endless = true;
    server.SetAnswer("/endless", endless);
    const std::pair<std::string, const char*> cases[] = {
        {server.Url("/gone"), "status 404"},
        {server.Url("/endless"), "larger than 32 MiB"},
        {"http://127.0.0.1:1/closed", "Could not connect"},
        {"ftp://127.0.0.1/book", "not a valid http or https address"},
    };
    for (const auto& [url, words] : cases) {
        const Output got = Fetch("'" + url + "'");
        EXPECT_EQ(got.status, 1) << url;
        EXPECT_NE(got.err.find(std::string("orvia library: fetch: ")), std::string::npos) << got.err;
        EXPECT_NE(got.err.find(words), std::string::npos) << url << ": " << got.err;
        EXPECT_EQ(got.out.find("<html>"), std::string::npos) << "an error page is no answer";
    }
    // The shell splits these: no address, an option without its value, two addresses, and an
    // unknown option.
    for (const char* usage : {"", "--request", "a b", "--bogus x"})
        EXPECT_EQ(Fetch(usage).status, 2) << usage;
}

TEST_F(LibraryFetchCommandTest, ADownloadCutShortContinuesOnTheNextRun)
{
    std::string book(300000, '\0');
    // The pattern repeats every 256 bytes, so a wrong join shows: byte 120000 is 193 and byte 0 is
    // 1, and a second run that started again at the front would put 1 where 193 belongs.
    for (size_t i = 0; i < book.size(); ++i)
        book[i] = static_cast<char>(i * 13 + 1);
    CScriptedAnswer cut;
    cut.body = book;
    cut.dropAfter = 120000;
    server.SetAnswer("/book.epub", cut);
    const std::string file = folder.Join("book.epub");
    const Output first = Fetch("'" + server.Url("/book.epub") + "' -o '" + file + "'");
    EXPECT_EQ(first.status, 1) << first.out;
    // A failed download keeps what it got under the .temp name; its size tells the next run where
    // to go on.
    EXPECT_EQ(ScratchFolder::ReadFile(file + ".temp").size(), 120000u);

    CScriptedAnswer whole;
    whole.body = book;
    server.SetAnswer("/book.epub", whole);
    const Output second = Fetch("'" + server.Url("/book.epub") + "' -o '" + file + "'");
    ASSERT_EQ(second.status, 0) << second.err;
    // Ranges count from 0, so 120000 is the first byte still lacking.
    EXPECT_NE(server.Heads().back().find("Range: bytes=120000-"), std::string::npos);
    EXPECT_NE(second.out.find("Progress: 1.00\n"), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("Saved: " + file + "\n"), std::string::npos) << second.out;
    EXPECT_TRUE(ScratchFolder::ReadFile(file) == book);
    EXPECT_EQ(ScratchFolder::ReadFile(file + ".temp"), "<missing>");
}

TEST_F(LibraryFetchCommandTest, AServicesFileThatCannotBeReadFails)
{
    const Output got = Fetch("--services '" + folder.Join("none.plist") + "' '" + server.Url("/x") + "'");
    EXPECT_EQ(got.status, 1);
    EXPECT_NE(got.err.find("none.plist"), std::string::npos) << got.err;
    // The services file is read before anything is sent, so the server must not have seen a
    // request.
    EXPECT_TRUE(server.Targets().empty());
}

} // namespace

}  // namespace ORVIA_UNITY_ID
