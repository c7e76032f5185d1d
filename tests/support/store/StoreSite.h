// A small store site on the platform's HTTP server, on 127.0.0.1 and the
// test's run loop, for the store clients' tests and benchmarks: pages
// served by path (the target before "?"), the Shucang site's fixed pages
// (the private page only for the account's Basic value, else 401), the
// library and Cloud stores' scripts answering by the query's "api" value, and
// every request recorded raw (target and headers as sent), since what the
// clients send is a matter of exact bytes. A services file naming the site
// as the Shucang host points the clients at it.
#pragma once

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Net/HttpHeaders.h"
#include "Platform/Net/HttpServer.h"
#include "Platform/Net/Url.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class StoreSite {
public:
    struct Request {
        std::string method;
        std::string target; // as sent
        pf::HttpHeaders headers;
        std::string Header(std::string_view name) const { return pf::FindHeader(headers, name); }
        bool HasHeader(std::string_view name) const
        {
            for (const auto& header : headers) {
                if (pf::EqualsIgnoringAsciiCase(header.first, name))
                    return true;
            }
            return false;
        }
    };
    struct Page {
        int status = 200;
        std::string body;
        std::string type = "application/atom+xml;charset=utf-8";
    };

    static constexpr const char* kIndexPage = "/s/index.php";
    static constexpr const char* kPrivatePage = "/s/myshucang.php";
    static constexpr const char* kLogoutPage = "/s/logout.php";

    explicit StoreSite(pf::CRunLoop& loop) : m_handler(std::make_shared<Handler>(*this))
    {
        pf::CHttpServerConfig config;
        config.address = "127.0.0.1";
        config.port = 0;
        m_server = std::make_unique<pf::CHttpServer>(loop, config);
        m_server->AddHandler(m_handler);
        m_started = m_server->Start() == 0;
    }
    ~StoreSite() { m_server->Stop(); }
    StoreSite(const StoreSite&) = delete;
    StoreSite& operator=(const StoreSite&) = delete;

    bool Started() const { return m_started; }
    std::string Origin() const { return "http://127.0.0.1:" + std::to_string(m_server->Port()); }
    std::string Url(const std::string& path) const { return Origin() + path; }

    void SetPage(const std::string& path, std::string body, int status = 200)
    {
        Page page;
        page.status = status;
        page.body = std::move(body);
        m_pages[path] = std::move(page);
    }
    // The answer of a store script (the library store's "mobile.mvc", the
    // Cloud store's "bookstore/api.do") to one "api" value of its query.
    void SetApiAnswer(const std::string& path, const std::string& api, std::string xml)
    {
        m_apiPages[path][api] = Page{200, std::move(xml), "text/xml;charset=utf-8"};
    }
    // A file of any type (a cover picture) at the path.
    void SetFile(const std::string& path, std::string body, std::string type)
    {
        m_pages[path] = Page{200, std::move(body), std::move(type)};
    }
    // A store script's answer made for each request from its query (a paged
    // list answering by its "page" value), in place of a fixed one.
    using Answerer = std::function<Page(const std::string& query)>;
    void SetApiAnswerer(const std::string& path, const std::string& api, Answerer answer)
    {
        m_apiAnswerers[path][api] = std::move(answer);
    }

    // The Shucang account whose Basic value opens the private page, and the
    // feeds of the public and the private page.
    void SetShucang(const std::string& user, const std::string& password, std::string publicFeed,
                    std::string privateFeed)
    {
        m_authorization = "Basic " + Base64(user + ":" + password);
        SetPage(kIndexPage, std::move(publicFeed));
        m_privateFeed = std::move(privateFeed);
        SetPage(kLogoutPage, "");
    }
    const std::string& ExpectedAuthorization() const { return m_authorization; }

    const std::vector<Request>& Requests() const { return m_requests; }
    std::vector<std::string> Targets() const
    {
        std::vector<std::string> targets;
        for (const Request& request : m_requests)
            targets.push_back(request.target);
        return targets;
    }
    void ClearRequests() { m_requests.clear(); }

    // A services file that names this site as the Shucang host and its
    // "www" host; the other entries stay under ".invalid".
    bool WriteServicesFile(const std::string& path) const
    {
        const std::string plist = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                  "<key>ShucangHost</key><string>" +
                                  Origin() + "</string><key>ShucangAlias</key><string>" + Origin() +
                                  "</string><key>LibraryStoreHost</key><string>http://library.orvia.invalid</string>"
                                  "</dict></plist>\n";
        return pf::WriteFileAtomically(path, plist) == 0;
    }

    // Standard Base64 of the bytes, as a Basic value carries them.
    static std::string Base64(const std::string& bytes)
    {
        static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::string text;
        size_t i = 0;
        for (; i + 2 < bytes.size(); i += 3) {
            const uint32_t n = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8 |
                               uint32_t(uint8_t(bytes[i + 2]));
            for (int shift : {18, 12, 6, 0})
                text += kAlphabet[(n >> shift) & 63];
        }
        if (i + 1 == bytes.size()) {
            const uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
            text += kAlphabet[(n >> 18) & 63];
            text += kAlphabet[(n >> 12) & 63];
            text += "==";
        } else if (i + 2 == bytes.size()) {
            const uint32_t n = uint32_t(uint8_t(bytes[i])) << 16 | uint32_t(uint8_t(bytes[i + 1])) << 8;
            for (int shift : {18, 12, 6})
                text += kAlphabet[(n >> shift) & 63];
            text += '=';
        }
        return text;
    }

