/*
 * Pins down how URLs are escaped, decoded, split and parsed. Two escaping strengths are compared:
 * one leaves reserved characters alone so that a whole address survives, the other escapes them so
 * that a value can sit inside a query. Decoding and query splitting are then checked on malformed
 * as well as proper input, and the address parser on its parts and its refusals.
 */
#include "Platform/Foundation/Text.h"
#include "Platform/Net/Url.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

using namespace pf;

TEST(UrlTest, EscapingKeepsReservedCharactersAndEscapesTheRest)
{
    // Non-ASCII text is first converted to the given encoding and then escaped byte by byte, so
    // U+4E2D gives two escapes in GB 18030 and three in UTF-8. A percent sign is escaped as well:
    // text that is already escaped gets escaped twice, "%25" becoming "%2525".
    struct Case {
        const char* utf8;
        uint32_t encoding;
        const char* escaped;
    } cases[] = {
        {"http://h/m.mvc?api=getlogo&a=1", kEncodingGB18030, "http://h/m.mvc?api=getlogo&a=1"},
        {"a b\nc", kEncodingGB18030, "a%20b%0Ac"},
        {"%25 stays %E4", kEncodingGB18030, "%2525%20stays%20%25E4"},
        {"\xE4\xB8\xAD", kEncodingGB18030, "%D6%D0"},
        {"\xF0\x9F\x98\x80", kEncodingGB18030, "%94%39%FC%36"},
        {"\xE4\xB8\xAD", kEncodingUTF8, "%E4%B8%AD"},
        {"<>\"{}|\\^`[]", kEncodingUTF8, "%3C%3E%22%7B%7D%7C%5C%5E%60%5B%5D"},
        {"!$&'()*+,;=:/?#@-._~", kEncodingUTF8, "!$&'()*+,;=:/?#@-._~"},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> out = AddPercentEscapes(FromUTF8(c.utf8), c.encoding);
        ASSERT_TRUE(out) << c.utf8;
        EXPECT_EQ(*out, c.escaped) << c.utf8;
    }
}

TEST(UrlTest, GB18030TrailBytesThatLookLikeAsciiAreEscapedWithTheirCharacter)
{
    // U+4E02 is 0x81 0x40 in GB 18030: the "@" is part of the character.
    const std::optional<std::string> out = AddPercentEscapes(u"\u4E02", kEncodingGB18030);
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, "%81%40");
}

TEST(UrlTest, QueryComponentsEscapeReservedCharactersToo)
{
    EXPECT_EQ(EscapeQueryComponent("os:7.0;model=x,y z@!*'()"), "os%3A7.0%3Bmodel%3Dx%2Cy%20z%40%21%2A%27%28%29");
    EXPECT_EQ(EscapeQueryComponent("\xE4\xB8\xAD-_.~"), "%E4%B8%AD-_.~");
    // Pairs keep their order, and an empty value still writes its equals sign.
    EXPECT_EQ(FormEncode({{"a b", "c&d"}, {"e", ""}}), "a%20b=c%26d&e=");
}

TEST(UrlTest, DecodingTakesBytesAndChecksTheEncoding)
{
    // A percent sign without two hex digits after it stays as it is, both in "%zz" and in the cut
    // "%4" at the end.
    EXPECT_EQ(PercentDecodeBytes("a%20b%zz%4"), "a b%zz%4");
    EXPECT_EQ(RemovePercentEscapes("%E4%B8%AD", kEncodingUTF8), std::u16string(u"\u4E2D"));
    // E4 B8 is two thirds of a three-byte character, so there is no result rather than a partial
    // string.
    EXPECT_FALSE(RemovePercentEscapes("%E4%B8", kEncodingUTF8));
    EXPECT_EQ(RemovePercentEscapes("%D6%D0", kEncodingGB18030), std::u16string(u"\u4E2D"));
}

TEST(UrlTest, QueriesSplitIntoOrderedPairs)
{
    // The empty piece between the two ampersands gives no pair, a name without "=" gets an empty
    // value, and "d=e=f" splits at its first "=".
    const UrlParameters raw = ParseQuery("a=1&b=x%20y&&c&d=e=f", false);
    const UrlParameters expected = {{"a", "1"}, {"b", "x%20y"}, {"c", ""}, {"d", "e=f"}};
    EXPECT_EQ(raw, expected);
    const UrlParameters decoded = ParseQuery("b=x%20y+z", true);
    EXPECT_EQ(decoded.at(0).second, "x y z");
    const std::string redirect = "https://r.example/cb#access_token=T%2B1&expires_in=7200&nick=%E4%B8%AD";
    // The value runs up to the next "&" or the end and stays escaped; the caller must decode it.
    EXPECT_EQ(QueryValueAfter(redirect, "access_token="), "T%2B1");
    EXPECT_EQ(QueryValueAfter(redirect, "nick="), "%E4%B8%AD");
    EXPECT_EQ(QueryValueAfter(redirect, "openid="), "");
    // "code=" anywhere, also inside a longer name.
    EXPECT_EQ(QueryValueAfter("http://x/?error_code=21330", "code="), "21330");
}

TEST(UrlTest, AddressesParseIntoTheirParts)
{
    const std::optional<CUrl> url = CUrl::Parse("HTTPS://user@Books.example:8443/a/b?q=1#frag");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme, "https");
    EXPECT_EQ(url->host, "Books.example");
    EXPECT_EQ(url->port, 8443);
    EXPECT_EQ(url->path, "/a/b");
    EXPECT_EQ(url->query, "q=1");
    EXPECT_EQ(url->fragment, "frag");
    EXPECT_EQ(url->Target(), "/a/b?q=1");
    EXPECT_EQ(CUrl::Parse("http://[::1]/")->host, "::1");
    EXPECT_EQ(CUrl::Parse("http://h")->path, "/");
    EXPECT_EQ(CUrl::Parse("http://h")->port, 80);
    // The port must be a number from 1 to 65535, which 0, 70000 and "12x" all miss; the others
    // fail on scheme, missing host or a raw space.
    for (const char* bad : {"ftp://h/", "http://", "http://h:0/", "http://h:70000/", "http://h/a b", "mailto:x@y",
                            "http://h:12x/"})
        EXPECT_FALSE(CUrl::Parse(bad)) << bad;
}

} // namespace

}  // namespace ORVIA_UNITY_ID
