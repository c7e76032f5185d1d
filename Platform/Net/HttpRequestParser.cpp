/*
 * Turns raw request bytes into a parsed head, form parameters, or the streamed first part of a
 * multipart body, without touching a socket. ParseRequestHead works on a buffer that still grows
 * and is called again from the start until the blank line arrives. Its Content-Type value then
 * goes to MultipartBoundary, whose result sets up a CMultipartReader. That reader keeps its state
 * between Feed calls, so a body may be cut at any byte, and it hands what it finds to the
 * listener.
 */
#include "Platform/Net/HttpRequestParser.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

namespace pf {

namespace {

// One header line more than this makes ParseRequestHead answer kTooLarge, even when the head is
// within its byte limit.
constexpr size_t kMaxHeaders = 200;

// Accepts visible ASCII without the separators of HTTP. A space is refused too, so a header line
// with a blank before its colon, or a folded line that starts with one, makes the head kBad.
bool IsToken(std::string_view s)
{
    if (s.empty())
        return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        return u > 0x20 && u < 0x7F && !std::strchr("()<>@,;:\\\"/[]?={}", c);
    });
}

} // namespace

std::string CHttpRequestHead::Header(std::string_view name) const { return FindHeader(headers, name); }

// The head and headLength are written only once the blank line is found within maxBytes, so
// kNeedMore leaves both as they were. After a later failure the head may be partly filled; just
// kDone vouches for it. headLength counts from the start of the buffer, with skipped blank lines
// and the final blank line included, so the caller can erase exactly that many bytes.
EHeadParse ParseRequestHead(std::string_view buffer, size_t maxBytes, CHttpRequestHead& head, size_t& headLength)
{
    // Blank lines before a request are tolerated, as HTTP allows.
    size_t start = 0;
    // Without this skip, two leading line ends would themselves match the search for the end of
    // the head below.
    while (start + 1 < buffer.size() && buffer[start] == '\r' && buffer[start + 1] == '\n')
        start += 2;
    const size_t end = buffer.find("\r\n\r\n", start);
    if (end == std::string_view::npos)
        return buffer.size() >= maxBytes ? EHeadParse::kTooLarge : EHeadParse::kNeedMore;
    // One large read can bring the end of the head together with bytes past the limit, so the
    // limit is tested again here.
    if (end + 4 > maxBytes)
        return EHeadParse::kTooLarge;
    headLength = end + 4;
    head = CHttpRequestHead{};
    // The line end of the last header is kept, so each search for a line end below succeeds and e
    // + 2 stays in range. For "GET / HTTP/1.1\r\nA: b\r\n\r\n" end is 20, headLength 24 and text
    // the first 22 bytes.
    std::string_view text = buffer.substr(start, end - start + 2);
    const size_t lineEnd = text.find("\r\n");
    const std::string_view line = text.substr(0, lineEnd);
    const size_t sp1 = line.find(' ');
    const size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    // The request line must hold exactly two spaces: fewer leave sp2 at npos, and a third one is
    // refused.
    if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos)
        return EHeadParse::kBad;
    const std::string_view method = line.substr(0, sp1);
    const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string_view version = line.substr(sp2 + 1);
    if (!IsToken(method) || target.empty() || version.substr(0, 5) != "HTTP/")
        return EHeadParse::kBad;
    for (const char c : target) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F)
            return EHeadParse::kBad;
    }
    head.method = std::string(method);
    head.target = std::string(target);
    head.version = std::string(version);
    // The split is made on the escaped target, so an escaped question mark stays part of the path.
    const size_t q = target.find('?');
    head.path = std::string(target.substr(0, q));
    if (q != std::string_view::npos)
        head.query = std::string(target.substr(q + 1));
    text.remove_prefix(lineEnd + 2);
    while (!text.empty()) {
        const size_t e = text.find("\r\n");
        const std::string_view h = text.substr(0, e);
        text.remove_prefix(e + 2);
        if (h.empty())
            continue;
        const size_t colon = h.find(':');
        if (colon == std::string_view::npos || !IsToken(h.substr(0, colon)))
            return EHeadParse::kBad;
        if (head.headers.size() >= kMaxHeaders)
            return EHeadParse::kTooLarge;
        head.headers.emplace_back(std::string(h.substr(0, colon)), std::string(TrimHttpSpace(h.substr(colon + 1))));
    }
    // Tested after the header lines, so a malformed head of another version is kBad and not
    // kBadVersion.
    if (head.version != "HTTP/1.1")
        return EHeadParse::kBadVersion;
    for (const auto& [k, v] : head.headers) {
        if (EqualsIgnoringAsciiCase(k, "Content-Length")) {
            uint64_t n = 0;
            // The whole value must be one decimal number that fits 64 bits. "5" followed by
            // another "5" passes; "5" and then "6", "5, 5", "+5" and an empty value are kBad.
            const auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
            // Two different lengths could smuggle a second request past us.
            if (v.empty() || ec != std::errc() || p != v.data() + v.size() ||
                (head.hasContentLength && n != head.contentLength))
                return EHeadParse::kBad;
            head.hasContentLength = true;
            head.contentLength = n;
        } else if (EqualsIgnoringAsciiCase(k, "Transfer-Encoding")) {
            // Set for whatever coding the header names; the value is not looked at.
            head.chunked = true;
        }
    }
    return EHeadParse::kDone;
}

