/*
 * Checks the reading and writing of XML property lists, in memory and on disk. Tables of small
 * documents fix the value or the error status that each must give, and a dictionary with the edge
 * values of each storable kind goes through the writer and back. Failure has a fixed result that
 * the tests rely on: a failed read leaves a null value, a failed write leaves an empty string, and
 * a failed file write leaves what was at the path.
 */
#include "Platform/Foundation/PlistCodec.h"

#include "Platform/Foundation/FoundationResult.h"
#include "support/common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ORVIA_UNITY_ID {

namespace {

using namespace pf;

// Encloses the body as it stands, without escaping. A body with two values therefore gives a
// document with two roots, and an empty body gives one with none.
std::string Wrap(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>";
}

// One of every kind a file holds, at the edges that matter.
CValue EveryKind()
{
    // The cast keeps the low eight bits, so index 37 gives 259 - 256 = 3. As 7 is odd, the 64
    // bytes all differ, and a swapped or lost byte shows.
    CData bytes;
    for (int i = 0; i < 64; ++i)
        bytes.push_back(static_cast<uint8_t>(i * 7));
    // The text holds a carriage return before its line feed. An XML parser turns a raw pair into
    // one line feed, so the writer must escape the return for it to survive. The reals include the
    // smallest positive double and the largest finite one, which need enough digits to read back
    // as the same number.
    return CValue::Dictionary({
        {u"text", CValue::Text(u"a < b & \"c\"\r\n\tend \u4E2D\U0001F600")},
        {u"empty", CValue::Text(u"")},
        {u"min", CValue::Integer(INT64_MIN)},
        {u"max", CValue::Unsigned(UINT64_MAX)},
        {u"zero", CValue::Integer(0)},
        {u"real", CValue::Real(0.1)},
        {u"tiny", CValue::Real(5e-324)},
        {u"big", CValue::Real(1.7976931348623157e308)},
        {u"yes", CValue::Boolean(true)},
        {u"no", CValue::Boolean(false)},
        {u"date", CValue::Date(1700000000)},
        {u"epoch2001", CValue::Date(978307200)},
        {u"year503", CValue::Date(-46278432000.0)}, // 0503-07-01: four digits of year
        {u"year1", CValue::Date(-62135596800.0)},
        {u"data", CValue::Data(bytes)},
        {u"nodata", CValue::Data({})},
        {u"list", CValue::Array({CValue::Integer(1), CValue::Array(), CValue::Dictionary()})},
        {u"\u00E9key", CValue::Dictionary({{u"nested", CValue::Integer(-1)}})},
    });
}

TEST(PlistCodecTest, ReadTable)
{
    struct Case {
        const char* name;
        std::string body;
        int status;
        CValue expected;
    };
    // 18446744073709551616 is 2^64, one past the largest unsigned value, and it is refused instead
    // of wrapping to 0. The wrapped data drops its white space to AAECAw==, which decodes to the
    // bytes 0, 1, 2, 3. Dates are seconds since 1970, so the start of 2001 is 978307200.
    const Case cases[] = {
        {"string", "<string>a &amp; &#x4E2D;</string>", kOk, CValue::Text(u"a & \u4E2D")},
        {"empty string", "<string/>", kOk, CValue::Text(u"")},
        {"cdata", "<string><![CDATA[<x>]]></string>", kOk, CValue::Text(u"<x>")},
        {"integer", "<integer> -42 </integer>", kOk, CValue::Integer(-42)},
        {"hex integer", "<integer>0x1F</integer>", kOk, CValue::Integer(31)},
        {"max unsigned", "<integer>18446744073709551615</integer>", kOk, CValue::Unsigned(UINT64_MAX)},
        {"past unsigned", "<integer>18446744073709551616</integer>", kFormatError, CValue()},
        {"past signed", "<integer>-9223372036854775809</integer>", kFormatError, CValue()},
        {"integer junk", "<integer>12a</integer>", kFormatError, CValue()},
        {"empty integer", "<integer/>", kFormatError, CValue()},
        {"real", "<real>1e+20</real>", kOk, CValue::Real(1e20)},
        {"real inf", "<real>inf</real>", kOk, CValue::Real(HUGE_VAL)},
        {"bool", "<array><true/><false/></array>", kOk, CValue::Array({CValue::Boolean(true), CValue::Boolean(false)})},
        {"data wrapped", "<data>\n\tAAEC\n\tAw==\n</data>", kOk, CValue::Data({0, 1, 2, 3})},
        {"data bad", "<data>AA*C</data>", kFormatError, CValue()},
        {"date", "<date>2001-01-01T00:00:00Z</date>", kOk, CValue::Date(978307200)},
        {"date no zone", "<date>2001-01-01T00:00:00</date>", kFormatError, CValue()},
        {"date month 13", "<date>2001-13-01T00:00:00Z</date>", kFormatError, CValue()},
        {"dict last key wins", "<dict><key>a</key><integer>1</integer><key>a</key><integer>2</integer></dict>", kOk,
         CValue::Dictionary({{u"a", CValue::Integer(2)}})},
        {"dict key without value", "<dict><key>a</key></dict>", kFormatError, CValue()},
        {"dict value without key", "<dict><integer>1</integer></dict>", kFormatError, CValue()},
        {"unknown element", "<float>1</float>", kFormatError, CValue()},
        {"two roots", "<true/><true/>", kFormatError, CValue()},
        {"nothing", "", kFormatError, CValue()},
        {"stray text", "<array>x<true/></array>", kFormatError, CValue()},
        {"element in string", "<string>a<b/></string>", kFormatError, CValue()},
        {"bad utf8", "<string>\xC3(</string>", kFormatError, CValue()},
        // A damaged file reads as nothing, never as the part before the damage.
        {"cut off", "<dict><key>a</key><integer>1</integer>", kFormatError, CValue()},
    };
    for (const Case& c : cases) {
        // Starting from 99 shows that a failed read resets the value to null; a reader that left
        // it alone would fail the second check.
        CValue value = CValue::Integer(99);
        EXPECT_EQ(ReadPlist(Wrap(c.body), value), c.status) << c.name;
        EXPECT_EQ(value, c.expected) << c.name;
    }
}

TEST(PlistCodecTest, RefusesBinaryEmptyAndEntities)
{
    CValue value;
    // The bplist00 prefix marks the binary form, which has its own status, apart from that of
    // damaged text.
    EXPECT_EQ(ReadPlist("bplist00\xD1\x01\x02", value), kNotSupported);
    EXPECT_EQ(ReadPlist("", value), kFormatError);
    EXPECT_EQ(ReadPlist("<plist><string>x", value), kFormatError);
    // A declared entity is neither expanded nor loaded from outside.
    const std::string withEntity =
        "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY e SYSTEM \"file:///etc/passwd\"><!ENTITY f \"boom\">]>"
        "<plist><string>&e;&f;</string></plist>";
    // Both a refusal and a successful read are accepted here. What matters is that neither the
    // content of the file named by e nor the text of f gets into the value, so the check for f
    // stands outside the condition.
    if (ReadPlist(withEntity, value) == kOk) {
        EXPECT_EQ(value.AsText().find(u"root"), std::u16string::npos);
    }
    EXPECT_EQ(value.AsText().find(u"boom"), std::u16string::npos);
}

TEST(PlistCodecTest, BoundsDepthAndSize)
{
    std::string deep;
    // Each opened array is closed again, so the document is well formed and its depth alone can be
    // the ground for refusal.
    for (int i = 0; i < 100000; ++i)
        deep += "<array>";
    for (int i = 0; i < 100000; ++i)
        deep += "</array>";
    CValue value;
    EXPECT_EQ(ReadPlist(Wrap(deep), value), kTooDeep);
    EXPECT_TRUE(value.IsNull());
    CPlistLimits limits;
    // The 100 letters alone exceed 64 bytes, whatever the wrapper adds.
    limits.maxBytes = 64;
    EXPECT_EQ(ReadPlist(Wrap("<string>" + std::string(100, 'x') + "</string>"), value, limits), kTooLarge);
}

TEST(PlistCodecTest, EveryKindRoundTrips)
{
    std::string bytes;
    ASSERT_EQ(WritePlist(EveryKind(), bytes), kOk);
    CValue back;
    ASSERT_EQ(ReadPlist(bytes, back), kOk);
    EXPECT_EQ(back, EveryKind());
    // Keys come out sorted.
    EXPECT_LT(bytes.find("<key>big</key>"), bytes.find("<key>data</key>"));
    // The real is written in its short form, not as 0.10000000000000001, and still reads back as
    // the same double.
    EXPECT_NE(bytes.find("<real>0.1</real>"), std::string::npos);
    // Years below 1000 are padded with zeros to four digits.
    EXPECT_NE(bytes.find("<date>0503-07-01T00:00:00Z</date>"), std::string::npos);
    EXPECT_NE(bytes.find("<date>0001-01-01T00:00:00Z</date>"), std::string::npos);
}

TEST(PlistCodecTest, WriteRefusesWhatAFileCannotHold)
{
    // A value that cannot be stored spoils the array or dictionary around it. U+0007 is not
    // allowed in XML 1.0, a lone surrogate has no UTF-8 form, and 1e18 seconds lies over thirty
    // billion years ahead, far past a four-digit year.
    const CValue refused[] = {
        CValue(),
        CValue::Array({CValue::Rect({})}),
        CValue::Dictionary({{u"p", CValue::Point({})}}),
        CValue::Object(std::make_shared<int>(1)),
        CValue::Text(u"bell\u0007"),
        CValue::Text(std::u16string(1, char16_t(0xD800))),
        CValue::Date(1e18),
    };
    for (const CValue& v : refused) {
        std::string bytes = "old";
        EXPECT_EQ(WritePlist(v, bytes), kNotRepresentable);
        EXPECT_TRUE(bytes.empty());
    }
}

// Counts the entries of a folder without "." and "..". A folder that cannot be opened counts as 0.
size_t EntryCount(const std::string& folder)
{
    size_t n = 0;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            n += std::string(e->d_name) != "." && std::string(e->d_name) != "..";
        closedir(d);
    }
    return n;
}

