/*
 * Escapes and unescapes URL text, splits and joins query strings, and takes an http or https
 * address apart. Both escaping functions share the character classes and AppendEscape, but differ
 * in whether reserved characters stay as they are. Decoding goes through PercentDecodeBytes, which
 * yields raw bytes; a character encoding is applied only in RemovePercentEscapes. CUrl::Parse
 * fills the pieces without unescaping them, and Target joins path and query again for a request.
 */
#include "Platform/Net/Url.h"

#include "Engine/Base/NumberParse.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Net/HttpHeaders.h"

#include <charconv>

namespace pf {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool IsUnreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Delimiters that AddPercentEscapes leaves alone so that a whole address keeps its structure. '%'
// is not among them, so text that is already escaped is escaped again: "%20" becomes "%2520".
bool IsReserved(unsigned char c)
{
    switch (c) {
    case ':':
    case '/':
    case '?':
    case '#':
    case '@':
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
        return true;
    default:
        return false;
    }
}

void AppendEscape(std::string& out, unsigned char c)
{
    // The high four bits come first: the byte 0x2F gives "%2F".
    out += '%';
    out += kHex[c >> 4];
    out += kHex[c & 15];
}

} // namespace

std::optional<std::string> AddPercentEscapes(std::u16string_view text, uint32_t encoding)
{
    // Character by character: a character outside ASCII has all its bytes
    // escaped, also the trail bytes of a legacy encoding that look like ASCII.
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < 0x80) {
            const unsigned char a = static_cast<unsigned char>(c);
            if (IsUnreserved(a) || IsReserved(a))
                out += static_cast<char>(a);
            else
                AppendEscape(out, a);
            continue;
        }
        size_t n = 1;
        // A surrogate pair is one character and must reach Encode whole; an unpaired surrogate
        // goes alone.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
            n = 2;
        const std::optional<std::string> bytes = Encode(text.substr(i, n), encoding);
        // One character the encoding cannot express fails the whole text, so no partial result is
        // returned.
        if (!bytes)
            return std::nullopt;
        for (const char b : *bytes)
            AppendEscape(out, static_cast<unsigned char>(b));
        // The loop itself advances by one, so only the second half of a pair is skipped here.
        i += n - 1;
    }
    return out;
}

std::string EscapeQueryComponent(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (const char ch : utf8) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // Reserved characters are escaped too, so a '&' or '=' inside a value cannot be taken for
        // a separator. A space becomes "%20", not '+'.
        if (IsUnreserved(c))
            out += ch;
        else
            AppendEscape(out, c);
    }
    return out;
}

std::string PercentDecodeBytes(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text. A '%' without two hex digits after it is copied as
        // it stands: "5%" and "%zz" come out unchanged.
        if (text[i] == '%' && i + 2 < text.size() && IsHexDigit(text[i + 1]) && IsHexDigit(text[i + 2])) {
            out += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::optional<std::u16string> RemovePercentEscapes(std::string_view text, uint32_t encoding)
{
    const std::string bytes = PercentDecodeBytes(text);
    return Decode(bytes.data(), bytes.size(), encoding);
}

UrlParameters ParseQuery(std::string_view query, bool decode)
{
    UrlParameters out;
    auto clean = [decode](std::string_view part) {
        if (!decode)
            return std::string(part);
        // '+' has to turn into a space before the escapes are decoded, or an escaped plus would be
        // lost too: "a%2Bb+c" gives "a+b c".
        std::string plus(part);
        for (char& c : plus) {
            if (c == '+')
                c = ' ';
        }
        return PercentDecodeBytes(plus);
    };
    size_t start = 0;
    // At the last pair end equals the size, so start moves one past it and the loop stops. Pairs
    // are split before decoding, which keeps an escaped "%26" inside its value.
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string_view::npos)
            end = query.size();
        const std::string_view pair = query.substr(start, end - start);
        if (!pair.empty()) {
            // Only the first '=' separates: "a=b=c" gives the value "b=c". A name without '=' gets
            // an empty value, and empty pairs, as in "a&&b", are dropped.
            const size_t eq = pair.find('=');
            if (eq == std::string_view::npos)
                out.emplace_back(clean(pair), std::string());
            else
                out.emplace_back(clean(pair.substr(0, eq)), clean(pair.substr(eq + 1)));
        }
        start = end + 1;
    }
    return out;
}

std::string QueryValueAfter(std::string_view url, std::string_view needle)
{
    // A plain text search over the whole address: the first match counts, and the value is
    // returned still escaped, up to the next '&' or the end.
    const size_t at = url.find(needle);
    if (at == std::string_view::npos)
        return std::string();
    const size_t from = at + needle.size();
    const size_t end = url.find('&', from);
    return std::string(url.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
}

std::string FormEncode(const UrlParameters& parameters)
{
    std::string out;
    for (const auto& [name, value] : parameters) {
        // Each pair writes at least its '=', so out is empty only before the first one, even when
        // that name is empty.
        if (!out.empty())
            out += '&';
        out += EscapeQueryComponent(name);
        out += '=';
        out += EscapeQueryComponent(value);
    }
    return out;
}

std::optional<CUrl> CUrl::Parse(std::string_view text)
{
    for (const char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        // Spaces, control characters and bytes outside ASCII are refused, so such text must be
        // escaped beforehand.
        if (c <= 0x20 || c >= 0x7F)
            return std::nullopt;
    }
    const size_t colon = text.find("://");
    if (colon == std::string_view::npos)
        return std::nullopt;
    CUrl url;
    url.scheme = LowerAscii(text.substr(0, colon));
    if (url.scheme == "http")
        url.port = 80;
    else if (url.scheme == "https")
        url.port = 443;
    else
        return std::nullopt;
    std::string_view rest = text.substr(colon + 3);
    const size_t hostEnd = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, hostEnd);
    // substr throws when it starts past the end, so an address without path, query or fragment is
    // handled apart.
    rest = hostEnd == std::string_view::npos ? std::string_view() : rest.substr(hostEnd);
    // User information is dropped. The last '@' counts, so an earlier one belongs to the dropped
    // part.
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority = authority.substr(at + 1);
    std::string_view portText;
    // An IPv6 address holds colons itself, so its brackets mark where the host ends. "[::1]:8080"
    // gives the host "::1", without brackets, and the port 8080.
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        url.host = std::string(authority.substr(1, close - 1));
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':')
                return std::nullopt;
            portText = authority.substr(close + 2);
        }
    } else {
        const size_t c = authority.rfind(':');
        url.host = std::string(authority.substr(0, c));
        if (c != std::string_view::npos)
            portText = authority.substr(c + 1);
    }
    if (url.host.empty())
        return std::nullopt;
    if (!portText.empty()) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), value);
        if (ec != std::errc() || end != portText.data() + portText.size() || value == 0 || value > 65535)
            return std::nullopt;
        url.port = static_cast<uint16_t>(value);
    }
    // The fragment is cut off before the query is looked for, because a '?' after '#' belongs to
    // the fragment.
    if (const size_t hash = rest.find('#'); hash != std::string_view::npos) {
        url.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (const size_t q = rest.find('?'); q != std::string_view::npos) {
        url.query = std::string(rest.substr(q + 1));
        rest = rest.substr(0, q);
    }
    url.path = rest.empty() ? "/" : std::string(rest);
    return url;
}

std::string CUrl::Target() const { return query.empty() ? path : path + "?" + query; }

} // namespace pf
