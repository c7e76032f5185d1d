// The bytes every value class writes, and the counts they return.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/MarkerObject.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfScalars.h"
#include "Engine/PDF/Object/PdfString.h"
#include "Engine/PDF/Object/PdfValue.h"
#include "support/pdf/MemoryFileOp.h"
#include "support/pdf/PdfDocumentDouble.h"

namespace ORVIA_UNITY_ID {

namespace {

// What value writes, checked against the count it returns.
std::string Written(const CDPKValue& value)
{
    // The count check does not end the test, so a wrong count is reported and the bytes still
    // reach the caller's own comparison.
    MemoryFileOp file({});
    const int count = value.Write(&file);
    const std::vector<uint8_t>& bytes = file.Bytes();
    EXPECT_EQ(count, int(bytes.size()));
    return std::string(bytes.begin(), bytes.end());
}

// Number -1 leaves the object direct, so no obj frame surrounds it. The heap form and the inline
// form print differently: 1.5 gives "1.5 " from here and "1.500000 " from SetReal in InlineValues.
CDPKValue Real(double v)
{
    CDPKValue value;
    CDPKReal::Create(value, -1, 0, v);
    return value;
}

// The length is passed on its own, so zero bytes inside the text are kept. Hex or literal form is
// a flag set after creation; the held bytes are the same in both cases.
CDPKValue String(const std::string& bytes, bool hex = false)
{
    CDPKValue value;
    CDPKString::Create(value, nullptr, 0, 0, 0, reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()));
    value.GetString()->SetHex(hex);
    return value;
}

// With the defaults the dictionary is direct and is written in place wherever it is stored. A
// nonzero indirect together with a number makes containers write a reference to it instead.
CDPKValue Dict(CPdfDocumentDouble& doc, int indirect = 0, int number = 0)
{
    CDPKValue value;
    CDPKDict::Create(value, &doc, uint8_t(indirect), number, 0);
    return value;
}

CDPKValue Array(CPdfDocumentDouble& doc)
{
    CDPKValue value;
    CDPKArray::Create(value, &doc, 0, 0, 0);
    return value;
}

struct WriteCase {
    const char* what;
    CDPKValue value;
    std::string bytes;
};

TEST(ObjectWriterTest, InlineValues)
{
    // The setters change an existing value, so the values are prepared here and then copied into
    // the table below.
    CDPKValue v[12];
    v[0].SetNull();
    v[1].SetInteger(-5);
    v[2].SetReal(1.5);
    v[3].SetBool(true);
    v[4].SetBool(false);
    v[5].SetName(DPKNames::Type);
    v[6].SetRef(3, 1);
    // Three characters of a keyword are written: "abcd" comes out as "abc ".
    v[7].SetKeyword("abcd");
    v[8].SetKeyword("");
    v[9].SetEndOfInput();
    v[10].SetMarker(kDPKMarkerObj);
    v[11].SetErrorToken();
    // The trailing space keeps a token apart from whatever follows it. The kinds that have no text
    // form write nothing at all, not even that space, and return 0.
    const WriteCase cases[] = {
        {"null", v[0], "null "},
        {"integer", v[1], "-5 "},
        {"inline real: single precision, six decimals", v[2], "1.500000 "},
        {"true", v[3], "true "},
        {"false", v[4], "false "},
        {"name", v[5], "/Type "},
        {"reference", v[6], "3 1 R "},
        {"keyword", v[7], "abc "},
        {"empty keyword", v[8], ""},
        {"none", CDPKValue(), ""},
        {"end of input", v[9], ""},
        {"marker", v[10], ""},
        {"error token", v[11], ""},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Written(c.value), c.bytes);
    }
}