// Nothing is unescaped here. "A=1&b&c=2=3&a=4" leaves one entry, a = "4": "b" has no "=", "c=2=3"
// has two, and a repeated key overwrites the earlier value.
void ParseUrlEncodedBody(std::string_view body, HttpParameters& parameters)
{
    size_t start = 0;
    while (start <= body.size()) {
        size_t end = body.find('&', start);
        if (end == std::string_view::npos)
            end = body.size();
        const std::string_view pair = body.substr(start, end - start);
        const size_t eq = pair.find('=');
        if (eq != std::string_view::npos && pair.find('=', eq + 1) == std::string_view::npos)
            parameters[LowerAscii(pair.substr(0, eq))] = std::string(pair.substr(eq + 1));
        start = end + 1;
    }
}

// The first boundary parameter decides: if its value is empty or too long the result is empty, and
// later parameters are not tried.
std::string MultipartBoundary(std::string_view contentType)
{
    const size_t semi = contentType.find(';');
    if (semi == std::string_view::npos ||
        !EqualsIgnoringAsciiCase(TrimHttpSpace(contentType.substr(0, semi)), "multipart/form-data"))
        return std::string();
    std::string_view rest = contentType.substr(semi + 1);
    while (!rest.empty()) {
        size_t next = rest.find(';');
        std::string_view param = TrimHttpSpace(rest.substr(0, next));
        rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 1);
        const size_t eq = param.find('=');
        if (eq == std::string_view::npos || !EqualsIgnoringAsciiCase(TrimHttpSpace(param.substr(0, eq)), "boundary"))
            continue;
        std::string_view value = TrimHttpSpace(param.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        // RFC 2046 allows at most 70 characters.
        if (value.empty() || value.size() > 70)
            return std::string();
        return std::string(value);
    }
    return std::string();
}

CMultipartReader::CMultipartReader(std::string boundary, Listener listener, size_t maxHeaderBytes)
    : m_open("--" + boundary), m_delimiter("\r\n--" + boundary), m_listener(std::move(listener)),
      m_maxHeader(maxHeaderBytes)
{
}

// Failure is final: Feed refuses further data from here on, and the buffered bytes are dropped.
bool CMultipartReader::Fail()
{
    m_state = State::kFailed;
    m_pending.clear();
    return false;
}

// Walks the value once, from one "key=value" to the next. Both outputs are cleared first, so a
// missing parameter comes back empty; of a repeated one the last counts.
void CMultipartReader::ParseDisposition(std::string_view value, std::string& name, std::string& fileName)
{
    name.clear();
    fileName.clear();
    // name="x"; filename="y" (quoted, or a bare token); a quote may be
    // escaped with a backslash.
    size_t i = 0;
    while (i < value.size()) {
        while (i < value.size() && (value[i] == ';' || value[i] == ' ' || value[i] == '\t'))
            ++i;
        const size_t eq = value.find('=', i);
        const size_t semi = value.find(';', i);
        // A piece without "=" before its semicolon, such as the leading "form-data", is skipped
        // whole.
        if (eq == std::string_view::npos || (semi != std::string_view::npos && semi < eq)) {
            i = semi == std::string_view::npos ? value.size() : semi + 1;
            continue;
        }
        const std::string key = LowerAscii(TrimHttpSpace(value.substr(i, eq - i)));
        i = eq + 1;
        std::string v;
        if (i < value.size() && value[i] == '"') {
            ++i;
            while (i < value.size() && value[i] != '"') {
                // The backslash is dropped just before a quote or another backslash. Elsewhere it
                // is kept, so a file name such as C:\dir\a.txt survives unchanged.
                if (value[i] == '\\' && i + 1 < value.size() && (value[i + 1] == '"' || value[i + 1] == '\\'))
                    ++i;
                v += value[i++];
            }
            ++i;
        } else {
            const size_t e = value.find(';', i);
            v = std::string(
                TrimHttpSpace(value.substr(i, e == std::string_view::npos ? std::string_view::npos : e - i)));
            i = e == std::string_view::npos ? value.size() : e;
        }
        if (key == "name")
            name = v;
        else if (key == "filename")
            fileName = v;
    }
}