TEST(PlistCodecTest, FailedAtomicWriteLeavesTheOldFileWhole)
{
    ScratchFolder scratch;
    const std::string path = scratch.Join("prefs.plist");
    ASSERT_EQ(WritePlistFile(CValue::Dictionary({{u"a", CValue::Integer(1)}}), path), kOk);
    const std::string before = ScratchFolder::ReadFile(path);

    // A value the format cannot hold writes nothing.
    EXPECT_EQ(WritePlistFile(CValue::Array({CValue()}), path), kNotRepresentable);
    EXPECT_EQ(ScratchFolder::ReadFile(path), before);

    // The rename cannot replace a folder: the folder and its content stay,
    // and no temporary file is left beside it.
    const std::string folderTarget = scratch.Join("taken");
    ASSERT_EQ(mkdir(folderTarget.c_str(), 0700), 0);
    scratch.WriteFile("taken/inside", "keep");
    EXPECT_EQ(WritePlistFile(CValue::Integer(1), folderTarget), kIOError);
    EXPECT_EQ(ScratchFolder::ReadFile(folderTarget + "/inside"), "keep");
    // The two entries are prefs.plist and taken; a temporary file left behind would make three.
    EXPECT_EQ(EntryCount(scratch.Path()), 2u);

    // A folder that does not exist gets no file.
    EXPECT_EQ(WritePlistFile(CValue::Integer(1), scratch.Join("none/x.plist")), kIOError);
    // This overload returns the value itself. A missing file and an empty one both give null, so a
    // caller who must tell them apart from each other needs the overload that returns a status.
    EXPECT_EQ(ReadPlistFile(path), CValue::Dictionary({{u"a", CValue::Integer(1)}}));
    EXPECT_TRUE(ReadPlistFile(scratch.Join("missing.plist")).IsNull());
    scratch.WriteFile("empty.plist", "");
    EXPECT_TRUE(ReadPlistFile(scratch.Join("empty.plist")).IsNull());
}

