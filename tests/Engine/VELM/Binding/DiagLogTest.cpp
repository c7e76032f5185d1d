/*
 * Checks how the log turns a code and its arguments into a message, and which part path and
 * element path each entry gets. Entries are recorded only while the log is enabled. A part path
 * comes from the call or else from the location set at that moment, and the element path is added
 * afterwards to the newest entry. The message is put together when it is first read and then
 * stays, so the element path has to be set before that.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Engine/VELM/Binding/DiagLog.h"

namespace ORVIA_UNITY_ID {

namespace {

// Pairs a code with its finished wording. The wording also shows which argument the code uses: Foo
// where it takes the text, 42 where it takes the integer, and neither where it has no placeholder.
struct Row {
    int code;
    const wchar_t* message; // with the text argument Foo and the integer 42
};

// The order does not matter, as each row is tried on a log of its own. The numbering has gaps, and
// a test further down relies on 1112 and 1165 being among them; giving either a row means changing
// that test.
const Row kRows[] = {
    {1001, L"Generic XML parsing error."},
    {1002, L"XML attribute \"Foo\" is unexpected."},
    {1003, L"XML element \"Foo\" is unexpected."},
    {1004, L"XML text node is unexpected."},
    {1005, L"XML attribute \"Foo\" is deprecated."},
    {1006, L"XML element \"Foo\" is deprecated."},
    {1007, L"Duplicated XML attribute \"Foo\"."},
    {1008, L"Duplicated XML element \"Foo\"."},
    {1009, L"Missing required XML attribute \"Foo\"."},
    {1010, L"Missing required XML element \"Foo\"."},
    {1011, L"Missing required XML text."},
    {1012, L"XML file is not well-formed."},
    {1021, L"Invalid XML root element."},
    {1022, L"Error when parsing XML attribute \"Foo\"."},
    {1023, L"Error when parsing XML element \"Foo\"."},
    {1024, L"Error when parsing XML text node."},
    {1030, L"Text object 42 has specified invalid Font. Default font is used."},
    {1031, L"Text object 42 contains error in CGTransform."},
    {1032, L"Text object 42 has invalid Size."},
    {1040, L"ColorSpace object 42 has an empty Palette."},
    {1041, L"ColorSpace object 42 has unmatched color count in palette."},
    {1050, L"Embedded Font Cluster 42 has invalid filename."},
    {1051, L"Error when parsing font 42 in Embedded Font Cluster."},
    {1052, L"Font object 42 has specified invalid Embedded Font Cluster."},
    {1053, L"Font object 42 has specified invalid Size."},
    {1054, L"Font object 42 has no name."},
    {1060, L"Path object 42 contains no data."},
    {1061, L"Path object 42 has no Start point."},
    {1062, L"Path object 42 has invalid AbbreviatedData."},
    {1063, L"Path object 42 has invalid Width/Height in Rect operation."},
    {1064, L"Path object 42 has invalid Radius in Ellipse operation."},
    {1065, L"Path object 42 has invalid Eccentricity in Ellipse operation."},
    {1070, L"Shading object 42 has specified invalid ColorSpace."},
    {1071, L"Shading object 42 has insufficient data."},
    {1072, L"Shading object 42 has redundant data."},
    {1073, L"Radial Shading object 42 has invalid Eccentricity."},
    {1074, L"Shading object 42 has invalid Function."},
    {1080, L"Pattern object 42 has invalid Size."},
    {1081, L"Pattern object 42 has invalid Cell data."},
    {1082, L"Pattern object 42 has invalid Step."},
    {1090, L"Action object has no Action Type."},
    {1091, L"Action object has no Area in Region."},
    {1092, L"Action object has no FileLoc."},
    {1093, L"Action object has no URL."},
    {1094, L"Action object has no Script."},
    {1100, L"Video object 42 has invalid Border style."},
    {1101, L"Video object 42 has invalid Poster data."},
    {1102, L"Video object 42 has invalid UnitSize data."},
    {1103, L"Video object 42 has invalid Size data."},
    {1104, L"Video object 42 has invalid FileLoc data."},
    {1110, L"Composite Graphic Unit 42 has invalid Size."},
    {1111, L"Composite Graphic Unit 42 has invalid Mask."},
    {1120, L"Image File Cluster 42 has invalid filename."},
    {1121, L"Error when parsing Image File Cluster 42."},
    {1122, L"Image object 42 has invalid Data."},
    {1123, L"Image object 42 has invalid Size."},
    {1124, L"Image object 42 has invalid UnitSize."},
    {1130, L"GraphicRef is referring invalid GraphicUnit 42."},
    {1131, L"GraphicRef is referring invalid DrawParam 42."},
    {1132, L"Clip is referring invalid GraphicUnit 42."},
    {1133, L"Clip is referring invalid DrawParam 42."},
    {1134, L"Script object is referring invalid Script 42."},
    {1135, L"GraphicRef 42 has invalid Boundary."},
    {1140, L"Forms contains no Form."},
    {1141, L"Form 42 has no Name."},
    {1142, L"Form 42 has no FormData."},
    {1143, L"Form 42 has no DefaultFormData."},
    {1144, L"Form 42 has invalid FormData."},
    {1145, L"Form 42 has invalid DefaultFormData."},
    {1146, L"Form 42 has duplicated Name with another one."},
    {1147, L"Form 42 has invalid characters in Name."},
    {1150, L"ControlStyle has no Name."},
    {1151, L"ControlStyle \"Foo\" is invalid."},
    {1152, L"ControlStyle \"Foo\" has duplicated Name with another one."},
    {1160, L"Control 42 references invalid TextObj in Caption."},
    {1161, L"RadioGroup 42 has no Radio element."},
    {1162, L"DropdownList 42 has no Item."},
    {1163, L"ListBox 42 has no Item."},
    {1164, L"Control 42 missing Binding."},
    {1166, L"DropdownList 42 has invalid ItemHeight."},
    {1167, L"ListBox 42 has invalid ItemHeight."},
    {1170, L"Invalid Resource file."},
    {1171, L"Resource contains duplicate Unit ID 42."},
    {1180, L"Failed to parse Document root."},
    {1181, L"Invalid Structure Root."},
    {1182, L"Missing DocRoot Loc."},
    {1190, L"Piece \"Foo\" has no Reference Block List or Reference Obj List."},
    {1191, L"StyleTable missing Loc."},
    {1192, L"Marker Value error."},
    {1193, L"Piece has invalid LineCount 42 in CombineLines."},
    {1200, L"Table 42 has error Size."},
    {1201, L"Table 42 has error Grid Size."},
    {1202, L"Table 42 has error Row data."},
    {1210, L"ColorSpace 42 has error BPC."},
    {1211, L"ColorSpace 42 has invalid BPC. Using default BPC."},
    {1220, L"Animation 42 missing To or By."},
    {1221, L"Animation 42 has no Attribute Name."},
    {1222, L"Animation 42 has no corresponding GraphicREF."},
    {1223, L"Animation 42 has invalid Animation OP."},
    {1240, L"Audio 42 has error Size."},
    {1241, L"Audio 42 has no FileLoc."},
    {1250, L"Outline has no Title."},
    {1260, L"Annotation has no Modify Date."},
    {1261, L"Annotation has no Creator."},
};

// The marker text keeps a missing entry apart from one whose message is empty, which is a valid
// result for unknown codes. Reading through this helper also settles the message, so a test must
// set the element path before it calls it.
std::wstring MessageOf(CXEKDiagLog& log, int index)
{
    const CXEKDiagEntry* entry = log.EntryAt(index);
    return entry != nullptr ? std::wstring(entry->message.GetString()) : L"<none>";
}

// A new log records nothing until it is switched on. Returning the log lets a test enable it and
// add its first entry in one expression.
CXEKDiagLog& Enabled(CXEKDiagLog& log)
{
    log.enabled = true;
    return log;
}

// Every row of the message table, with its argument in place and the
// element path appended.
TEST(CXEKDiagLogTest, EveryMessageOfTheTable)
{
    // A row dropped by mistake would otherwise go unnoticed, since the loop tests only what is
    // listed. A new message needs both its row and a higher count here.
    EXPECT_EQ(std::size(kRows), 104u);
    for (const Row& row : kRows) {
        CXEKDiagLog log;
        // Each code gets both the text and the integer, and its wording picks the one it needs.
        // The part path is passed as well but must not turn up in the message, which ends with the
        // element path alone.
        Enabled(log).Add(kXEKDiagError, row.code, L"Foo", L"/Doc_0/Page_1/Content.xml", 42);
        log.SetLastEntryPath(L"/Page/Content");
        EXPECT_EQ(MessageOf(log, 0), std::wstring(row.message) + L" XPath: \"/Page/Content\".") << row.code;
    }
}

TEST(CXEKDiagLogTest, CodesWithoutARowGiveOnlyTheSuffix)
{
    // The first two codes lie in gaps between rows and the others outside the listed range. An
    // unknown code is still recorded as an entry; it just has no wording.
    for (int code : {1112, 1165, 3054, 0, 99999}) {
        CXEKDiagLog log;
        Enabled(log).ErrorWithIndex(code, 7);
        // The same error is added twice so that only the second, being the newest, receives the
        // path. The first stays wholly empty, and the second shows that the suffix keeps its
        // leading blank even with no text before it.
        Enabled(log).ErrorWithIndex(code, 7);
        log.SetLastEntryPath(L"/A");
        EXPECT_EQ(MessageOf(log, 0), L"") << code;
        EXPECT_EQ(MessageOf(log, 1), L" XPath: \"/A\".") << code;
    }
}

TEST(CXEKDiagLogTest, ArgumentsThatDoNotFitThePlaceholder)
{
    CXEKDiagLog log;
    // No element path is set in this test, so these messages end without the suffix. An integer
    // that finds no placeholder is dropped, and null text becomes an empty name between the
    // quotes.
    Enabled(log).WarningWithIndex(1260, 12345); // integer, no placeholder
    log.ErrorWithText(1002, nullptr, nullptr);  // null text
    log.ErrorWithIndex(1141, 3);                // stays as written
    EXPECT_EQ(MessageOf(log, 0), L"Annotation has no Modify Date.");
    EXPECT_EQ(MessageOf(log, 1), L"XML attribute \"\" is unexpected.");
    EXPECT_EQ(MessageOf(log, 2), L"Form 3 has no Name.");
}

// Names come from the book: a message is as long as it needs to be.
TEST(CXEKDiagLogTest, LongNamesAreFormattedWhole)
{
    // Together the name and the path come to about 8000 characters, so a message built in a
    // smaller fixed buffer would be cut short and fail the comparison.
    const std::wstring name(5000, L'x');
    const std::wstring path = L"/" + std::wstring(3000, L'p');
    CXEKDiagLog log;
    Enabled(log).ErrorWithText(1003, name.c_str(), nullptr);
    log.SetLastEntryPath(path.c_str());
    EXPECT_EQ(MessageOf(log, 0), L"XML element \"" + name + L"\" is unexpected. XPath: \"" + path + L"\".");
}

TEST(CXEKDiagLogTest, LevelsPartPathsAndTheRecordHandedOut)
{
    CXEKDiagLog log;
    log.SetLocation(L"/ignored.xml"); // disabled: no effect
    log.ErrorWithText(1003, L"X", nullptr);
    EXPECT_EQ(log.GetCount(), 0);
    // This entry is the first to be kept, since the one before it was added while the log was off.
    // Its location is empty because the earlier SetLocation was ignored too, not saved for later.
    Enabled(log).ErrorWithText(1003, L"X", nullptr);
    EXPECT_EQ(log.GetLocation(), L"");
    // A location applies to the entries added after it; the one already in the log keeps its empty
    // path.
    log.SetLocation(L"/Doc_0/Document.xml");
    log.FatalWithText(1001, nullptr, nullptr);
    // A part path given with the call wins for this entry only. The next one goes back to the set
    // location.
    log.WarningWithText(1005, L"Old", L"/Other.xml");
    log.ErrorWithIndex(1171, 8);
    log.WarningWithIndex(1211, 9);
    // Here the level is given as a number: 1 is a warning, 2 an error and 3 fatal, as the expected
    // rows show. The empty part path is treated like a null one, so the entry takes the set
    // location.
    log.Add(2, 1004, nullptr, L"", 0);
    ASSERT_EQ(log.GetCount(), 6);

    const struct {
        int level;
        int code;
        const wchar_t* part;
    } expected[] = {{2, 1003, L""},
                    {3, 1001, L"/Doc_0/Document.xml"},
                    {1, 1005, L"/Other.xml"},
                    {2, 1171, L"/Doc_0/Document.xml"},
                    {1, 1211, L"/Doc_0/Document.xml"},
                    {2, 1004, L"/Doc_0/Document.xml"}};
    for (int i = 0; i < 6; ++i) {
        XEKDiagRecord record;
        ASSERT_TRUE(log.GetEntry(i, &record));
        // GetEntry hands out the two strings as arrays that the caller has to free with delete[].
        // Taking them over right away keeps the checks below from leaking them.
        std::unique_ptr<wchar_t[]> part(record.partPath);
        std::unique_ptr<wchar_t[]> message(record.message);
        EXPECT_EQ(record.level, expected[i].level) << i;
        EXPECT_EQ(record.code, expected[i].code) << i;
        EXPECT_EQ(std::wstring(part.get()), expected[i].part) << i;
        EXPECT_EQ(std::wstring(message.get()), MessageOf(log, i)) << i;
    }
    EXPECT_EQ(MessageOf(log, 3), L"Resource contains duplicate Unit ID 8.");

    // The nines show that a failed call still overwrites the record: it leaves level 2, code 0 and
    // two null pointers. Six entries have the indexes 0 to 5, so 6 is the first one past the end;
    // a negative index is refused as well.
    XEKDiagRecord past{9, 9, nullptr, nullptr};
    EXPECT_FALSE(log.GetEntry(6, &past));
    EXPECT_EQ(past.level, 2);
    EXPECT_EQ(past.code, 0);
    EXPECT_EQ(past.partPath, nullptr);
    EXPECT_EQ(past.message, nullptr);
    EXPECT_FALSE(log.GetEntry(-1, &past));
}

TEST(CXEKDiagLogTest, TheElementPathGoesOnlyToTheNewestEntryWithoutOne)
{
    CXEKDiagLog log;
    // With an empty log the path has nowhere to go and is not held back for the next entry, which
    // gets /First below.
    log.SetLastEntryPath(L"/Empty"); // no entries: nothing
    Enabled(log).ErrorWithText(1003, L"A", nullptr);
    log.SetLastEntryPath(L"/First");
    // The entry already has its path, so this second one changes nothing. The first caller to name
    // the element wins, even before the message has been read.
    log.SetLastEntryPath(L"/Second");
    EXPECT_EQ(MessageOf(log, 0), L"XML element \"A\" is unexpected. XPath: \"/First\".");
    // The message is made once, on first reading.
    log.SetLastEntryPath(L"/Third");
    EXPECT_EQ(MessageOf(log, 0), L"XML element \"A\" is unexpected. XPath: \"/First\".");
}

} // namespace

}  // namespace ORVIA_UNITY_ID