TEST(ObjectWriterTest, Reals)
{
    // Values are rounded to three decimals and trailing zeros are dropped, along with a point left
    // bare: 3.14159 becomes 3.142 and 2.0 becomes 2. At 0.0005 rounding still gives 0.001; just
    // below it, 0.00049 would round to 0, so its own digits are written. Those stop after three
    // significant ones, as in 0.000123 for 0.00012345, and 1e-20 is too small to show and gives 0.
    const struct {
        double value;
        const char* bytes;
    } cases[] = {
        {1.5, "1.5 "},
        {2.0, "2 "},
        {-0.25, "-0.25 "},
        {100.0, "100 "},
        {3.14159, "3.142 "},
        {0.0, "0 "},
        {-1234.5678, "-1234.568 "},
        {0.0005, "0.001 "},
        {0.00049, "0.00049 "},
        // Below what three decimals show, the value keeps its first digits
        // instead of becoming 0.
        {0.0004, "0.0004 "},
        {-0.0004, "-0.0004 "},
        {0.0000001, "0.0000001 "},
        {0.00012345, "0.000123 "},
        {1e-20, "0 "},
        {2147483647.0, "2147483647 "},
        // Beyond 32 bits whole digits would read back as a saturated
        // integer: the point keeps them a real.
        {2147483648.0, "2147483648. "},
        {-4294967296.0, "-4294967296. "},
        {5e9 + 0.25, "5000000000.25 "},
        {1e300, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string bytes = Written(Real(c.value));
        // The nearest double to 1e300 is not a 1 followed by plain zeros, so that case checks the
        // length and not the digits.
        if (c.bytes != nullptr)
            EXPECT_EQ(bytes, c.bytes);
        else
            EXPECT_EQ(bytes.size(), 303u); // 1 and 300 digits, the point, a space
    }
}

TEST(ObjectWriterTest, Names)
{
    CPdfDocumentDouble doc;
    const std::string long127(127, 'n');
    // Bytes outside the printable range 0x21 to 0x7e, the delimiters and # itself are written as #
    // and two lowercase hex digits. So a space (0x20) becomes #20 and 0x7f becomes #7f, while ~
    // (0x7e) stays as it is.
    const struct {
        const char* what;
        std::string name;
        std::string bytes;
    } cases[] = {
        {"plain", "Type", "/Type "},
        {"space", "A B", "/A#20B "},
        {"delimiters and #", "#%()/<>[]{}", "/#23#25#28#29#2f#3c#3e#5b#5d#7b#7d "},
        {"controls and high bytes", "\x01\x1f\x7f\x80\xff~!", "/#01#1f#7f#80#ff~! "},
        // A value that wrote nothing would leave its key without a value.
        {"127 bytes, written whole", long127, "/" + long127 + " "},
        {"empty", "", "/ "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CDPKValue name;
        // Each name goes through three paths that must agree: an inline value, a count without
        // output, and an indirect name object.
        name.SetName(doc.Name(c.name.c_str()));
        EXPECT_EQ(Written(name), c.bytes);
        // With no file to write to, WriteName still returns the length the name would take,
        // escapes and trailing space included: 7 for "A B", written as "/A#20B ".
        EXPECT_EQ(CDPKValue::WriteName(nullptr, doc.Name(c.name.c_str())), int(c.bytes.size()));
        CDPKValue object;
        CDPKNameObject::Create(object, 4, 0, doc.Name(c.name.c_str()));
        // The name keeps its trailing space inside the frame, so endobj follows a space here and
        // not a carriage return.
        EXPECT_EQ(Written(object), "4 0 obj\r" + c.bytes + "endobj\r");
    }
}

TEST(ObjectWriterTest, Strings)
{
    // Lengths are given where a text holds a zero byte, which would otherwise end it. The UTF-16
    // literals are split after \xff because the hex escape would take the following letter a as
    // one more digit. In that case the 7 bytes become 10: the two outer parentheses and one
    // backslash are added, while 07 and 00 stay raw instead of turning into octal. No string ends
    // in a space, since its closing ) or > already separates it.
    const struct {
        const char* what;
        std::string bytes;
        bool hex;
        std::string written;
    } cases[] = {
        {"escapes", std::string("a(b\x07", 4), false, "(a\\(b\\007)"},
        {"controls", "\b\t\n\f\r)\\", false, "(\\b\\t\\n\\f\\r\\)\\\\)"},
        {"octal for the rest", std::string("\x00\x1f\x7f\xff", 4), false, "(\\000\\037\\177\\377)"},
        {"UTF-16 keeps its bytes",
         std::string("\xfe\xff"
                     "a(b\x07\x00",
                     7),
         false,
         std::string("(\xfe\xff"
                     "a\\(b\x07\x00)",
                     10)},
        {"empty", "", false, "()"},
        {"hex", std::string("\x0a\xff\x00", 3), true, "<0AFF00>"},
        {"empty hex", "", true, "<>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Written(String(c.bytes, c.hex)), c.written);
    }
}

TEST(ObjectWriterTest, IndirectFrame)
{
    // The file already holds four bytes, so the test can tell the bytes Write adds from those that
    // were there.
    MemoryFileOp file({'%', 'P', 'D', 'F'});
    file.Seek(0, 2);
    CDPKValue integer;
    CDPKInteger::Create(integer, 7, 0, 12);
    // Taken after the test's own Seek, so the difference below counts the seeks made by Write
    // alone, which must be one.
    const int seeks = file.SeekCalls();
    // 18 is 8 for "7 0 obj\r", 3 for "12\r" and 7 for "endobj\r"; the four bytes already in the
    // file are not counted.
    EXPECT_EQ(integer.Write(&file), 18);
    EXPECT_EQ(file.SeekCalls(), seeks + 1);
    EXPECT_EQ(std::string(file.Bytes().begin() + 4, file.Bytes().end()), "7 0 obj\r12\rendobj\r");

    CPdfDocumentDouble doc;
    CDPKValue array;
    CDPKArray::Create(array, &doc, 1, 4, 1);
    EXPECT_EQ(Written(array), "4 1 obj\r[ ] endobj\r");
    CDPKValue real;
    CDPKReal::Create(real, 5, 0, 2.5);
    EXPECT_EQ(Written(real), "5 0 obj\r2.5 endobj\r");
    CDPKValue ref;
    // The first pair, 6 0, is the object's own identity and goes into the frame. The second pair,
    // 3 2, is the target and becomes the body.
    CDPKRef::CreateIndirect(ref, 6, 0, 3, 2);
    EXPECT_EQ(Written(ref), "6 0 obj\r3 2 R endobj\r");
    // A direct integer object (made indirect, then made direct again).
    integer.MakeDirect();
    EXPECT_EQ(Written(integer), "12 ");
    // Marker objects write nothing.
    CDPKValue marker;
    marker.SetObject(kDPKTagMarker | 1, CDPKMarkerObject::Get(3));
    EXPECT_EQ(Written(marker), "");
}

TEST(ObjectWriterTest, ArraysAndDictionaries)
{
    // Declared before the values that keep a pointer to it as their owner, so it is destroyed
    // after them.
    CPdfDocumentDouble doc;
    CDPKValue array = Array(doc);
    array.GetArray()->Append(PdfInteger(1));
    array.GetArray()->Append(Real(2.5));
    array.GetArray()->Append(CDPKValue::Null());
    EXPECT_EQ(Written(array), "[ 1 2.5 null ] ");

    CDPKValue page = Dict(doc);
    page.GetDict()->Set(DPKNames::Type, PdfName(DPKNames::Page));
    // The parts are "<<", the key with a space, the name with its own space, and "\r>>\r". An
    // empty dictionary gets none of the line ends and is just "<<>>".
    EXPECT_EQ(Written(page), "<</Type /Page \r>>\r");
    EXPECT_EQ(Written(Dict(doc)), "<<>>");

    // Indirect objects inside containers are written as references; in a
    // dictionary without the trailing space.
    CDPKValue parent = Dict(doc, 1, 3);
    CDPKValue kid = Dict(doc);
    kid.GetDict()->Set(DPKNames::Parent, parent);
    kid.GetDict()->Set(DPKNames::Type, PdfName(DPKNames::Page));
    EXPECT_EQ(Written(kid), "<</Parent 3 0 R/Type /Page \r>>\r");
    // With Type gone the reference is the last entry, and the carriage return before >> is what
    // ends it.
    kid.GetDict()->Remove(DPKNames::Type);
    EXPECT_EQ(Written(kid), "<</Parent 3 0 R\r>>\r");
    CDPKValue kids = Array(doc);
    kids.GetArray()->Append(parent);
    kids.GetArray()->Append(page);
    kids.GetArray()->Append(Array(doc));
    // Nested containers keep their own endings, so the direct page ends in ">>\r" and the empty
    // array in "] " before the outer bracket closes. The reference has its space here, unlike in a
    // dictionary.
    EXPECT_EQ(Written(kids), "[ 3 0 R <</Type /Page \r>>\r[ ] ] ");

    // Keys: escaped like names, of any length; an empty key is a slash.
    CDPKValue keys = Dict(doc);
    const std::string long200(200, 'k');
    keys.GetDict()->Set(doc.Name("A B"), PdfInteger(1));
    keys.GetDict()->Set(doc.Name(long200.c_str()), PdfInteger(2));
    keys.GetDict()->Set(doc.Name(""), PdfInteger(3));
    // These checks search for each entry by itself, because the order of the keys is the subject
    // of the next block.
    const std::string written = Written(keys);
    EXPECT_NE(written.find("/A#20B 1 "), std::string::npos);
    EXPECT_NE(written.find("/" + long200 + " 2 "), std::string::npos);
    EXPECT_NE(written.find("/ 3 "), std::string::npos);

    // Keys go out in text order whatever the order (and so the addresses)
    // their pool copies were made in; built-in keys fall in between.
    const struct {
        const char* what;
        std::vector<const char*> keys;
    } orders[] = {
        {"ascending", {"Aa", "Mm", "Zz", "OrviaGS_10", "OrviaGS_2"}},
        {"descending", {"Zz", "OrviaGS_2", "OrviaGS_10", "Mm", "Aa"}},
        {"mixed", {"Mm", "OrviaGS_10", "Aa", "Zz", "OrviaGS_2"}},
    };
    for (const auto& order : orders) {
        SCOPED_TRACE(order.what);
        // Each order needs a new document, since names pooled by an earlier order would be found
        // again and not be created in the order under test.
        CPdfDocumentDouble fresh;
        CDPKValue dict = Dict(fresh);
        dict.GetDict()->Set(DPKNames::ca, PdfInteger(0));
        dict.GetDict()->Set(DPKNames::Type, PdfName(DPKNames::Page));
        // The value is the code of the key's first letter (A is 65, O is 79), so the expected text
        // also shows that each value stayed with its key.
        for (const char* key : order.keys)
            dict.GetDict()->Set(fresh.Name(key), PdfInteger(int(key[0])));
        EXPECT_EQ(Written(dict),
                  "<</Aa 65 /Mm 77 /OrviaGS_10 79 /OrviaGS_2 79 /Type /Page /Zz 90 /ca 0 \r>>\r");
    }

    // Values that write nothing leave their key out, so no key pairs with
    // the next key.
    CDPKValue junk = Dict(doc);
    CDPKValue error;
    error.SetErrorToken();
    junk.GetDict()->Set(DPKNames::A, error);
    CDPKValue marker;
    marker.SetObject(kDPKTagMarker | 1, CDPKMarkerObject::Get(1));
    junk.GetDict()->Set(DPKNames::B, marker);
    junk.GetDict()->Set(DPKNames::C, PdfInteger(4));
    EXPECT_EQ(Written(junk), "<</C 4 \r>>\r");
    // The entries A and B are still stored, yet the result is the text of an empty dictionary. The
    // line end before >> therefore depends on an entry having been written, not on the number of
    // entries.
    junk.GetDict()->Remove(DPKNames::C);
    EXPECT_EQ(Written(junk), "<<>>");
}

} // namespace

}  // namespace ORVIA_UNITY_ID
