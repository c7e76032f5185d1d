/*
 * Checks the lexer, which turns PDF text into one value per token and is itself a byte stream that
 * can be read raw from where the last token ended. Describe and Tokens turn a whole input into a
 * list of short texts that tables of cases compare. ReadReal and WrittenReal set the reading of
 * reals against the object writer, so that numbers survive a round trip. The later tests mix
 * tokens with raw reads and seeks, leave out the source or the name pool, and read the streams of
 * a Contents array as one input.
 */
#include "Engine/PDF/Parser/Lexer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/NamePool.h"
#include "Engine/PDF/Object/PdfScalars.h"
#include "Engine/PDF/Object/PdfString.h"
#include "Engine/PDF/Parser/ObjectParser.h"
#include "support/pdf/MemoryFileOp.h"
#include "support/pdf/PdfDocumentDouble.h"
#include "support/pdf/PdfWindow.h"

namespace ORVIA_UNITY_ID {

namespace {

// A token as text: i:12, r:0.5, s:<bytes>, n:<bytes>, k:<chars>, m:<code>,
// b:1, null, err, eof.
std::string Describe(const CDPKValue& token)
{
    char text[64];
    switch (token.GetTag()) {
    case kDPKTagInteger:
        return "i:" + std::to_string(token.GetInteger());
    case kDPKTagRealObject:
        // Nine significant digits hide the rounding error of a double, so a case can say 0.5 or
        // 1.1234567 as it stands.
        std::snprintf(text, sizeof text, "r:%.9g", token.GetReal());
        return text;
    case kDPKTagStringObject: {
        const CDPKString* s = token.GetString();
        // The length is passed along because a string may hold NUL bytes.
        return "s:" + std::string(reinterpret_cast<const char*>(s->GetBytes()), size_t(s->GetLength()));
    }
    case kDPKTagName:
        return "n:" + std::string(token.GetName());
    case kDPKTagKeyword:
        return "k:" + std::string(token.GetKeyword());
    case kDPKTagMarker:
        return "m:" + std::to_string(token.GetMarker());
    case kDPKTagBool:
        return token.GetBool() ? "b:1" : "b:0";
    case kDPKTagNull:
        return "null";
    case kDPKTagError:
        return "err";
    case kDPKTagEndOfInput:
        return "eof";
    default:
        return "tag " + std::to_string(token.GetTag());
    }
}

// The tokens of input up to and including the first end of input.
std::vector<std::string> Tokens(const std::string& input)
{
    PdfWindow window(std::vector<uint8_t>(input.begin(), input.end()));
    CDPKNamePool* pool = new CDPKNamePool;
    pool->AddRef();
    CDPKLexer* lexer = CDPKLexer::Create(window.Get(), pool);
    lexer->AddRef();
    std::vector<std::string> tokens;
    CDPKValue token;
    do {
        lexer->NextToken(token);
        // Put into text at once, because the next call fills the same value again.
        tokens.push_back(Describe(token));
    } while (token.GetTag() != kDPKTagEndOfInput && tokens.size() < 1000);
    // The token and the lexer are let go before the name pool they were using.
    token.Drop();
    lexer->Release();
    pool->Release();
    return tokens;
}

struct TokenCase {
    const char* what;
    std::string input;
    std::vector<std::string> tokens; // without the final eof
};

TEST(LexerTest, TokensOfEachKind)
{
    // A name or word keeps at most 127 bytes, so one more is the first that does not fit.
    const std::string a127(127, 'a');
    // Some results need working out. Fraction digits after the seventh are cut, not rounded:
    // -0.00000019 gives -1e-07. The octal escape takes three digits at most, so \0053 is byte 5
    // and a 3, and \777 is 511 cut to 255. An odd last hex digit gets a 0 behind it: 6 becomes 60.
    // A name that is too long loses its whole rest, while a word loses only the byte that did not
    // fit and goes on as a new token, bdef giving def.
    const TokenCase cases[] = {
        {"numbers", "12 -3 .5 -.25 4.", {"i:12", "i:-3", "r:0.5", "r:-0.25", "r:4"}},
        {"seven fraction digits count", "1.123456789 -0.00000019", {"r:1.1234567", "r:-1e-07"}},
        // A plus sign leads a number as a minus does; it was read as the
        // start of a word, so "+8" came out as a keyword, not the number 8.
        {"plus leads a number", "+8 +.5 -.5 +1.25 +0", {"i:8", "r:0.5", "r:-0.5", "r:1.25", "i:0"}},
        {"sign or point alone", "- . -. + +.", {"i:0", "r:0", "r:-0", "i:0", "r:0"}},
        {"second sign starts a new number", "+-3 -+3 ++", {"i:0", "i:-3", "i:0", "i:3", "i:0", "i:0"}},
        {"integers beyond 32 bits saturate",
         "4294967297 2147483648 2147483647 -2147483648 -2147483649 -4294967295 99999999999999999999999 "
         "-99999999999999999999999",
         {"i:2147483647", "i:2147483647", "i:2147483647", "i:-2147483648", "i:-2147483648", "i:-2147483648",
          "i:2147483647", "i:-2147483648"}},
        {"number ends at a second point", "1.2.3", {"r:1.2", "r:0.3"}},
        {"number runs into a word", "12abc", {"i:12", "k:abc"}},
        {"nested parentheses", "(a(b)c)", {"s:a(b)c"}},
        {"escaped parenthesis", "(a\\)b\\(c)", {"s:a)b(c"}},
        {"line continuation", "(ab\\\ncd\\\r\nef\\\rgh)", {"s:abcdefgh"}},
        {"escapes", "(\\n\\r\\t\\b\\f\\\\\\q)", {"s:\n\r\t\b\f\\q"}},
        {"octal escapes", "(\\101\\0053\\7\\777)", {std::string("s:A\0053\007\377", 7)}},
        {"raw line ends kept", "(a\r\nb\rc)", {"s:a\r\nb\rc"}},
        {"unterminated string", "(abc", {"s:abc"}},
        {"backslash at the end", "(abc\\", {"s:abc"}},
        {"hex string", "<48656C6C6F> <48656c6c6f>", {"s:Hello", "s:Hello"}},
        {"hex digits with space, odd last", "<4 8\n6>", {"s:\x48\x60"}},
        {"empty hex string", "<>", {"s:"}},
        {"non-digits count as 0", "<4G>", {"s:\x40"}},
        {"unterminated hex string", "<414", {"s:A\x40"}},
        {"markers",
         "<< >> [ ] stream endstream trailer startxref xref obj endobj",
         {"m:0", "m:1", "m:2", "m:3", "m:4", "m:5", "m:6", "m:7", "m:8", "m:9", "m:10"}},
        {"markers without spaces", "<</A[1]>>", {"m:0", "n:A", "m:2", "i:1", "m:3", "m:1"}},
        {"stray delimiters", ") { } > >", {"err", "err", "err", "err", "err"}},
        {"object header", "1 0 obj", {"i:1", "i:0", "m:9"}},
        {"keywords keep three characters", "endobjx BT Tf ID", {"k:end", "k:BT", "k:Tf", "k:ID"}},
        {"booleans and null", "true false null nul", {"b:1", "b:0", "null", "k:nul"}},
        {"name escapes", "/A#20B /A#2 /A#G /A#", {"n:A B", "n:A\x02", "n:A#G", "n:A#"}},
        {"empty name", "/ /", {"n:", "n:"}},
        {"names end at delimiters", "/A/B(c)/D%x\n/E", {"n:A", "n:B", "s:c", "n:D", "n:E"}},
        {"long name cut, one token", "/" + a127 + "b" + "ccc", {"n:" + a127}},
        {"long name cut, then the next token", "/" + a127 + "bccc ddd", {"n:" + a127, "k:ddd"}},
        {"long word cut", a127 + "bdef", {"k:aaa", "k:def"}},
        {"NUL is white space", std::string("1 \0x\0\0002", 7), {"i:1", "k:x", "i:2"}},
        {"11 and 12 separate tokens, but belong to names",
         "\x0b"
         "1\x0c"
         "2 /a\x0c"
         "b",
         {"i:1", "i:2",
          "n:a\x0c"
          "b"}},
        {"high bytes belong to words", "\xe9t\xe9", {"k:\xe9t\xe9"}},
        {"comments", "1 % comment\n2 %c\r3 %", {"i:1", "i:2", "i:3"}},
        {"only a comment", "%abc", {}},
    };
    // Each input runs as it stands and again behind 124, 126 and 127 spaces, which put the end of
    // the first 128 bytes after its fourth, second and first byte.
    for (const TokenCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> expected = c.tokens;
        expected.push_back("eof");
        EXPECT_EQ(Tokens(c.input), expected);
        // The read buffer refills every 128 bytes: tokens that straddle a
        // refill come out the same.
        for (size_t pad : {124, 126, 127})
            EXPECT_EQ(Tokens(std::string(pad, ' ') + c.input), expected) << pad;
    }
}

TEST(LexerTest, RealsKeepWholePartsBeyond32Bits)
{
    // The point makes each of these a real. The same digits without one would be held at the
    // 32-bit limit, as the integer cases above are.
    const struct {
        const char* input;
        double value;
    } cases[] = {
        {"12345678901.5", 12345678901.5},
        {"-4294967297.25", -4294967297.25},
        {"2147483648.", 2147483648.0},
        {"9007199254740993.0", 9007199254740992.0}, // past 2^53: rounded, never wrapped
        {"100000000000000000000000000000.5", 1e29},
    };
    for (const auto& c : cases) {
        PdfWindow window(std::vector<uint8_t>(c.input, c.input + std::strlen(c.input)));
        // No name pool is needed, as the input holds no names.
        CDPKLexer* lexer = CDPKLexer::Create(window.Get(), nullptr);
        lexer->AddRef();
        CDPKValue token;
        lexer->NextToken(token);
        ASSERT_EQ(token.GetTag(), kDPKTagRealObject) << c.input;
        EXPECT_DOUBLE_EQ(token.GetReal(), c.value) << c.input;
        token.Drop();
        lexer->Release();
    }
}

// The value of the one real token text reads as; NaN for any other token.
double ReadReal(const std::string& text)
{
    PdfWindow window(text);
    CDPKLexer* lexer = CDPKLexer::Create(window.Get(), nullptr);
    lexer->AddRef();
    CDPKValue token;
    lexer->NextToken(token);
    // NaN prints as text that matches none of the expected numbers, so a wrong kind of token fails
    // the comparison. The value is copied out because Drop gives up the token's hold on the real
    // object.
    const double value = token.GetTag() == kDPKTagRealObject ? token.GetReal() : std::nan("");
    token.Drop();
    lexer->Release();
    return value;
}

// All the digits a double needs to be told from its neighbours.
std::string Digits(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// What the object writer puts down for a real of that value.
std::string WrittenReal(double value)
{
    CDPKValue real;
    CDPKReal::Create(real, -1, 0, value);
    // Starts empty and collects what Write puts out, including the space that follows the number.
    MemoryFileOp file({});
    real.Write(&file);
    real.Drop();
    return std::string(file.Bytes().begin(), file.Bytes().end());
}

TEST(LexerTest, LongNumbersReadAsTheNearestDouble)
{
    // With 17 digits before them, 292 zeros make a number of 309 digits, the size of the largest
    // double. A 1 and 308 zeros have 309 digits too and still fit; a 2 in its place does not.
    const std::string zeros292(292, '0');
    const std::string zeros308(308, '0');
    // From 2^53 = 9007199254740992 on, neighbouring doubles are 2 apart. The number ending in 993
    // lies midway between 992 and 994 and goes to 992, whose significand is even; the one ending
    // in 995 goes to 996 for the same reason. A further 0.0000001 passes the middle and gives 994,
    // so the reader may not drop the fraction of a long number before it rounds.
    const struct {
        std::string text;
        double value; // the double nearest to the text cut to seven fraction digits
    } cases[] = {
        {"8191025820230452224.", 8191025820230452224.0},
        {"-8191025820230452224.", -8191025820230452224.0},
        {"0000000000000000000000008191025820230452224.", 8191025820230452224.0},
        {"12345678901234567890.", 12345678901234567890.0},
        {"98765432109876543210987654321.5", 98765432109876543210987654321.5},
        // Halfway between two doubles: to the even one, either way.
        {"9007199254740993.", 9007199254740992.0},
        {"9007199254740995.", 9007199254740996.0},
        // Just past halfway, by a fraction digit: away from the even one.
        {"9007199254740993.0000001", 9007199254740994.0},
        {"-9007199254740993.0000001", -9007199254740994.0},
        // Fraction digits past the seventh do not count, even where they
        // would tip the rounding.
        {"9007199254740993.00000009", 9007199254740992.0},
        {"123456789012345678.123456789", 123456789012345678.1234567},
        // Just below 2^53 the short path's sum is exact.
        {"9007199254740991.", 9007199254740991.0},
        {"4503599627370495.5", 4503599627370495.5},
        {"1125899906842623.875", 1125899906842623.875},
        {".00000012345678", 1e-7},
        {"0.0000000001", 0.0},
        {"17976931348623157" + zeros292 + ".", 1.7976931348623157e308},
        {"1" + zeros308 + ".", 1e308},
        // Past the largest double: infinite, whether the digits are few
        // enough to round or so many that they are not kept.
        {"2" + zeros308 + ".", HUGE_VAL},
        {"-1" + zeros308 + "0000.25", -HUGE_VAL},
    };
    for (const auto& c : cases) {
        // The trace is cut to 40 characters because some of the texts run to more than 300 digits.
        SCOPED_TRACE(c.text.substr(0, 40));
        const double value = ReadReal(c.text);
        EXPECT_EQ(Digits(value), Digits(c.value));
        // Split across a refill of the read buffer the digits read the same.
        EXPECT_EQ(Digits(ReadReal(std::string(120, ' ') + c.text)), Digits(c.value));
        // What the writer makes of the value reads back to text it writes
        // again unchanged.
        const std::string written = WrittenReal(value);
        EXPECT_EQ(WrittenReal(ReadReal(written)), written);
    }
}

TEST(LexerTest, WholeRealsTheWriterPrintsReadBackExactly)
{
    // Beyond 2^53 every double is whole and the writer prints all its
    // digits: they must read back as that double, not a neighbour of it.
    // Significands with bits at both ends and in between, over exponents
    // from just past 2^53 to the largest.
    const uint64_t significands[] = {(uint64_t(1) << 53) - 1, (uint64_t(1) << 52) + 1, 0x1A2B3C4D5E6F7, 0x1C6BF52634001,
                                     0x16F3A8D35B2C9};
    const int exponents[] = {1, 2, 3, 7, 10, 11, 12, 13, 30, 64, 100, 500, 971};
    // Gives 5 * 13 * 2 = 130 values. The largest is (2^53 - 1) * 2^971, the greatest finite
    // double.
    for (uint64_t significand : significands) {
        for (int exponent : exponents) {
            for (double sign : {1.0, -1.0}) {
                // Setting bit 52 gives every significand its full 53 bits, since some in the list
                // are shorter. Both the conversion to double and ldexp are exact here, so value is
                // precisely the number meant.
                const double value = sign * std::ldexp(double(significand | (uint64_t(1) << 52)), exponent);
                const std::string written = WrittenReal(value);
                SCOPED_TRACE(written);
                const double read = ReadReal(written);
                EXPECT_EQ(Digits(read), Digits(value));
                EXPECT_EQ(WrittenReal(read), written);
            }
        }
    }
    // The value the writer and reader once disagreed on.
    EXPECT_EQ(WrittenReal(8191025820230452224.0), "8191025820230452224. ");
}

TEST(LexerTest, LongStringsAreOneObject)
{
    // 300 letters overrun the 128-byte read buffer, and as hex digits they are twice as long, so
    // one string has to be put together over several refills.
    std::string body;
    for (int i = 0; i < 300; ++i)
        body.push_back(char('a' + i % 26));
    std::string hex;
    for (char ch : body) {
        char pair[3];
        // The step through uint8_t keeps a negative char from printing as eight digits, for which
        // pair has no room.
        std::snprintf(pair, sizeof pair, "%02X", unsigned(uint8_t(ch)));
        hex += pair;
    }
    for (const std::string& input : {"(" + body + ")", "<" + hex + ">"}) {
        std::vector<std::string> tokens = Tokens(input);
        // The string and the end of input. A string broken at a refill would give more tokens.
        ASSERT_EQ(tokens.size(), 2u);
        EXPECT_EQ(tokens[0], "s:" + body);
    }
    // A string of exactly 128 bytes tests the edge itself, where nothing may be lost or added.
    EXPECT_EQ(Tokens("(" + std::string(128, 'x') + ")")[0], "s:" + std::string(128, 'x'));
}

// Keeps window, pool, lexer and token between calls so that a test can mix tokens with raw reads.
// The window must outlive the lexer that reads from it: TearDown releases the lexer, and the
// window goes later with the fixture.
class LexerStreamTest : public ::testing::Test {
protected:
    void Open(const std::string& input)
    {
        m_window = std::make_unique<PdfWindow>(input);
        m_pool = new CDPKNamePool;
        m_pool->AddRef();
        m_lexer = CDPKLexer::Create(m_window->Get(), m_pool);
        m_lexer->AddRef();
    }
    void TearDown() override
    {
        // The token goes first, then the lexer, then the pool. The null tests cover a test that
        // ends before Open has run.
        m_token.Drop();
        if (m_lexer != nullptr)
            m_lexer->Release();
        if (m_pool != nullptr)
            m_pool->Release();
    }

    std::unique_ptr<PdfWindow> m_window;
    CDPKNamePool* m_pool = nullptr;
    CDPKLexer* m_lexer = nullptr;
    CDPKValue m_token;
};

TEST_F(LexerStreamTest, BytesContinueWhereTheTokensEnded)
{
    Open("<</Length 5>>stream\r\nHELLO\nendstream");
    // Five tokens: the opening marker, the name, the 5, the closing marker and stream.
    for (int i = 0; i < 5; ++i)
        m_lexer->NextToken(m_token);
    EXPECT_EQ(m_token.GetMarker(), kDPKMarkerStream);
    // The lexer's own position, just behind the 19 bytes up to stream, however far the window
    // below has been read ahead. SkipLine then takes CR and LF as one line end and gives 21, the
    // first byte of the data.
    EXPECT_EQ(m_lexer->Tell(), 19);
    m_lexer->SkipLine();
    EXPECT_EQ(m_lexer->Tell(), 21);
    // One byte more than is read, so the text ends in a zero.
    char data[6] = {};
    int32_t count = 0;
    EXPECT_EQ(m_lexer->Read(data, 5, &count), 1);
    EXPECT_EQ(count, 5);
    EXPECT_STREQ(data, "HELLO");
    m_lexer->NextToken(m_token);
    EXPECT_EQ(m_token.GetMarker(), kDPKMarkerEndStream);
    EXPECT_TRUE(m_lexer->AtEnd());
    m_lexer->NextToken(m_token);
    EXPECT_EQ(m_token.GetTag(), kDPKTagEndOfInput);
    m_lexer->NextToken(m_token);
    EXPECT_EQ(m_token.GetTag(), kDPKTagEndOfInput);
    EXPECT_EQ(m_lexer->Read(data, 5, &count), 0);
    EXPECT_EQ(count, 0);
}

TEST_F(LexerStreamTest, SeekAndBaseStream)
{
    Open("1 0 obj 22 33 44 endobj");
    m_lexer->NextToken(m_token);
    // The space that ended the number is not used up; the position is right behind the digit.
    EXPECT_EQ(m_lexer->Tell(), 1);
    // The window under the lexer is moved to the lexer's own position.
    CDPKByteStream* base = m_lexer->GetBaseStream();
    ASSERT_EQ(base, m_window->Get());
    EXPECT_EQ(base->Tell(), 1);
    EXPECT_EQ(base->NextByte(), ' ');
    // Position 14 is the first digit of 44. The seek must also discard bytes already buffered, or
    // the next token would still be the 0.
    m_lexer->Seek(14);
    m_lexer->NextToken(m_token);
    EXPECT_EQ(m_token.GetInteger(), 44);
    EXPECT_EQ(m_lexer->GetLength(), 23);
    EXPECT_EQ(m_lexer->GetStreamType(), kDPKStreamWindow);
    m_lexer->Reset();
    m_lexer->NextToken(m_token);
    EXPECT_EQ(m_token.GetInteger(), 1);
}

TEST_F(LexerStreamTest, SkipLineEndings)
{
    Open("a\r\nb\rc\nd\n\ne");
    // CR LF, CR and LF each end one line. After d only one of the two line feeds is taken, so the
    // empty line that follows is seen as a line of its own.
    const char expected[] = {'a', 'b', 'c', 'd', '\n'};
    for (char c : expected) {
        EXPECT_EQ(m_lexer->PeekByte(), c);
        m_lexer->SkipLine();
    }
    EXPECT_EQ(m_lexer->NextByte(), 'e');
    // Skipping a line at the end of the data is allowed and changes nothing.
    m_lexer->SkipLine();
    EXPECT_EQ(m_lexer->NextByte(), -1);
}

TEST(LexerNoSourceTest, EndsAtOnce)
{
    CDPKLexer* lexer = CDPKLexer::Create(nullptr, nullptr);
    lexer->AddRef();
    CDPKValue token;
    lexer->NextToken(token);
    EXPECT_EQ(token.GetTag(), kDPKTagEndOfInput);
    // Without a source there is no position, so Tell gives -1, while the length is 0 and the end
    // is reached from the beginning.
    EXPECT_EQ(lexer->Tell(), -1);
    EXPECT_EQ(lexer->GetLength(), 0);
    EXPECT_EQ(lexer->GetStreamType(), kDPKStreamEmpty);
    EXPECT_EQ(lexer->GetBaseStream(), nullptr);
    EXPECT_TRUE(lexer->GetDict().IsNone());
    EXPECT_TRUE(lexer->AtEnd());
    lexer->Release();
}

TEST(LexerNoPoolTest, BuiltinNamesOnly)
{
    PdfWindow window(std::string("/Type /Unknown"));
    CDPKLexer* lexer = CDPKLexer::Create(window.Get(), nullptr);
    lexer->AddRef();
    CDPKValue token;
    lexer->NextToken(token);
    EXPECT_EQ(token.GetName(), DPKNames::Type);
    lexer->NextToken(token);
    // With no pool to take in a new name, one that is not built in comes out as the empty name.
    EXPECT_EQ(token.GetName(), DPKNames::Empty);
    lexer->Release();
}

// The streams of a text of objects, read by the object parser.
std::vector<CDPKValue> StreamsOf(CPdfDocumentDouble& doc, PdfWindow& file)
{
    std::vector<CDPKValue> streams;
    CDPKObjectParser parser(&doc, CDPKLexer::Create(file.Get(), doc.GetNamePool()));
    for (;;) {
        CDPKValue value;
        parser.ParseObject(value, nullptr, 0, 0, 0);
        if (value.GetTag() == kDPKTagEndOfInput)
            return streams;
        if (value.GetTag() == kDPKTagStreamObject)
            streams.push_back(value);
    }
}

TEST(LexerContentsTest, StreamsOfAContentsArrayAreOneInput)
{
    CPdfDocumentDouble doc;
    PdfWindow file(std::string("<</Length 6>>stream\n0 0 m\nendstream "
                               "<</Length 7>>stream\n10 10 l\nendstream "
                               "<</Length 5>>stream\n1 2 3\nendstream "
                               "<</Length 3>>stream\n4 5\nendstream "
                               "<</Length 0>>stream\n\nendstream "
                               "<</Length 2 /Filter /Unknown>>stream\nxy\nendstream"));
    std::vector<CDPKValue> s = StreamsOf(doc, file);
    ASSERT_EQ(s.size(), 6u);
    // Stored as object 20, so that one element of the first case is a reference that has to be
    // resolved.
    doc.Put(20, 0, s[1]);
    // Nothing is put between two streams: 1 2 3 followed by 4 5 reads as 1, 2, 34, 5. A non-stream
    // element, null or an empty stream adds nothing, and an array without any stream data is at
    // its end at once.
    const struct {
        const char* what;
        std::vector<CDPKValue> elements;
        std::vector<std::string> tokens;
    } cases[] = {
        {"two streams", {s[0], PdfRef(20, 0)}, {"i:0", "i:0", "k:m", "i:10", "i:10", "k:l"}},
        {"a number across streams", {s[2], s[3]}, {"i:1", "i:2", "i:34", "i:5"}},
        {"empty streams and other elements passed over",
         {PdfInteger(3), s[4], s[0], CDPKValue::Null(), s[4], s[3]},
         {"i:0", "i:0", "k:m", "i:4", "i:5"}},
        {"nothing to read", {PdfInteger(3)}, {}},
        {"empty", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CDPKValue contents = doc.Array({});
        for (const CDPKValue& element : c.elements)
            contents.GetArray()->Append(element);
        CDPKLexer* lexer = CDPKLexer::CreateForContents(contents, doc.GetNamePool());
        lexer->AddRef();
        std::vector<std::string> tokens;
        CDPKValue token;
        for (lexer->NextToken(token); token.GetTag() != kDPKTagEndOfInput; lexer->NextToken(token))
            tokens.push_back(Describe(token));
        EXPECT_EQ(tokens, c.tokens);
        EXPECT_TRUE(lexer->AtEnd());
        lexer->Release();
    }
    // The dictionary is the stream's being read.
    {
        CDPKLexer* lexer = CDPKLexer::CreateForContents(doc.Array({s[0]}), doc.GetNamePool());
        lexer->AddRef();
        CDPKValue length;
        CDPKValue dict = lexer->GetDict();
        ASSERT_TRUE(dict.IsDict());
        dict.GetDict()->Get(length, DPKNames::Length);
        // 6 is the Length of the one stream in the array, and it can be asked for before any token
        // has been read.
        EXPECT_EQ(length.GetInteger(), 6);
        lexer->Release();
    }
    // Raw reads run on through the streams too.
    CDPKLexer* lexer = CDPKLexer::CreateForContents(doc.Array({s[2], s[3]}), doc.GetNamePool());
    lexer->AddRef();
    // At most 15 of the 16 zeroed bytes are filled, so the text stays terminated for the
    // comparison.
    char bytes[16] = {};
    int32_t count = 0;
    // One call crosses from the first stream into the second, 5 + 3 = 8 bytes. It answers 1
    // although 15 were asked for, where a file window answers 0 to a short read.
    EXPECT_EQ(lexer->Read(bytes, 15, &count), 1);
    EXPECT_EQ(count, 8);
    EXPECT_STREQ(bytes, "1 2 34 5");
    EXPECT_EQ(lexer->Read(bytes, 15, &count), 0);
    lexer->Release();
}

} // namespace

}  // namespace ORVIA_UNITY_ID
