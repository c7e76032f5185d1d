// WifiUpload: a 256 MiB book uploaded by `curl -F newfile=@...` (a whole
// process) to the books transfer screen of `orvia library wifi` on
// 127.0.0.1: the multipart body read into the container's temporary folder,
// the file taken out of it and moved into Documents before the answer.
// Ref: the same upload to nginx on 127.0.0.1 keeping the body in a file
// (client_body_in_file_only, the same 4 GiB limit), the file then moved
// into a Documents folder of its own.
//
// WifiDownload: `curl -o` fetching that book from "/files/NAME" of the
// transfer screen. Ref: nginx serving the same file from the same folder.
//
// nginx runs as the user, configured in the build folder beside this
// binary; the pair fails when it cannot be started. Both sides count the
// bytes of the file they end with.
#include <benchmark/benchmark.h>

#include "bench/BenchProcess.h"

#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace ORVIA_UNITY_ID {

namespace {

constexpr size_t kWifiBookSize = size_t(256) << 20;
const char kWifiBookName[] = "transfer-book.txt";

size_t WifiFileSize(const std::string& path)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size_t(size);
}

// A port nobody listens on now, for the reference's two servers.
int FreeLoopbackPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    if (fd >= 0)
        close(fd);
    return port;
}

bool Accepts(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    const bool ok = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        close(fd);
    return ok;
}

