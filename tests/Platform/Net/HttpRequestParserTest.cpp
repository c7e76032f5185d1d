/*
 * Feeds text straight into the request parsers, without a socket: heads, form bodies, boundary
 * parameters and multipart bodies. Read passes a multipart body to the reader in pieces of a
 * chosen size and collects what its callbacks deliver. The streaming tests repeat one body with
 * several sizes, because the result must not depend on where the network happens to cut it.
 */
#include "Platform/Net/HttpRequestParser.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

using namespace pf;

// The table separates the reasons for failing, since a server answers an unknown version
// differently from a malformed head. One blank line before the request line is accepted, and a
// head without its closing blank line asks for more. A length with a trailing letter, two
// differing lengths and a number too large for the type are malformed.
TEST(HttpRequestParserTest, HeadsParseOrFailForTheirReason)
{
    struct Case {
        const char* text;
        EHeadParse result;
    } cases[] = {
        {"GET /a?b=1 HTTP/1.1\r\nHost: x\r\n\r\n", EHeadParse::kDone},
        {"\r\nGET / HTTP/1.1\r\n\r\n", EHeadParse::kDone},
        {"GET / HTTP/1.1\r\nHost: x\r\n", EHeadParse::kNeedMore},
        {"GET / HTTP/1.0\r\n\r\n", EHeadParse::kBadVersion},
        {"GET / HTTP/2\r\n\r\n", EHeadParse::kBadVersion},
        {"GET /\r\n\r\n", EHeadParse::kBad},
        {"GET  / HTTP/1.1\r\n\r\n", EHeadParse::kBad},
        {"G(T / HTTP/1.1\r\n\r\n", EHeadParse::kBad},
        {"GET / HTTP/1.1\r\nNo colon\r\n\r\n", EHeadParse::kBad},
        {"POST / HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", EHeadParse::kBad},
        {"POST / HTTP/1.1\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\n", EHeadParse::kBad},
        {"POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", EHeadParse::kBad},
    };
    for (const Case& c : cases) {
        CHttpRequestHead head;
        size_t length = 0;
        EXPECT_EQ(ParseRequestHead(c.text, 1024, head, length), c.result) << c.text;
    }
    CHttpRequestHead head;
    size_t length = 0;
    const std::string text = "POST /files/a%20b?x=1 HTTP/1.1\r\nContent-Length: 5\r\nUser-Agent:  UA \r\n\r\nhello";
    ASSERT_EQ(ParseRequestHead(text, 1024, head, length), EHeadParse::kDone);
    // The length covers the head with its blank line, so the five bytes of hello start at exactly
    // that offset. The path stays escaped, and the spaces around the header value are cut off.
    EXPECT_EQ(length, text.size() - 5);
    EXPECT_EQ(head.method, "POST");
    EXPECT_EQ(head.path, "/files/a%20b");
    EXPECT_EQ(head.query, "x=1");
    EXPECT_EQ(head.contentLength, 5u);
    EXPECT_EQ(head.Header("user-agent"), "UA");
    // 2000 bytes without an end of head exceed the limit of 1024, so the answer is too large and
    // not a request for more.
    EXPECT_EQ(ParseRequestHead(std::string(2000, 'a'), 1024, head, length), EHeadParse::kTooLarge);
}

TEST(HttpRequestParserTest, FormBodiesKeepPairsOfTwoPiecesWithLowerKeys)
{
    HttpParameters parameters;
    // a=b=c splits into three pieces and x into one, so both are dropped, while =empty is kept
    // under an empty key. Keys become lower case; values keep their case and their escapes.
    ParseUrlEncodedBody("_METHOD=delete&a=b=c&=empty&x&Name=J%20D", parameters);
    const HttpParameters expected = {{"", "empty"}, {"_method", "delete"}, {"name", "J%20D"}};
    EXPECT_EQ(parameters, expected);
}

