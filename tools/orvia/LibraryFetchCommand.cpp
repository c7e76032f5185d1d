/*
 * Performs one store exchange from the command line and prints its outcome. RunLibraryFetch parses
 * the arguments, starts a GET or a download on a NetConnection, and turns a run loop until the
 * receiver has an answer. FetchReceiver prints what arrives and records the exit status, and that
 * status is also what ends the loop. The loop has to be installed as the main one before the
 * connection starts and removed after the connection is gone.
 */
#include "tools/orvia/LibraryFetchCommand.h"

#include "Classes/AppShell/Global/ORServices.h"
#include "Classes/BookStore/Net/NetConnection.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Text.h"
#include "tools/common/ExitStatus.h"

#include <cstdio>
#include <optional>

namespace {

// request is optional so that an empty query given on purpose differs from none at all. An empty
// output means the body goes to the output stream.
struct FetchArgs {
    std::string url;
    std::optional<std::string> request;
    std::string userAgent;
    std::string authorization;
    std::string output;
    std::string services;
};

const char kFetchUsage[] = "usage: orvia library [--home DIR] [--services FILE] fetch URL [--request QUERY]\n"
                           "         [--user-agent UA] [--authorization VALUE] [-o FILE]\n";

// Collects options and the URL in any order after the verb. error must be empty on entry, as the
// result is whether it still is.
bool ParseFetch(const std::vector<std::string>& args, FetchArgs& parsed, std::string& error)
{
    bool sawVerb = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Values are taken from the next word only, so "--home=DIR" is refused as an unknown
        // option. --home is accepted with its value but not kept, because nothing here opens the
        // container.
        const bool takesValue = arg == "--home" || arg == "--services" || arg == "--request" || arg == "--user-agent" ||
                                arg == "--authorization" || arg == "-o";
        if (takesValue) {
            if (i + 1 >= args.size()) {
                error = arg + " needs a value";
                return false;
            }
            const std::string& value = args[++i];
            if (arg == "--services")
                parsed.services = value;
            else if (arg == "--request")
                parsed.request = value;
            else if (arg == "--user-agent")
                parsed.userAgent = value;
            else if (arg == "--authorization")
                parsed.authorization = value;
            else if (arg == "-o")
                parsed.output = value;
            continue;
        }
        if (arg.rfind("-", 0) == 0 && arg.size() > 1) {
            error = "unknown option " + arg;
            return false;
        }
        // The first bare word has to be the verb itself, the second is the URL, and a third is an
        // error.
        if (!sawVerb) {
            sawVerb = arg == "fetch";
            if (!sawVerb) {
                error = "unknown subcommand '" + arg + "'";
                return false;
            }
        } else if (parsed.url.empty()) {
            parsed.url = arg;
        } else {
            error = "fetch takes one URL";
            return false;
        }
    }
    if (parsed.url.empty())
        error = "fetch takes a URL";
    return error.empty();
}

// The receiver of the one exchange: what a store screen would show, printed.
class FetchReceiver final : public RequestSessionDelegate {
public:
    FetchReceiver(std::FILE* out, std::FILE* err, bool download) : m_out(out), m_err(err), m_download(download) {}

    // Names the three callbacks overridden below; the two have to be kept in step.
    uint32_t answeredCallbacks() const override { return kDownloadDidFinish | kDidFailWithError | kDidReveiceData; }

    void downloadDidFinish(pf::CHttpRequest& request) override
    {
        std::fprintf(m_out, "Status: %d\n", request.Status());
        if (m_download) {
            std::fprintf(m_out, "Saved: %s\n", request.DestinationPath().c_str());
        } else {
            // Written by its length, not as a C string, so a body with zero bytes comes out whole.
            const std::string& body = request.ResponseBody();
            std::fprintf(m_out, "Bytes: %zu\n", body.size());
            std::fwrite(body.data(), 1, body.size(), m_out);
        }
        std::fflush(m_out);
        // Setting the status makes Done true, so it comes last, after the output is flushed.
        m_status = kExitDone;
    }

    void didFailWithError(NetConnection& /*connection*/, const pf::CHttpError& error) override
    {
        std::fprintf(m_err, "orvia library: fetch: %s\n", error.description.c_str());
        m_status = kExitFailed;
    }

    // Progress leaves the status alone, so the loop keeps running.
    void didReveiceData(float fraction) override { std::fprintf(m_out, "Progress: %.2f\n", double(fraction)); }

    bool Done() const { return m_status >= 0; }
    int Status() const { return m_status; }

private:
    std::FILE* m_out;
    std::FILE* m_err;
    bool m_download;
    // -1 stands for no answer yet; Done relies on the exit statuses not being negative.
    int m_status = -1;
};

} // namespace

bool IsFetchVerb(const std::vector<std::string>& args)
{
    for (size_t i = 0; i < args.size(); ++i) {
        // Only these two may stand before the verb with a separate value. In "--request q fetch
        // URL" the q would be the first bare word, and the command would not be seen as fetch.
        if (args[i] == "--home" || args[i] == "--services") {
            ++i;
            continue;
        }
        if (args[i].rfind("-", 0) == 0)
            continue;
        return args[i] == "fetch";
    }
    return false;
}

int RunLibraryFetch(const std::vector<std::string>& args, std::FILE* out, std::FILE* err)
{
    FetchArgs parsed;
    std::string error;
    if (!ParseFetch(args, parsed, error)) {
        std::fprintf(err, "orvia library: %s\n%s", error.c_str(), kFetchUsage);
        return kExitUsage;
    }
    // The replacement addresses are loaded before the connection is created.
    if (!parsed.services.empty() && !ORServices::setServicesFile(parsed.services, &error)) {
        std::fprintf(err, "orvia library: %s\n", error.c_str());
        return kExitFailed;
    }
    pf::CSystemClock clock;
    pf::CRunLoop loop(clock);
    pf::SetMainRunLoop(&loop);
    int status = kExitFailed;
    {
        // The receiver is declared before the connection, so it is destroyed after it and the
        // delegate pointer stays valid for the connection's whole life. The inner block ends both
        // while the main run loop is still installed.
        FetchReceiver receiver(out, err, !parsed.output.empty());
        NetConnection connection;
        connection.setDelegate(&receiver);
        connection.setStrHost(pf::FromUTF8(parsed.url));
        if (parsed.request)
            connection.setStrRequest(pf::FromUTF8(*parsed.request));
        connection.setStrUserAgent(pf::FromUTF8(parsed.userAgent));
        connection.setStrAuthorization(pf::FromUTF8(parsed.authorization));
        if (parsed.output.empty()) {
            connection.sendRequestByGET();
        } else {
            // The data is collected in a file beside the destination: "book.epub" is downloaded
            // through "book.epub.temp".
            const std::u16string destination = pf::FromUTF8(parsed.output);
            connection.downLoadFile(destination, destination + u".temp");
        }
        // Read after the request has been started, so the address shown is the connection's own
        // and not the argument; flushed so that it appears before the wait.
        std::fprintf(out, "URL: %s\n", connection.strUrl().c_str());
        std::fflush(out);
        // The connection's own time-outs end a silent exchange.
        loop.RunUntil([&] { return receiver.Done(); }, 1e9);
        status = receiver.Status();
    }
    // loop is a local object, so the global pointer to it is cleared before it goes out of scope.
    pf::SetMainRunLoop(nullptr);
    return status;
}