// Appends to m_pending and runs the states until more bytes are needed. Each state erases what it
// has used, so the next one starts at the front of m_pending. Once the first part is complete,
// further data is accepted and ignored.
bool CMultipartReader::Feed(const char* data, size_t size)
{
    if (m_state == State::kFailed)
        return false;
    if (m_state == State::kSkipping)
        return true;
    m_pending.append(data, size);
    for (;;) {
        switch (m_state) {
        case State::kPreamble: {
            if (m_pending.size() < m_open.size() + 2)
                return true;
            if (m_pending.compare(0, m_open.size(), m_open) != 0 || m_pending.compare(m_open.size(), 2, "\r\n") != 0)
                return Fail();
            m_pending.erase(0, m_open.size() + 2);
            m_state = State::kHeader;
            break;
        }
        case State::kHeader: {
            if (m_pending.size() < 2)
                return true;
            // An empty first line: a part without headers. Decided before
            // looking for the blank line, so that it does not depend on how
            // the bytes were cut.
            if (m_pending.compare(0, 2, "\r\n") == 0) {
                m_pending.erase(0, 2);
                m_state = State::kData;
                if (m_listener.partHeader && !m_listener.partHeader(std::string(), std::string()))
                    return Fail();
                break;
            }
            // Until the blank line arrives the header is held in memory, so its size is limited
            // while waiting as well as when it is found.
            const size_t end = m_pending.find("\r\n\r\n");
            if (end == std::string::npos) {
                if (m_pending.size() > m_maxHeader)
                    return Fail();
                return true;
            }
            if (end > m_maxHeader)
                return Fail();
            std::string name;
            std::string fileName;
            std::string_view headers(m_pending.data(), end);
            while (!headers.empty()) {
                const size_t e = headers.find("\r\n");
                const std::string_view line = headers.substr(0, e);
                headers = e == std::string_view::npos ? std::string_view() : headers.substr(e + 2);
                const size_t colon = line.find(':');
                if (colon != std::string_view::npos &&
                    EqualsIgnoringAsciiCase(TrimHttpSpace(line.substr(0, colon)), "Content-Disposition"))
                    ParseDisposition(line.substr(colon + 1), name, fileName);
            }
            // The header bytes are erased before the listener runs, since name and fileName are
            // copies; the headers view is dead from here on.
            m_pending.erase(0, end + 4);
            m_state = State::kData;
            if (m_listener.partHeader && !m_listener.partHeader(name, fileName))
                return Fail();
            break;
        }
        case State::kData: {
            const size_t at = m_pending.find(m_delimiter);
            if (at != std::string::npos) {
                if (at > 0 && m_listener.partData && !m_listener.partData(m_pending.data(), at))
                    return Fail();
                // What follows the delimiter is dropped, and PartComplete is true from now on.
                m_pending.clear();
                m_state = State::kSkipping;
                return true;
            }
            // Everything but a tail that could begin the delimiter.
            const size_t keep = std::min(m_pending.size(), m_delimiter.size() - 1);
            const size_t emit = m_pending.size() - keep;
            if (emit > 0) {
                if (m_listener.partData && !m_listener.partData(m_pending.data(), emit))
                    return Fail();
                m_pending.erase(0, emit);
            }
            return true;
        }
        case State::kSkipping:
            return true;
        case State::kFailed:
            return false;
        }
    }
}

} // namespace pf