// The book, our transfer screen running as `orvia library wifi`, and nginx,
// started once for the four sides.
class CWifiFixture {
public:
    CWifiFixture()
    {
        m_folder = std::filesystem::temp_directory_path() / ("orvia-wifi-bench-" + std::to_string(getpid()));
        for (const char* sub : {"home", "ref-body", "ref-docs"})
            std::filesystem::create_directories(m_folder / sub);
        {
            std::ofstream out(Book(), std::ios::binary);
            std::string block(1 << 20, '\0');
            for (size_t m = 0; m < kWifiBookSize / block.size(); ++m) {
                for (size_t i = 0; i < block.size(); ++i)
                    block[i] = static_cast<char>('a' + (i * 5 + m) % 26);
                out.write(block.data(), static_cast<std::streamsize>(block.size()));
            }
        }
        const std::string orvia = BesideBenchmark("../tools/orvia");
        if (orvia.empty() || RunProcess({orvia, "library", "--home", Home(), "init"}) != 0) {
            m_failure = "the container could not be made";
            return;
        }
        if (!StartOurs(orvia) || !StartNginx())
            return;
        m_ready = true;
    }
    ~CWifiFixture()
    {
        if (m_ours > 0) {
            kill(m_ours, SIGINT);
            waitpid(m_ours, nullptr, 0);
        }
        if (m_oursOut >= 0)
            close(m_oursOut);
        if (m_nginx > 0) {
            kill(m_nginx, SIGQUIT);
            waitpid(m_nginx, nullptr, 0);
        }
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    bool Ready() const { return m_ready; }
    const std::string& Failure() const { return m_failure; }
    std::string Book() const { return (m_folder / "book.txt").string(); }
    std::string Home() const { return (m_folder / "home").string(); }
    std::string Documents() const { return Home() + "/Documents"; }
    std::string OursUrl() const { return m_oursUrl; }
    std::string RefUrl() const { return "http://127.0.0.1:" + std::to_string(m_nginxPort); }
    std::string RefBodies() const { return (m_folder / "ref-body").string(); }
    std::string RefDocuments() const { return (m_folder / "ref-docs").string(); }
    std::string Fetched() const { return (m_folder / "fetched.txt").string(); }

    // Our screen's lines up to the one of the finished upload (at most a
    // minute): the library has then been told, and the next upload starts
    // on a quiet screen.
    bool WaitForUploaded()
    {
        const std::string want = std::string("Uploaded: ") + kWifiBookName + "\n";
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (std::chrono::steady_clock::now() < end) {
            const size_t found = m_oursLines.find(want);
            if (found != std::string::npos) {
                m_oursLines.erase(0, found + want.size());
                return true;
            }
            pollfd p{m_oursOut, POLLIN, 0};
            if (poll(&p, 1, 1000) <= 0)
                continue;
            char buffer[512];
            const ssize_t n = read(m_oursOut, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            m_oursLines.append(buffer, size_t(n));
        }
        return false;
    }

private:
    // One whole line of our screen's output, read byte by byte so that
    // nothing after it is taken from the pipe (at most ten seconds).
    bool WaitForLine(char* line, size_t size)
    {
        size_t n = 0;
        while (n + 1 < size) {
            pollfd p{m_oursOut, POLLIN, 0};
            if (poll(&p, 1, 10000) <= 0 || read(m_oursOut, line + n, 1) != 1)
                return false;
            if (line[n] == '\n')
                break;
            ++n;
        }
        line[n] = 0;
        return true;
    }

    bool StartOurs(const std::string& orvia)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        m_ours = fork();
        if (m_ours == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            const int null = open("/dev/null", 1 /* O_WRONLY */);
            dup2(null, 2);
            execl(orvia.c_str(), orvia.c_str(), "library", "--home", Home().c_str(), "wifi", "--bind", "127.0.0.1",
                  "--port", "0", "--for", "3600", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        m_oursOut = fds[0];
        // The first line: the address it listens on.
        char line[256] = {};
        if (m_ours < 0 || !WaitForLine(line, sizeof line)) {
            m_failure = "orvia library wifi did not start";
            return false;
        }
        m_oursUrl = std::string(line, strcspn(line, "\n"));
        if (m_oursUrl.rfind("http://127.0.0.1:", 0) != 0) {
            m_failure = "orvia library wifi listens elsewhere: " + m_oursUrl;
            return false;
        }
        return true;
    }

    // nginx on 127.0.0.1: "/files" keeps each upload's body in a file of
    // ref-body (its answer from a second server of the same process, which
    // gets no body), "/files/NAME" serves our Documents folder.
    bool StartNginx()
    {
        const std::string config = BesideBenchmark("wifi-reference");
        std::filesystem::create_directories(config + "/logs");
        m_nginxPort = FreeLoopbackPort();
        const int answerPort = FreeLoopbackPort();
        std::string user;
        if (geteuid() == 0) {
            // Workers would drop to "nobody", which cannot write the
            // body folder; they run as the user, as our side does.
            if (const passwd* pw = getpwuid(geteuid()))
                user = std::string("user ") + pw->pw_name + ";\n";
        }
        const std::string file = config + "/nginx.conf";
        std::ofstream(file, std::ios::trunc)
            << user << "worker_processes 1;\npid " << config << "/nginx.pid;\nerror_log " << config
            << "/logs/error.log;\nevents { worker_connections 64; }\nhttp {\n  access_log off;\n  sendfile on;\n"
            << "  default_type application/octet-stream;\n  client_body_temp_path " << RefBodies() << ";\n"
            << "  proxy_temp_path " << config << "/proxy;\n  fastcgi_temp_path " << config << "/fastcgi;\n"
            << "  uwsgi_temp_path " << config << "/uwsgi;\n  scgi_temp_path " << config << "/scgi;\n"
            << "  server {\n    listen 127.0.0.1:" << m_nginxPort << ";\n    client_max_body_size 4g;\n"
            << "    location = /files {\n      client_body_in_file_only on;\n      proxy_pass_request_body off;\n"
            << "      proxy_set_header Content-Length \"\";\n      proxy_pass http://127.0.0.1:" << answerPort
            << "/done;\n    }\n    location /files/ { alias " << Documents() << "/; }\n  }\n"
            << "  server {\n    listen 127.0.0.1:" << answerPort << ";\n    location = /done { return 302 /; }\n"
            << "  }\n}\n";
        const std::vector<std::string> args = {"nginx", "-p", config, "-e",         config + "/logs/error.log",
                                               "-c",    file, "-g",   "daemon off;"};
        m_nginx = SpawnProcess(args);
        if (m_nginx < 0) {
            m_failure = "nginx is not installed (scripts/install-deps.sh)";
            return false;
        }
        for (int i = 0; i < 500; ++i) {
            if (Accepts(m_nginxPort) && Accepts(answerPort))
                return true;
            int status = 0;
            if (waitpid(m_nginx, &status, WNOHANG) == m_nginx) {
                m_nginx = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        m_failure = "nginx did not start; see " + config + "/logs/error.log";
        return false;
    }

    std::filesystem::path m_folder;
    pid_t m_ours = -1;
    int m_oursOut = -1;
    std::string m_oursLines;
    std::string m_oursUrl;
    pid_t m_nginx = -1;
    int m_nginxPort = 0;
    bool m_ready = false;
    std::string m_failure;
};

CWifiFixture& Wifi()
{
    static CWifiFixture fixture;
    return fixture;
}

bool WifiFixtureReady(benchmark::State& state)
{
    if (!Wifi().Ready())
        state.SkipWithError(Wifi().Failure().c_str());
    return Wifi().Ready();
}

void WifiCounters(benchmark::State& state, bool failed, size_t bytes)
{
    if (failed)
        state.SkipWithError("a transfer failed or its file is not the book");
    state.counters["bytes"] = double(bytes);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kWifiBookSize));
}

int UploadWithCurl(const std::string& url)
{
    return RunProcess({"curl", "-s", "--noproxy", "*", "-o", "/dev/null", "-F",
                       "newfile=@" + Wifi().Book() + ";filename=" + kWifiBookName, url + "/files"});
}

void BM_WifiUpload_ours(benchmark::State& state)
{
    if (!WifiFixtureReady(state))
        return;
    CWifiFixture& f = Wifi();
    const std::string stored = f.Documents() + "/" + kWifiBookName;
    bool failed = false;
    size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::remove(stored.c_str());
        state.ResumeTiming();
        failed |= UploadWithCurl(f.OursUrl()) != 0;
        bytes = WifiFileSize(stored);
        state.PauseTiming();
        failed |= bytes != kWifiBookSize || !f.WaitForUploaded();
        state.ResumeTiming();
    }
    WifiCounters(state, failed, bytes);
}

void BM_WifiUpload_ref(benchmark::State& state)
{
    if (!WifiFixtureReady(state))
        return;
    CWifiFixture& f = Wifi();
    const std::string stored = f.RefDocuments() + "/" + kWifiBookName;
    bool failed = false;
    size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::remove(stored.c_str());
        state.ResumeTiming();
        failed |= UploadWithCurl(f.RefUrl()) != 0;
        // The one body nginx kept, moved into the folder.
        std::string body;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(f.RefBodies()))
            if (entry.is_regular_file())
                body = entry.path().string();
        failed |= body.empty() || std::rename(body.c_str(), stored.c_str()) != 0;
        // The multipart body: the book and the part's head and boundaries.
        bytes = WifiFileSize(stored);
        failed |= bytes < kWifiBookSize || bytes > kWifiBookSize + 1024;
    }
    std::remove(stored.c_str());
    WifiCounters(state, failed, bytes);
}