TEST(HttpRequestParserTest, BoundariesComeFromTheContentType)
{
    EXPECT_EQ(MultipartBoundary("multipart/form-data; boundary=----abc"), "----abc");
    EXPECT_EQ(MultipartBoundary("Multipart/Form-Data; charset=x; boundary=\"q r\""), "q r");
    EXPECT_EQ(MultipartBoundary("text/plain; boundary=x"), "");
    EXPECT_EQ(MultipartBoundary("multipart/form-data"), "");
    // RFC 2046 allows boundaries of up to 70 characters, so 71 count as none. An empty result also
    // stands for another content type or a missing parameter.
    EXPECT_EQ(MultipartBoundary("multipart/form-data; boundary=" + std::string(71, 'b')), "");
}

struct Part {
    std::string name;
    std::string fileName;
    std::string data;
};

// Returns whether the reader accepted the pieces and stops at the first refusal. Whether the part
// reached its closing boundary is reported apart in complete, because a body cut short is no
// syntax error.
bool Read(const std::string& boundary, const std::string& body, size_t piece, Part& part, bool& complete)
{
    CMultipartReader::Listener listener;
    listener.partHeader = [&](const std::string& n, const std::string& f) {
        part.name = n;
        part.fileName = f;
        return true;
    };
    listener.partData = [&](const char* d, size_t s) {
        part.data.append(d, s);
        return true;
    };
    CMultipartReader reader(boundary, listener);
    bool ok = true;
    for (size_t at = 0; at < body.size() && ok; at += piece)
        ok = reader.Feed(body.data() + at, std::min(piece, body.size() - at));
    complete = reader.PartComplete();
    return ok;
}

TEST(HttpRequestParserTest, TheFirstPartStreamsTheSameInAnyPieces)
{
    // The data holds a near-boundary that must pass through.
    const std::string body = "--XyZ\r\nContent-Disposition: form-data; name=\"newfile\"; filename=\"a \\\"b\\\".txt\"\r\n"
                             "Content-Type: text/plain\r\n\r\nline1\r\n--XyQ\r\n--Xy\r\nend\r\n--XyZ\r\n"
                             "Content-Disposition: form-data; name=\"later\"\r\n\r\nignored\r\n--XyZ--\r\n";
    // Size 1 cuts every delimiter at every place. The data has a line that matches the boundary up
    // to its last letter; the reader has to hold such bytes back and then deliver them as data.
    // The second part must leave no trace.
    for (size_t piece : {size_t(1), size_t(2), size_t(7), size_t(64), body.size()}) {
        Part part;
        bool complete = false;
        ASSERT_TRUE(Read("XyZ", body, piece, part, complete)) << piece;
        EXPECT_TRUE(complete);
        EXPECT_EQ(part.name, "newfile");
        EXPECT_EQ(part.fileName, "a \"b\".txt");
        EXPECT_EQ(part.data, "line1\r\n--XyQ\r\n--Xy\r\nend") << piece;
    }
}

TEST(HttpRequestParserTest, APartWithoutHeadersReadsTheSameHoweverItIsCut)
{
    // Its data holds a blank line, which must not be taken for the end of
    // headers the part does not have.
    const std::string body = "--B\r\n\r\nab\r\n\r\ncd\r\n--B--\r\n";
    for (size_t piece : {size_t(1), size_t(5), body.size()}) {
        Part part;
        // Set beforehand, so the empty name below shows that the header callback ran for a part
        // without headers.
        part.name = "unset";
        bool complete = false;
        ASSERT_TRUE(Read("B", body, piece, part, complete)) << piece;
        EXPECT_TRUE(complete);
        EXPECT_EQ(part.name, "") << piece;
        EXPECT_EQ(part.data, "ab\r\n\r\ncd") << piece;
    }
}

TEST(HttpRequestParserTest, ABodyThatDoesNotOpenWithTheBoundaryFails)
{
    for (const char* body : {"junk--XyZ\r\n", "--XyA\r\n\r\n", "--XyZxx"}) {
        Part part;
        bool complete = false;
        EXPECT_FALSE(Read("XyZ", body, 3, part, complete)) << body;
        EXPECT_FALSE(complete);
    }
    Part part;
    bool complete = false;
    // The pieces are valid as far as they go, so feeding succeeds, yet the part is not complete. A
    // caller has to check both.
    EXPECT_TRUE(Read("XyZ", "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nno end", 5, part, complete));
    EXPECT_FALSE(complete);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
