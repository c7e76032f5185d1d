// The wifi transfer's server as the books screen runs it: the input is sent
// over a real socket on 127.0.0.1 as one client's bytes, to the server with
// the transfer's handler and the books screen's folder in a scratch
// container. Whatever comes, nothing outside Documents is read, changed or
// removed, and no upload is left in the temporary folder once the
// connection is over.
#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/WifiTransfer/FileResource.h"
#include "Classes/WifiTransfer/WifiTransferBooksViewController.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Net/HttpServer.h"
#include "fuzz/FuzzTarget.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace ORVIA_UNITY_ID {

namespace {

constexpr const char kCanary[] = "canary: never read, changed or removed";

struct CWifiFuzzRig {
    pf::CRunLoop loop{pf::ProcessClock()};
    std::string home;
    std::shared_ptr<WifiTransferBooksViewController> screen;
    std::unique_ptr<pf::CHttpServer> server;

    CWifiFuzzRig()
    {
        char pattern[] = "/tmp/orvia-wifi-fuzz-XXXXXX";
        home = mkdtemp(pattern);
        for (const char* folder : {"/Documents", "/tmp", "/Library"})
            mkdir((home + folder).c_str(), 0700);
        std::ofstream(home + "/canary.txt") << kCanary;
        std::ofstream(home + "/Documents/book.epub") << "EPUB";
        [[maybe_unused]] const int linked =
            symlink((home + "/canary.txt").c_str(), (home + "/Documents/link.txt").c_str());
        ORGloble::setContainerHome(home);
        pf::SetMainRunLoop(&loop);
        // The books screen's logic without its views: its folder, types and
        // moves; its server is made here on the loopback.
        screen = WifiTransferBooksViewController::initWithNibName();
        screen->loadFileList();
        pf::CHttpServerConfig config;
        config.address = "127.0.0.1";
        config.port = 0;
        config.temporaryFolder = home + "/tmp";
        config.maxBody = 1 << 20;
        config.idleTimeout = 0.2;
        server = std::make_unique<pf::CHttpServer>(loop, config);
        server->AddHandler(std::make_shared<FileResourceHandler>(screen));
        FUZZ_CHECK(server->Start() == 0);
    }
    ~CWifiFuzzRig()
    {
        server.reset();
        screen.reset();
        pf::SetMainRunLoop(nullptr);
        std::error_code error;
        std::filesystem::remove_all(home, error);
    }

    static CWifiFuzzRig& Rig()
    {
        static CWifiFuzzRig rig;
        return rig;
    }

    // Sends the bytes, closes the sending side and serves until the server
    // has closed the connection or the idle limit has passed.
    void Exchange(const uint8_t* data, size_t size)
    {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(server->Port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        size_t sent = 0;
        bool closed = false;
        const double start = loop.Clock().Now();
        while (loop.Clock().Now() - start < 1.0) {
            if (sent < size) {
                const ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
                if (n > 0)
                    sent += static_cast<size_t>(n);
                if (sent == size)
                    shutdown(fd, SHUT_WR);
            } else if (size == 0) {
                shutdown(fd, SHUT_WR);
            }
            loop.RunFor(0.005);
            char buffer[4096];
            const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)) {
                closed = true;
                break;
            }
        }
        close(fd);
        (void)closed;
        // The server lets go of the connection.
        for (int i = 0; i < 40 && server->ConnectionCount() > 0; ++i)
            loop.RunFor(0.01);
    }

    void CheckNothingOutsideTouched() const
    {
        std::ifstream in(home + "/canary.txt");
        const std::string canary((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        FUZZ_CHECK(canary == kCanary);
        size_t outside = 0;
        for (const auto& entry : std::filesystem::directory_iterator(home)) {
            const std::string name = entry.path().filename();
            FUZZ_CHECK(name == "canary.txt" || name == "Documents" || name == "tmp" || name == "Library");
            ++outside;
        }
        FUZZ_CHECK(outside == 4);
        FUZZ_CHECK(std::filesystem::is_empty(home + "/Library"));
        // Nothing below Documents but its own files.
        for (const auto& entry : std::filesystem::directory_iterator(home + "/Documents"))
            FUZZ_CHECK(!entry.is_directory() || entry.is_symlink());
        std::error_code error;
        FUZZ_CHECK(std::filesystem::is_symlink(home + "/Documents/link.txt", error));
        // No upload left once its connection is over.
        FUZZ_CHECK(server->ConnectionCount() > 0 || std::filesystem::is_empty(home + "/tmp"));
    }
};

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    CWifiFuzzRig& rig = CWifiFuzzRig::Rig();
    rig.Exchange(data, size);
    rig.CheckNothingOutsideTouched();
    if (size > 4 && (std::string_view(reinterpret_cast<const char*>(data), 4) == "GET " ||
                     std::string_view(reinterpret_cast<const char*>(data), 5) == "POST "))
        FuzzGatePassed();
    return 0;
}

} // namespace ORVIA_UNITY_ID