// The download pair fetches the book our upload side left in Documents.
void TimeWifiDownloads(benchmark::State& state, const std::string& url)
{
    if (!WifiFixtureReady(state))
        return;
    CWifiFixture& f = Wifi();
    const std::string stored = f.Documents() + "/" + kWifiBookName;
    bool failed = WifiFileSize(stored) != kWifiBookSize &&
                  (UploadWithCurl(f.OursUrl()) != 0 || WifiFileSize(stored) != kWifiBookSize || !f.WaitForUploaded());
    size_t bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::remove(f.Fetched().c_str());
        state.ResumeTiming();
        failed |=
            RunProcess({"curl", "-s", "-f", "--noproxy", "*", "-o", f.Fetched(), url + "/files/" + kWifiBookName}) != 0;
        bytes = WifiFileSize(f.Fetched());
        failed |= bytes != kWifiBookSize;
    }
    std::remove(f.Fetched().c_str());
    WifiCounters(state, failed, bytes);
}

void BM_WifiDownload_ours(benchmark::State& state) { TimeWifiDownloads(state, Wifi().OursUrl()); }

void BM_WifiDownload_ref(benchmark::State& state) { TimeWifiDownloads(state, Wifi().RefUrl()); }

} // namespace

BENCHMARK(BM_WifiUpload_ours)->Name("WifiUpload/ours")->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_WifiUpload_ref)->Name("WifiUpload/ref")->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_WifiDownload_ours)->Name("WifiDownload/ours")->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();
BENCHMARK(BM_WifiDownload_ref)->Name("WifiDownload/ref")->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

} // namespace ORVIA_UNITY_ID