private:
    class Handler final : public pf::IHttpHandler {
    public:
        explicit Handler(StoreSite& site) : m_site(site) {}
        bool CanHandle(const std::string& /*method*/, const std::string& /*path*/) override { return true; }
        void Handle(pf::CHttpConnection& connection) override { m_site.Answer(connection); }

    private:
        StoreSite& m_site;
    };

    void Answer(pf::CHttpConnection& connection)
    {
        const pf::CHttpRequestHead& head = connection.Request();
        m_requests.push_back(Request{head.method, head.target, head.headers});
        const std::string& path = head.path;
        if (path == kPrivatePage && !m_authorization.empty()) {
            if (head.Header("Authorization") != m_authorization) {
                pf::CHttpServerResponse refused;
                refused.status = 401;
                refused.headers.emplace_back("WWW-Authenticate", "Basic realm=\"shucang\"");
                refused.body = "sign in";
                connection.Respond(std::move(refused));
                return;
            }
            Send(connection, Page{200, m_privateFeed});
            return;
        }
        if (const auto script = m_apiAnswerers.find(path); script != m_apiAnswerers.end()) {
            const auto answer = script->second.find(pf::QueryValueAfter(head.query, "api="));
            if (answer != script->second.end()) {
                Send(connection, answer->second(head.query));
                return;
            }
        }
        if (const auto script = m_apiPages.find(path); script != m_apiPages.end()) {
            const auto answer = script->second.find(pf::QueryValueAfter(head.query, "api="));
            if (answer == script->second.end())
                connection.RespondStatus(404);
            else
                Send(connection, answer->second);
            return;
        }
        const auto found = m_pages.find(path);
        if (found == m_pages.end()) {
            connection.RespondStatus(404);
            return;
        }
        Send(connection, found->second);
    }

    static void Send(pf::CHttpConnection& connection, const Page& page)
    {
        pf::CHttpServerResponse response;
        response.status = page.status;
        response.headers.emplace_back("Content-Type", page.type);
        response.body = page.body;
        connection.Respond(std::move(response));
    }

    std::shared_ptr<Handler> m_handler;
    std::unique_ptr<pf::CHttpServer> m_server;
    bool m_started = false;
    std::map<std::string, Page> m_pages;
    std::map<std::string, std::map<std::string, Page>> m_apiPages;
    std::map<std::string, std::map<std::string, Answerer>> m_apiAnswerers;
    std::string m_authorization;
    std::string m_privateFeed;
    std::vector<Request> m_requests;
};
