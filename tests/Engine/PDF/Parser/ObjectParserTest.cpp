/*
 * Checks how CDPKObjectParser turns text into values: plain tokens, references, arrays,
 * dictionaries, strings and streams, both well formed and damaged. Most tests hand a string to
 * ParsedText, which puts a lexer and a parser over it, and then call Next repeatedly. Each call
 * resumes where the last one stopped, so what the following call returns also shows how much input
 * the previous value used up. The document double supplies the name pool, the objects that
 * references lead to, and the encryption settings. MakeValue and CheckStreamLength are also called
 * directly, without parsing a value first.
 */
#include "Engine/PDF/Parser/ObjectParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfScalars.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "Engine/PDF/Object/PdfString.h"
#include "Engine/PDF/Object/PdfValue.h"
#include "Engine/PDF/Parser/Lexer.h"
#include "Engine/PDF/Security/CryptFilter.h"
#include "Engine/PDF/Security/ObjectKey.h"
#include "support/pdf/PdfDocumentDouble.h"
#include "support/pdf/PdfWindow.h"

namespace ORVIA_UNITY_ID {

namespace {

// Every case is given generation 2, so one set of checks in the loop serves all seven. The number
// decides between indirect and direct: -1 yields a direct object, the others an indirect one.
TEST(ObjectParserMakeValueTest, InlineBodiesBecomeObjectsCarryingTheirNumbers)
{
    struct Case {
        const char* what;
        CDPKValue body;
        int number;
        int32_t tag;
        bool indirect;
    };
    Case cases[7];
    cases[0] = {"integer", {}, 5, kDPKTagIntegerObject, true};
    cases[0].body.SetInteger(42);
    cases[1] = {"real", {}, 6, kDPKTagRealObject, true};
    cases[1].body.SetReal(1.5);
    // Same body as the case before, so the differing IsIndirect result can come only from the
    // number -1.
    cases[2] = {"real numbered -1", {}, -1, kDPKTagRealObject, false};
    cases[2].body.SetReal(1.5);
    cases[3] = {"boolean", {}, 7, kDPKTagBoolObject, true};
    cases[3].body.SetBool(true);
    cases[4] = {"name", {}, 8, kDPKTagNameObject, true};
    cases[4].body.SetName(DPKNames::Catalog);
    cases[5] = {"reference", {}, 9, kDPKTagRefObject, true};
    cases[5].body.SetRef(3, 0);
    cases[6] = {"integer in place", {}, 10, kDPKTagIntegerObject, true};
    cases[6].body.SetInteger(-3);

    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDPKValue out;
        // Number 10 marks the case where source and destination are the same value. MakeValue must
        // have taken the integer out of the body before it overwrites it with the new object.
        if (c.number == 10) {
            CDPKObjectParser::MakeValue(c.body, c.body, c.number, 2);
            out = c.body;
        } else {
            CDPKObjectParser::MakeValue(out, c.body, c.number, 2);
        }
        ASSERT_EQ(out.GetTag(), c.tag);
        const CDPKObject* object = out.GetObject();
        EXPECT_EQ(object->IsIndirect(), c.indirect);
        EXPECT_EQ(object->GetObjNum(), c.number);
        EXPECT_EQ(object->GetGenNum(), 2);
        // MakeValue is given no document, so the objects it creates here have no owner. Objects
        // made by ParseObject do have one, as the indirect body test checks.
        EXPECT_EQ(object->GetOwner(), nullptr);
    }
    // The loop compares tags and numbers only; the content is checked here. For the reference,
    // object 9 0 holds "3 1 R", and GetRef must return the target 3 1, not the object's own 9 0.
    CDPKValue out;
    CDPKValue body;
    body.SetInteger(42);
    CDPKObjectParser::MakeValue(out, body, 5, 0);
    EXPECT_EQ(out.GetInteger(), 42);
    body.SetRef(3, 1);
    CDPKObjectParser::MakeValue(out, body, 9, 0);
    int number = 0, generation = 0;
    ASSERT_TRUE(out.GetRef(number, generation));
    EXPECT_EQ(number, 3);
    EXPECT_EQ(generation, 1);
}

TEST(ObjectParserMakeValueTest, HeapBodiesChangeInPlaceOthersStayAsTheyAre)
{
    CDPKValue dict;
    CDPKDict::Create(dict, nullptr, 0, 0, 0);
    // A second handle on the same dictionary. Renumbering through MakeValue has to show up here as
    // well, which proves that the object was changed and not copied.
    CDPKValue other(dict);
    CDPKValue out;
    CDPKObjectParser::MakeValue(out, dict, 5, 0);
    EXPECT_EQ(out.GetObject(), dict.GetObject());
    EXPECT_TRUE(other.GetObject()->IsIndirect());
    EXPECT_EQ(other.GetObject()->GetObjNum(), 5);
    // Three handles share the one object: dict, other and out. A copy would have left this count
    // at 2.
    EXPECT_EQ(dict.GetObject()->GetRefCount(), 3);

    // Element 0 stays default constructed, so the untouched state of a value is covered too.
    CDPKValue unchanged[6];
    unchanged[1].SetNull();
    unchanged[2].SetKeyword("obj");
    unchanged[3].SetMarker(kDPKMarkerEndObj);
    unchanged[4].SetEndOfInput();
    unchanged[5].SetErrorToken();
    for (const CDPKValue& body : unchanged) {
        // On the first pass out still holds the dictionary from above, so the null object checked
        // below also shows that the old content was replaced.
        CDPKObjectParser::MakeValue(out, body, 5, 0);
        EXPECT_EQ(out.GetTag(), body.GetTag());
        EXPECT_EQ(out.GetObject(), nullptr);
    }
}

// A parser over text in memory, its lexer interning into the document's
// pool.
class ParsedText {
public:
    ParsedText(CPdfDocumentDouble& doc, const std::string& text) : m_window(text)
    {
        CDPKLexer* lexer = CDPKLexer::Create(m_window.Get(), doc.GetNamePool());
        parser = std::make_unique<CDPKObjectParser>(&doc, lexer);
    }
    // Parses the next value from where the last call ended. The defaults mean no key and a direct
    // value; a test passes indirect as 1 with a number and generation to parse the body of that
    // object.
    CDPKValue Next(const uint8_t* key = nullptr, int indirect = 0, int number = 0, int generation = 0)
    {
        CDPKValue value;
        parser->ParseObject(value, key, indirect, number, generation);
        return value;
    }
    CDPKLexer* Lexer() const { return parser->GetLexer(); }

private:
    // Declared first, so destroyed last: the parser's lexer reads through
    // the window's file until the parser is gone.
    PdfWindow m_window;

public:
    // Public so that tests can look at the current and next token, or call CheckStreamLength,
    // without going through Next.
    std::unique_ptr<CDPKObjectParser> parser;
};

// Copies by length, so zero bytes inside the string survive. A value that is no string gives "?",
// which differs from each text the tests expect, including the empty one, so a wrong type shows up
// as a failed comparison and not as a crash.
std::string Bytes(const CDPKValue& string)
{
    const CDPKString* s = string.GetString();
    return s != nullptr ? std::string(reinterpret_cast<const char*>(s->GetBytes()), size_t(s->GetLength())) : "?";
}

// Two integers may or may not begin a reference; the third token decides. In "2 0 foo" the parser
// must give back 2, 0 and foo as three elements, and in "3 4]" the closing bracket must still end
// the array. That makes six elements: one reference and five single tokens.
TEST(ObjectParserTest, ReferencesNeedTwoIntegersAndR)
{
    CPdfDocumentDouble doc;
    ParsedText text(doc, "[1 0 R 2 0 foo 3 4] 5 6 R 7 8");
    CDPKValue array = text.Next();
    ASSERT_TRUE(array.IsArray());
    CDPKArray* a = array.GetArray();
    ASSERT_EQ(a->GetCount(), 6);
    CDPKValue element;
    a->GetAtRaw(element, 0);
    EXPECT_EQ(element.GetTag(), kDPKTagRefObject);
    int number = 0, generation = 0;
    EXPECT_TRUE(element.GetRef(number, generation));
    EXPECT_EQ(number, 1);
    EXPECT_EQ(generation, 0);
    EXPECT_EQ(element.GetObject()->IsIndirect(), false);
    // A reference inside an array is direct and has the number -1, although Next passed 0. Its
    // target 1 0 is a separate pair, read through GetRef.
    EXPECT_EQ(element.GetObject()->GetObjNum(), -1);
    const int32_t tags[] = {kDPKTagRefObject, kDPKTagInteger, kDPKTagInteger,
                            kDPKTagKeyword,   kDPKTagInteger, kDPKTagInteger};
    for (int i = 0; i < 6; ++i) {
        a->GetAtRaw(element, i);
        EXPECT_EQ(element.GetTag(), tags[i]) << i;
    }
    EXPECT_TRUE(text.Next().IsRef());
    // The last two integers have no third token after them. The end of input must not swallow them
    // or join them into something else.
    EXPECT_EQ(text.Next().GetInteger(), 7);
    EXPECT_EQ(text.Next().GetInteger(), 8);
    EXPECT_EQ(text.Next().GetTag(), kDPKTagEndOfInput);
    // Asking again at the end gives the end again, so a caller's loop can rely on this tag to
    // stop.
    EXPECT_EQ(text.Next().GetTag(), kDPKTagEndOfInput);
}

// Each text is parsed twice over: first the dictionary, then one more value, which shows where the
// dictionary stopped. In "/B ) /C 3>>" the error token ends the dictionary, B is dropped for want
// of a value, and /C comes next as an ordinary name. That dictionary does not count as unclosed,
// while one ended by the end of input or by a section keyword does.
TEST(ObjectParserTest, DictionariesKeepWhatTheyCan)
{
    CPdfDocumentDouble doc;
    const struct {
        const char* what;
        const char* text;
        std::vector<std::pair<const char*, int>> entries;
        const char* after; // the keyword parsed next, or null for the end
        bool unclosed = false;
        int marker = 0; // the section keyword parsed next, when not 0
    } cases[] = {
        {"later duplicate wins", "<</A 1 /A 2>> x", {{"A", 2}}, "x"},
        {"missing >> at the end", "<</A 1 /B 2", {{"A", 1}, {"B", 2}}, nullptr, true},
        {"junk where a key belongs", "<< 1 /A 2 (x) [3] /B 3 >> x", {{"A", 2}, {"B", 3}}, "x"},
        {"key before an error token", "<</A 1 /B ) /C 3>> x", {{"A", 1}}, "C"},
        {"key at the end", "<</A 1 /B", {{"A", 1}}, nullptr, true},
        {"empty", "<<>> x", {}, "x"},
        // A lost ">>" ends the dictionary at its object's end, before the
        // keys of the objects and the trailer that follow.
        {"missing >> before endobj",
         "<</A 1 /B 2\nendobj\n6 0 obj<</C 3>>",
         {{"A", 1}, {"B", 2}},
         nullptr,
         true,
         kDPKMarkerEndObj},
        {"key before endobj", "<</A 1 /B endobj", {{"A", 1}}, nullptr, true, kDPKMarkerEndObj},
        {"missing >> before the table",
         "<</A 1\nxref\n0 1\ntrailer<</Size 1>>",
         {{"A", 1}},
         nullptr,
         true,
         kDPKMarkerXref},
        {"missing >> before the next object", "<</A 1\n6 0 obj<</C 3>>", {{"A", 1}}, nullptr, true, kDPKMarkerObj},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ParsedText text(doc, c.text);
        CDPKValue dict = text.Next();
        ASSERT_TRUE(dict.IsDict());
        // The count catches entries that should not be there: junk between the pairs, a key
        // without a value, or a duplicate kept twice. "/A 1 /A 2" must leave one entry.
        EXPECT_EQ(dict.GetDict()->GetCount(), int(c.entries.size()));
        for (const auto& [key, value] : c.entries) {
            CDPKValue v;
            dict.GetDict()->GetByName(v, key);
            EXPECT_EQ(v.GetInteger(), value) << key;
        }
        EXPECT_EQ(dict.GetDict()->IsUnclosed(), c.unclosed);
        // The keyword that ended the dictionary is left for the next call. With "<</A 1\n6 0 obj"
        // the 6 and the 0 have already been skipped as junk where a key belongs, so the next value
        // is the obj marker and not the 6.
        if (c.marker != 0) {
            EXPECT_EQ(text.Next().GetMarker(), c.marker);
            continue;
        }
        CDPKValue next = text.Next();
        if (c.after == nullptr)
            EXPECT_EQ(next.GetTag(), kDPKTagEndOfInput);
        else if (next.IsName())
            EXPECT_STREQ(next.GetName(), c.after);
        else
            EXPECT_TRUE(next.IsKeyword(c.after));
    }
}

// Nothing inside the array is dropped: an error token and a stray ">>" each take up an element, so
// later elements keep their positions. Integers, names, booleans and null stay inline values in an
// array, while 1.5 and both kinds of string become objects.
TEST(ObjectParserTest, StrayTokensAreValues)
{
    CPdfDocumentDouble doc;
    ParsedText text(doc, "[ ) >> /N 1.5 (s) <6869> true null ] ) {");
    CDPKValue array = text.Next();
    ASSERT_TRUE(array.IsArray());
    const int32_t tags[] = {kDPKTagError,        kDPKTagMarker,       kDPKTagName, kDPKTagRealObject,
                            kDPKTagStringObject, kDPKTagStringObject, kDPKTagBool, kDPKTagNull};
    ASSERT_EQ(array.GetArray()->GetCount(), 8);
    for (int i = 0; i < 8; ++i) {
        CDPKValue element;
        array.GetArray()->GetAtRaw(element, i);
        EXPECT_EQ(element.GetTag(), tags[i]) << i;
    }
    // Outside an array each bad token is returned by itself. Two calls use up ")" and "{", so an
    // error does not block the parser and the end is still reached.
    EXPECT_EQ(text.Next().GetTag(), kDPKTagError);
    EXPECT_EQ(text.Next().GetTag(), kDPKTagError);
    EXPECT_EQ(text.Next().GetTag(), kDPKTagEndOfInput);
}

TEST(ObjectParserTest, IndirectBodiesCarryTheirNumbers)
{
    CPdfDocumentDouble doc;
    ParsedText text(doc, "<</Kids [<</A 1>>] /S (x)>> 42 null 2.5 1 0 R");
    // The arguments say that this is the body of object 5 2. The numbers come from the caller; the
    // text holds just the body, without an "obj" line.
    CDPKValue dict = text.Next(nullptr, 1, 5, 2);
    ASSERT_EQ(dict.GetTag(), kDPKTagDictObject);
    EXPECT_TRUE(dict.GetObject()->IsIndirect());
    EXPECT_EQ(dict.GetObject()->GetObjNum(), 5);
    EXPECT_EQ(dict.GetObject()->GetGenNum(), 2);
    EXPECT_EQ(dict.GetObject()->GetOwner(), &doc);
    CDPKValue kids;
    dict.GetDict()->Get(kids, DPKNames::Kids);
    ASSERT_TRUE(kids.IsArray());
    // Nested values are direct but carry the object's numbers.
    EXPECT_FALSE(kids.GetObject()->IsIndirect());
    EXPECT_EQ(kids.GetObject()->GetObjNum(), 5);
    EXPECT_EQ(kids.GetObject()->GetOwner(), &doc);
    CDPKValue inner;
    kids.GetArray()->GetAt(inner, 0);
    EXPECT_FALSE(inner.GetObject()->IsIndirect());
    EXPECT_EQ(inner.GetObject()->GetGenNum(), 2);

    // As an indirect body, 42 becomes an integer object so that it can carry its number; inside an
    // array it would stay inline. The null after it remains a plain null even when parsed as
    // object 7.
    CDPKValue integer = text.Next(nullptr, 1, 6, 0);
    EXPECT_EQ(integer.GetTag(), kDPKTagIntegerObject);
    EXPECT_EQ(integer.GetInteger(), 42);
    EXPECT_EQ(text.Next(nullptr, 1, 7, 0).GetTag(), kDPKTagNull);
    CDPKValue real = text.Next(nullptr, 1, 8, 0);
    EXPECT_TRUE(real.GetObject()->IsIndirect());
    EXPECT_EQ(real.GetObject()->GetObjNum(), 8);
    // The reference "1 0 R" is itself the body of object 9, so it is indirect, unlike a reference
    // found as an array element.
    CDPKValue ref = text.Next(nullptr, 1, 9, 0);
    EXPECT_EQ(ref.GetTag(), kDPKTagRefObject);
    EXPECT_TRUE(ref.GetObject()->IsIndirect());
}

// The elements of arrays open around each other are kept apart: each
// array gets its own, in order, whatever sits between them (inner arrays,
// dictionaries holding arrays), also an array cut off by the end of input.
TEST(ObjectParserTest, NestedArraysKeepTheirOwnElements)
{
    CPdfDocumentDouble doc;
    // Three top-level arrays, the last cut off with two levels open.
    ParsedText text(doc, "[1 [2 [3 4] 5] <</Kids [6 7]>> 8] [9 10] [11 [12");
    // Integers of an array in order; 0 stands for an array, -1 for a
    // dictionary.
    auto shape = [](const CDPKValue& value) {
        std::vector<int> out;
        for (int i = 0; i < value.GetArray()->GetCount(); ++i) {
            CDPKValue element;
            value.GetArray()->GetAtRaw(element, i);
            out.push_back(element.IsArray() ? 0 : element.IsDict() ? -1 : element.GetInteger());
        }
        return out;
    };
    CDPKValue outer = text.Next();
    ASSERT_TRUE(outer.IsArray());
    // If inner elements leaked outwards, 2 to 7 would turn up here. The 8 after the dictionary
    // shows that the outer array goes on collecting once the inner ones are closed.
    EXPECT_EQ(shape(outer), (std::vector<int>{1, 0, -1, 8}));
    CDPKValue middle, inner, dict, listed;
    outer.GetArray()->GetAtRaw(middle, 1);
    EXPECT_EQ(shape(middle), (std::vector<int>{2, 0, 5}));
    middle.GetArray()->GetAtRaw(inner, 1);
    EXPECT_EQ(shape(inner), (std::vector<int>{3, 4}));
    outer.GetArray()->GetAtRaw(dict, 2);
    dict.GetDict()->Get(listed, DPKNames::Kids);
    ASSERT_TRUE(listed.IsArray());
    EXPECT_EQ(shape(listed), (std::vector<int>{6, 7}));
    EXPECT_EQ(shape(text.Next()), (std::vector<int>{9, 10}));
    CDPKValue cut = text.Next();
    ASSERT_TRUE(cut.IsArray());
    // The end of input closes both open arrays: the inner one, begun with 12, still becomes the
    // second element of the outer one.
    EXPECT_EQ(shape(cut), (std::vector<int>{11, 0}));
    EXPECT_EQ(text.Next().GetTag(), kDPKTagEndOfInput);
}

TEST(ObjectParserTest, NestingIsBounded)
{
    CPdfDocumentDouble doc;
    // Taken from the parser, so the test still probes the exact boundary if the limit is changed.
    const int limit = CDPKObjectParser::kMaxDepth;
    {
        ParsedText text(doc, std::string(limit, '[') + std::string(limit, ']') + " 7");
        CDPKValue deepest = text.Next();
        // Goes down limit - 1 times, from the outermost array to the innermost. Each array on the
        // way must hold exactly one element, and the last one none.
        for (int level = 1; level < limit; ++level) {
            ASSERT_TRUE(deepest.IsArray()) << level;
            ASSERT_EQ(deepest.GetArray()->GetCount(), 1);
            CDPKValue inner;
            deepest.GetArray()->GetAt(inner, 0);
            deepest = inner;
        }
        EXPECT_EQ(deepest.GetArray()->GetCount(), 0);
        // Reading 7 proves that all closing brackets were used up along with the arrays.
        EXPECT_EQ(text.Next().GetInteger(), 7);
    }
    std::string dicts;
    for (int i = 0; i <= limit; ++i)
        dicts += "<</A [";
    // One level too many is enough for an error. The very long inputs show that depth is cut off
    // by the limit and not by running out of call stack. In contrast to a stray ")" inside a
    // dictionary, which leaves the dictionary usable, exceeding the depth turns the whole result
    // into an error, also when the arrays begin below a dictionary key.
    for (const std::string& input : {std::string(limit + 1, '[') + std::string(limit + 1, ']'), dicts,
                                     std::string(200000, '['), "<</A " + std::string(100000, '[')}) {
        ParsedText text(doc, input);
        EXPECT_EQ(text.Next().GetTag(), kDPKTagError);
    }
}

// The bytes after ID are raw image data, so the parser must not read ahead into them. It normally
// holds a current and a next token; at ID the next one stays null, and the lexer waits at the
// first data byte.
TEST(ObjectParserTest, InlineImageDataIsLeftToTheCaller)
{
    CPdfDocumentDouble doc;
    ParsedText text(doc, "BI /W 4 /H 4 ID \x01\x02 EI Q [ID 1] <</A ID>>");
    const char* operands[] = {"BI", "W", "4", "H", "4"};
    for (const char* operand : operands) {
        CDPKValue v = text.Next();
        if (v.IsName())
            EXPECT_STREQ(v.GetName(), operand);
        else if (v.IsInteger())
            EXPECT_EQ(v.GetInteger(), 4);
        else
            EXPECT_TRUE(v.IsKeyword(operand));
    }
    // "ID" is current, nothing after it has been read as a token.
    EXPECT_TRUE(text.parser->GetCurrent().IsKeyword("ID"));
    EXPECT_EQ(text.parser->GetNext().GetTag(), kDPKTagNull);
    // Moves past ID without reading a token, so current becomes null as well and the lexer's
    // position does not change.
    text.parser->Advance();
    EXPECT_EQ(text.parser->GetCurrent().GetTag(), kDPKTagNull);
    CDPKLexer* lexer = text.Lexer();
    // The blank after ID has been consumed already: the first byte delivered is 1, the start of
    // the data. Reading bytes up to and including EI leaves the lexer in front of Q, where token
    // parsing resumes.
    EXPECT_EQ(lexer->NextByte(), 1);
    EXPECT_EQ(lexer->NextByte(), 2);
    EXPECT_EQ(lexer->NextByte(), ' ');
    EXPECT_EQ(lexer->NextByte(), 'E');
    EXPECT_EQ(lexer->NextByte(), 'I');
    EXPECT_TRUE(text.Next().IsKeyword("Q"));
    // Inside an array, a keyword ID is only a keyword.
    CDPKValue array = text.Next();
    ASSERT_TRUE(array.IsArray());
    // Two elements, ID and 1: here the lookahead goes on past ID as usual. The same holds for ID
    // as a dictionary value below.
    EXPECT_EQ(array.GetArray()->GetCount(), 2);
    CDPKValue dict = text.Next();
    ASSERT_TRUE(dict.IsDict());
    CDPKValue id;
    dict.GetDict()->Get(id, DPKNames::A);
    EXPECT_TRUE(id.IsKeyword("ID"));
    EXPECT_EQ(text.Next().GetTag(), kDPKTagEndOfInput);
}

// A crypt filter that "decrypts" by reversing the bytes and dropping the
// last one, or fails.
class CReversingFilter final : public CDPKCryptFilter {
public:
    // Keeps a reference to the caller's list, not a copy, so the list must outlive the filter.
    // That lets a test read the bindings after parsing.
    explicit CReversingFilter(std::vector<std::pair<int, int>>& bound, bool fail = false) : m_bound(bound), m_fail(fail)
    {
    }
    int SetObject(int number, int generation) override
    {
        m_bound.push_back({number, generation});
        return 1;
    }
    int Reset() override { return 1; }
    // The length is both input and output. "abc" is reversed to "cba" and cut to length 2, giving
    // "cb"; an empty input stays at 0. The bytes go through a copy first, so source and
    // destination may be the same buffer. On failure neither the destination nor the length is
    // touched.
    int Decrypt(const uint8_t* source, uint8_t* destination, int32_t& length) override
    {
        if (m_fail)
            return 0;
        std::vector<uint8_t> bytes(source, source + length);
        std::reverse(bytes.begin(), bytes.end());
        length = length > 0 ? length - 1 : 0;
        std::copy(bytes.begin(), bytes.begin() + length, destination);
        return 1;
    }

private:
    std::vector<std::pair<int, int>>& m_bound;
    bool m_fail;
};

TEST(ObjectParserTest, StringsAreDecryptedWithTheObjectsNumbers)
{
    const uint8_t key[16] = {0x5A};
    const char* text = "[(abc) <</S <78797A>>>] (abc)";
    {
        // Up to version 2.1: RC4 with the object key, the length unchanged.
        // The strings are stored as RC4 made them for object 12 3.
        CPdfDocumentDouble doc;
        doc.securityVersion = 2;
        doc.keyBits = 40;
        // RC4 is its own inverse, so encrypting here yields the bytes that the parser must turn
        // back into the plain text. A new cipher for each string restarts the key stream, as the
        // parser has to do per string. The result is written in hex because encrypted bytes could
        // contain parentheses or backslashes, which would break a literal string.
        const auto stored = [&key](const std::string& plain, int number, int generation) {
            CDPKRc4Cipher rc4;
            EXPECT_TRUE(rc4.Init(key, number, generation, 40));
            std::string hex;
            char pair[3];
            for (char c : plain) {
                std::snprintf(pair, sizeof pair, "%02X", rc4.CryptByte(uint8_t(c)));
                hex += pair;
            }
            return "<" + hex + ">";
        };
        ParsedText parsed(doc,
                          "[" + stored("abc", 12, 3) + " <</S " + stored("xyz", 12, 3) + ">>] " + stored("abc", 12, 3));
        // The number and generation must match those used in stored, since they go into the key.
        // The string nested in the dictionary is decrypted with the same 12 3, having no number of
        // its own.
        CDPKValue array = parsed.Next(key, 1, 12, 3);
        CDPKValue first, dict, second;
        array.GetArray()->GetAt(first, 0);
        EXPECT_EQ(Bytes(first), "abc");
        array.GetArray()->GetAt(dict, 1);
        dict.GetDict()->Get(second, DPKNames::S);
        EXPECT_EQ(Bytes(second), "xyz");
        // Without a key nothing is decrypted.
        EXPECT_NE(Bytes(parsed.Next()), "abc");
    }
    {
        // Above 2.1: the crypt filter StrF names, bound to the object; its
        // length counts.
        CPdfDocumentDouble doc;
        doc.securityVersion = 4;
        doc.strF = "StdCF";
        std::vector<std::pair<int, int>> bound;
        doc.makeCryptFilter = [&bound](const char* name) -> CDPKCryptFilter* {
            return std::strcmp(name, "StdCF") == 0 ? new CReversingFilter(bound) : nullptr;
        };
        ParsedText parsed(doc, text);
        CDPKValue array = parsed.Next(key, 1, 7, 0);
        CDPKValue first, dict, second;
        array.GetArray()->GetAt(first, 0);
        EXPECT_EQ(Bytes(first), "cb");
        // The filter shortened three bytes to two. The byte right after the new end must be zero,
        // not a remainder of the old content.
        EXPECT_EQ(first.GetString()->GetBytes()[2], 0);
        array.GetArray()->GetAt(dict, 1);
        dict.GetDict()->Get(second, DPKNames::S);
        EXPECT_EQ(Bytes(second), "zy");
        // One lookup and one binding for each string, both with 7 0, although the second string
        // sits in a dictionary inside the array.
        EXPECT_EQ(bound, (std::vector<std::pair<int, int>>{{7, 0}, {7, 0}}));
        EXPECT_EQ(doc.lookedUp, (std::vector<std::string>{"StdCF", "StdCF"}));
    }
    {
        // No filter of that name (StrF Identity): strings stay; a filter
        // that fails leaves an empty string.
        CPdfDocumentDouble doc;
        doc.securityVersion = 4;
        std::vector<std::pair<int, int>> bound;
        ParsedText parsed(doc, "(abc) (def)");
        EXPECT_EQ(Bytes(parsed.Next(key, 1, 1, 0)), "abc");
        // Installed between two calls on the same parser. It must take effect for "(def)", so the
        // filter is looked up when the string is parsed as a value.
        doc.makeCryptFilter = [&bound](const char*) -> CDPKCryptFilter* { return new CReversingFilter(bound, true); };
        EXPECT_EQ(Bytes(parsed.Next(key, 1, 1, 0)), "");
    }
}

TEST(ObjectParserTest, StreamBodies)
{
    CPdfDocumentDouble doc;
    CDPKValue length;
    // Object 9 0 holds the integer 5, the target of "/Length 9 0 R" below. Object 8 is not put
    // into the document, which makes it the missing one.
    CDPKInteger::Create(length, 9, 0, 5);
    doc.Put(9, 0, length);
    // The offset counts from the start of the text to the first data byte. In the first case
    // "<</Length 5>>" takes 13 bytes, "stream" 6 and CR LF 2, which gives 21. The length is the
    // one expected after correction: a declared 2 grows to 5, and 900000 is reduced to the 5 bytes
    // left in the file.
    const struct {
        const char* what;
        std::string text;
        bool stream;
        int32_t offset;
        int32_t length;
        std::string data = "HELLO";
    } cases[] = {
        {"declared length", "<</Length 5>>stream\r\nHELLO\r\nendstream", true, 21, 5},
        {"length by reference", "<</Length 9 0 R>>\nstream\nHELLO\nendstream", true, 25, 5},
        {"three bytes short", "<</Length 2>>stream\nHELLO\nendstream", true, 20, 5},
        {"past the end of the file", "<</Length 900000>>stream\nHELLO", true, 25, 5},
        // Without a usable Length the body runs to its endstream.
        {"real length", "<</Length 5.0>>stream\nHELLO\nendstream", true, 22, 5},
        {"name length", "<</Length /Five>>stream\nHELLO\nendstream", true, 24, 5},
        {"no length", "<<>>stream\nHELLO\nendstream", true, 11, 5},
        {"missing object", "<</Length 8 0 R>>stream\nHELLO\nendstream", true, 24, 5},
        {"no length, no endstream", "<<>>stream\nHELLO", true, 11, 5},
        // A dictionary written without its brackets still has its body.
        {"bare dictionary", "/Length 5 stream\nHELLO\nendstream", true, 17, 5},
        {"bare dictionary, no length", "/Type/X stream\nHELLO\nendstream", true, 15, 5},
        {"bare dictionary, body a keyword", "/Length 6 stream\nstream\nendstream", true, 17, 6, "stream"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ParsedText parsed(doc, c.text);
        CDPKValue value = parsed.Next(nullptr, 1, 4, 0);
        if (!c.stream) {
            EXPECT_EQ(value.GetTag(), kDPKTagError);
            continue;
        }
        ASSERT_EQ(value.GetTag(), kDPKTagStreamObject);
        // The cast relies on the tag asserted just above.
        const auto* stream = static_cast<const CDPKStream*>(value.GetObject());
        EXPECT_TRUE(stream->IsIndirect());
        EXPECT_EQ(stream->GetObjNum(), 4);
        EXPECT_EQ(stream->GetOwner(), &doc);
        EXPECT_EQ(stream->GetDataOffset(), c.offset);
        EXPECT_EQ(stream->GetDataLength(), c.length);
        // The dictionary belongs to the stream now: direct, and stating the
        // length the body is read with.
        EXPECT_FALSE(stream->GetDictValue().GetObject()->IsIndirect());
        CDPKValue length;
        stream->GetDict()->Get(length, DPKNames::Length);
        EXPECT_EQ(length.GetInteger(), c.length);
        EXPECT_FALSE(stream->HasKey());
        // OpenDecoded is not const, hence the cast. None of the dictionaries names a filter, so
        // the decoded bytes equal the raw ones.
        CDPKByteStream* data = const_cast<CDPKStream*>(stream)->OpenDecoded();
        ASSERT_NE(data, nullptr);
        data->Reset();
        // Zero filled and longer than the longest body, the six bytes of "stream", so the buffer
        // is always terminated and can be compared as text.
        char bytes[8] = {};
        int32_t count = 0;
        data->Read(bytes, int32_t(c.data.size()), &count);
        EXPECT_EQ(bytes, c.data);
        data->Release();
        // Tokens go on after the body.
        if (c.text.find("endstream") != std::string::npos)
            EXPECT_EQ(parsed.parser->GetCurrent().GetMarker(), kDPKMarkerEndStream);
        else
            EXPECT_EQ(parsed.parser->GetCurrent().GetTag(), kDPKTagEndOfInput);
    }
    // A stream inside an array: its data are not read as elements.
    ParsedText parsed(doc, "[<</Length 9>>stream\n1 2 ] 3 4\nendstream 7] 8");
    // The declared 9 covers "1 2 ] 3 4" exactly, so the bracket in the data must not close the
    // array. The three elements are the stream, the endstream keyword and 7.
    CDPKValue array = parsed.Next();
    ASSERT_TRUE(array.IsArray());
    ASSERT_EQ(array.GetArray()->GetCount(), 3);
    CDPKValue element;
    array.GetArray()->GetAtRaw(element, 0);
    EXPECT_EQ(element.GetTag(), kDPKTagStreamObject);
    array.GetArray()->GetAtRaw(element, 2);
    EXPECT_EQ(element.GetInteger(), 7);
    EXPECT_EQ(parsed.Next().GetInteger(), 8);
}

TEST(ObjectParserTest, StreamsOfOldEncryptionGetTheObjectKey)
{
    const uint8_t key[16] = {1, 2, 3, 4, 5};
    // The versions lie on both sides of 2.1: at 1.0 and 2.0 the stream carries the key itself, at
    // 4.0 it does not.
    for (double version : {1.0, 2.0, 4.0}) {
        CPdfDocumentDouble doc;
        doc.securityVersion = version;
        doc.keyBits = 40;
        ParsedText parsed(doc, "<</Length 5>>stream\nHELLO\nendstream");
        CDPKValue value = parsed.Next(key, 1, 4, 0);
        ASSERT_EQ(value.GetTag(), kDPKTagStreamObject);
        const auto* stream = static_cast<const CDPKStream*>(value.GetObject());
        EXPECT_EQ(stream->HasKey(), version < 2.1) << version;
        if (stream->HasKey()) {
            // 40 key bits make 5 bytes. They equal the start of the key passed in, so the object's
            // number has not been mixed in at this point.
            EXPECT_EQ(stream->GetKeyLength(), 5);
            EXPECT_EQ(std::memcmp(stream->GetKey(), key, 5), 0);
        }
    }
}

// CheckStreamLength takes the start of the data and a declared length and returns the length to
// use. With 8 declared, "89endstream" follows, exactly 11 bytes, so the end lies in the first
// small window; with 7 a longer scan has to find it. A line end before endstream is not counted.
// In "\n1 0 obj" the scan stops at "obj", 10 + 5 = 15 bytes in. A length that is too long, or for
// which no end is found, comes back unchanged.
TEST(ObjectParserTest, StreamLengthIsOnlyLengthened)
{
    CPdfDocumentDouble doc;
    const std::string data = "0123456789";
    const struct {
        const char* what;
        std::string after; // what follows the ten data bytes
        int declared;
        int checked;
    } cases[] = {
        {"exact, CR LF", "\r\nendstream", 10, 10},
        {"exact, LF", "\nendstream", 10, 10},
        {"exact, CR", "\rendstream", 10, 10},
        {"exact, no line end", "endstream", 10, 10},
        {"one short", "\nendstream", 9, 10},
        {"two short: end pattern within 11 bytes", "endstream", 8, 10},
        {"three short: found by the scan", "\nendstream", 7, 10},
        {"far short", "\r\nendstream", 0, 10},
        {"negative", "\nendstream", -5, 10},
        {"scan stops at the next object's text", "\n1 0 obj", 2, 15},
        {"too long is kept", "\nendstream", 15, 15},
        {"past the end of the data is kept", "", 40, 40},
        {"nothing found", std::string(200, 'x'), 4, 4},
        {"much too short: found past the scan window", std::string(300, ' ') + "\nendstream", 4, 310},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The /Length 1 in the text plays no part, since the declared length is passed as an
        // argument. The prefix is 13 + 6 + 1 = 20 bytes long, hence the start below.
        std::string text = "<</Length 1>>stream\n" + data + c.after;
        ParsedText parsed(doc, text);
        const int32_t start = 20;
        EXPECT_EQ(parsed.parser->CheckStreamLength(start, c.declared), c.checked);
        // The lexer is back at the start.
        EXPECT_EQ(parsed.Lexer()->Tell(), start);
        // Reading a byte confirms that the lexer really continues at the first data byte, and does
        // not just report that position.
        EXPECT_EQ(parsed.Lexer()->NextByte(), '0');
    }
    // The data itself may hold the words: "obj" in the data ends it early.
    ParsedText parsed(doc, "xxxxxxxxxx"
                           "12obj3\nendstream");
    // The word begins at offset 12, two bytes after the declared end of 10, and the scan meets it
    // before the endstream further on.
    EXPECT_EQ(parsed.parser->CheckStreamLength(0, 10), 12);
}

} // namespace

} // namespace ORVIA_UNITY_ID
