// python3's http.server serving a folder on 127.0.0.1 and a free port, as
// a plain static host would: the front end's store commands and screens run
// in a process of their own, so their server cannot be the test's loop.
#pragma once

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

class PythonHttpServer {
public:
    // script: a Python program run in place of the module's server, with
    // the folder as its argument; it prints the module's first line.
    explicit PythonHttpServer(const std::string& folder, const std::string& script = "")
    {
        int out[2];
        if (::pipe(out) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], 1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 2);
            ::close(out[0]);
            if (!script.empty())
                ::execlp("python3", "python3", "-u", script.c_str(), folder.c_str(), static_cast<char*>(nullptr));
            ::execlp("python3", "python3", "-u", "-m", "http.server", "--bind", "127.0.0.1", "--directory",
                     folder.c_str(), "0", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        // "Serving HTTP on 127.0.0.1 port 40123 (http://127.0.0.1:40123/) ..."
        std::string line;
        char c = 0;
        while (m_pid > 0 && line.find("port ") == std::string::npos && ::read(out[0], &c, 1) == 1)
            line += c;
        while (m_pid > 0 && ::read(out[0], &c, 1) == 1 && c >= '0' && c <= '9')
            m_port = m_port * 10 + (c - '0');
        // The rest of the line too: a server whose line cannot be written
        // stops.
        while (m_pid > 0 && c != '\n' && ::read(out[0], &c, 1) == 1) {
        }
        ::close(out[0]);
    }
    ~PythonHttpServer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    int Port() const { return m_port; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};