// Our file through Python's plistlib (read, then written again) and back.
TEST(PlistCodecTest, PythonPlistlibReadsAndWritesOurFiles)
{
    if (access("/usr/bin/python3", X_OK) != 0)
        GTEST_SKIP() << "Debian's python3 is not installed";
    ScratchFolder scratch;
    const std::string ours = scratch.Join("ours.plist");
    const std::string theirs = scratch.Join("theirs.plist");
    ASSERT_EQ(WritePlistFile(EveryKind(), ours), kOk);
    const std::string command = "/usr/bin/python3 -c \"import plistlib,sys; "
                                "d=plistlib.load(open(sys.argv[1],'rb')); "
                                "plistlib.dump(d, open(sys.argv[2],'wb'), sort_keys=False)\" " +
                                ours + " " + theirs;
    // An exception in the load or the dump makes Python exit with a non-zero status, which stops
    // the test before it reads a missing or partial file.
    ASSERT_EQ(std::system(command.c_str()), 0);
    CValue back;
    ASSERT_EQ(ReadPlistFile(theirs, back), kOk);
    // plistlib turns a lone carriage return into a line feed; everything
    // else survives exactly.
    CValue expected = EveryKind();
    // The pair of carriage return and line feed comes back as one line feed, so this text is one
    // character shorter.
    expected.Set(u"text", CValue::Text(u"a < b & \"c\"\n\tend \u4E2D\U0001F600"));
    EXPECT_EQ(back, expected);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
