// The server's reading of a request: the head (request line and headers),
// URL-encoded form bodies and a streaming multipart/form-data reader. Pure
// functions over bytes, apart from the socket, so that they can be fuzzed.
#pragma once

#include "Platform/Net/HttpClient.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace pf {

struct CHttpRequestHead {
    std::string method;
    std::string target; // as sent
    std::string path;   // the target before "?", still escaped
    std::string query;
    std::string version; // "HTTP/1.1"
    HttpHeaders headers;
    bool hasContentLength = false;
    uint64_t contentLength = 0;
    bool chunked = false;

    // The first header of the name (case ignored), or empty.
    std::string Header(std::string_view name) const;
};

enum class EHeadParse {
    kNeedMore,   // no blank line yet, still under the limit
    kDone,       // headLength bytes make the head
    kBad,        // not a request
    kTooLarge,   // no end within maxBytes
    kBadVersion, // a request of another HTTP version than 1.1
};

// Parses the head at the start of buffer.
EHeadParse ParseRequestHead(std::string_view buffer, size_t maxBytes, CHttpRequestHead& head, size_t& headLength);

using HttpParameters = std::map<std::string, std::string>;

// "a=1&b=2": pairs split at "&", each at "="; only pairs of exactly two
// pieces count, their key lower-cased, the value as sent.
void ParseUrlEncodedBody(std::string_view body, HttpParameters& parameters);

// The boundary of a "multipart/form-data; boundary=..." type (quotes
// removed), or empty.
std::string MultipartBoundary(std::string_view contentType);

// Reads the first part of a multipart body as it streams in; the rest is
// skipped. The body must open with the boundary line.
class CMultipartReader {
public:
    struct Listener {
        // The first part's header is read: its field name and file name
        // (empty for a plain field). False stops the reading.
        std::function<bool(const std::string& name, const std::string& fileName)> partHeader;
        // Bytes of the first part; false stops the reading.
        std::function<bool(const char* data, size_t size)> partData;
    };

    CMultipartReader(std::string boundary, Listener listener, size_t maxHeaderBytes = 64 * 1024);

    // False once the body is malformed or a listener stopped it.
    bool Feed(const char* data, size_t size);
    // True when the first part was complete (its closing boundary seen).
    bool PartComplete() const { return m_state == State::kSkipping; }
    bool Failed() const { return m_state == State::kFailed; }

    // Parses a Content-Disposition value: name= and filename=.
    static void ParseDisposition(std::string_view value, std::string& name, std::string& fileName);

private:
    enum class State { kPreamble, kHeader, kData, kSkipping, kFailed };
    bool Fail();

    std::string m_open;      // "--" boundary
    std::string m_delimiter; // CRLF "--" boundary
    Listener m_listener;
    size_t m_maxHeader;
    State m_state = State::kPreamble;
    std::string m_pending;
};

} // namespace pf
