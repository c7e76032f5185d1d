// URL text: percent-escaping in a text encoding, decoding, query parsing,
// form bodies, and the parts of an http or https address.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pf {

using UrlParameters = std::vector<std::pair<std::string, std::string>>;

// Every character that may not stand in a URL becomes the percent escapes of
// its bytes in the encoding (Text.h ids); letters, digits, "-._~" and the
// reserved characters ":/?#@!$&'()*+,;=" stay. "%" itself is escaped to
// "%25". No value when a character has no form in the encoding.
std::optional<std::string> AddPercentEscapes(std::u16string_view text, uint32_t encoding);
// The UTF-8 form of text escaped for one query name or value: only letters,
// digits and "-._~" stay, the reserved characters are escaped too.
std::string EscapeQueryComponent(std::string_view utf8);

// The bytes of the text with each "%" and two hexadecimal digits replaced
// by the byte they name; a "%" without two digits after it stays as it is.
std::string PercentDecodeBytes(std::string_view text);
// Decodes the bytes in the encoding; no value when they are no valid text
// in it.
std::optional<std::u16string> RemovePercentEscapes(std::string_view text, uint32_t encoding);

// Splits "a=1&b=2" at "&" and each pair at its first "="; a pair without
// "=" has an empty value, empty pairs are skipped. With decode, "+" becomes
// a space and escapes are decoded as bytes.
UrlParameters ParseQuery(std::string_view query, bool decode);
// The value after needle in the URL text, to the next "&" or the end;
// empty when needle does not occur.
std::string QueryValueAfter(std::string_view url, std::string_view needle);
// name=value pairs joined by "&", both escaped as query components.
std::string FormEncode(const UrlParameters& parameters);

// An absolute http or https address.
struct CUrl {
    std::string scheme; // lower case
    std::string host;   // without brackets for an IPv6 literal
    uint16_t port = 0;  // the scheme's default when the text names none
    std::string path;   // "/" when empty
    std::string query;  // without "?"
    std::string fragment;

    // No value for another scheme, a missing host, a bad port or
    // characters a URL may not carry.
    static std::optional<CUrl> Parse(std::string_view text);
    // The request target: path, and "?" with the query when there is one.
    std::string Target() const;
};

} // namespace pf
