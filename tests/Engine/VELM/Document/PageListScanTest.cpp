/*
 * Checks a quick scan that counts the pages in page list markup and refuses whatever it can't
 * vouch for. A table of small inputs sets the border between plain and refused markup, and two
 * further tests build their input in loops: one moves an odd byte through a long attribute value,
 * the other nests sets deeply. Each call hands over the markup and a counter, and gets back
 * whether the markup was plain. Refusal is no error in the markup, since valid XML such as a
 * comment or an entity reference is refused too.
 */
#include <gtest/gtest.h>

#include <string>

#include "Engine/VELM/Document/PageListScan.h"

namespace ORVIA_UNITY_ID {

namespace {

// One input with the answer and the count it must give. Refused rows expect a count of 0, even
// where a whole Page stands in front of the offending part, as in "an unclosed set".
struct ScanCase {
    const char* name;
    std::string content;
    bool plain;
    uint32_t pages;
};

// Plain content is what binds to exactly the pages counted; anything the
// binder might read otherwise (drop a page, fail on, expand) is not plain.
const ScanCase kScanCases[] = {
    {"empty", "", true, 0},
    {"whitespace", " \r\n\t", true, 0},
    {"pages", "<Page ID='1' BaseLoc='a.xml'/><Page BaseLoc=\"b.xml\" ID=\"2\" />", true, 2},
    {"nested sets", "<Page ID='1' BaseLoc='a'/><PageSet Count='9' Template='3 4'><Page ID='2' BaseLoc='b'/>"
                    "<PageSet Count='0'/></PageSet>\n<Page ID='3' BaseLoc='c'></Page>",
     true, 3},
    {"spaces around =", "<Page ID = '1'\n BaseLoc\t=\t'a'/>", true, 1},
    {"an attribute the binder ignores", "<Page ID='1' BaseLoc='a' Note='x'/>", true, 1},
    {"an end tag with space", "<Page ID='1' BaseLoc='a'></Page >", true, 1},
    {"no BaseLoc", "<Page ID='1'/>", false, 0},
    {"no ID", "<Page BaseLoc='a'/>", false, 0},
    {"a set without Count", "<PageSet><Page ID='1' BaseLoc='a'/></PageSet>", false, 0},
    {"a repeated attribute", "<Page ID='1' ID='2' BaseLoc='a'/>", false, 0},
    {"attributes run together", "<Page ID='1'BaseLoc='a'/>", false, 0},
    {"an entity reference", "<Page ID='1' BaseLoc='a&amp;b'/>", false, 0},
    {"a < in a value", "<Page ID='1' BaseLoc='a<b'/>", false, 0},
    {"a byte beyond ASCII", "<Page ID='1' BaseLoc='\xc3\xa9'/>", false, 0},
    {"a control byte", "<Page ID='1' BaseLoc='\x01'/>", false, 0},
    {"a comment", "<!-- x --><Page ID='1' BaseLoc='a'/>", false, 0},
    {"an instruction", "<?pi x?><Page ID='1' BaseLoc='a'/>", false, 0},
    {"CDATA", "<![CDATA[x]]>", false, 0},
    {"text", "x<Page ID='1' BaseLoc='a'/>", false, 0},
    {"another element", "<Other/><Page ID='1' BaseLoc='a'/>", false, 0},
    {"a child of a page", "<Page ID='1' BaseLoc='a'><X/></Page>", false, 0},
    {"a prefixed name", "<v:Page ID='1' BaseLoc='a'/>", false, 0},
    {"a prefixed attribute", "<Page ID='1' BaseLoc='a' x:y='1'/>", false, 0},
    {"an unclosed set", "<PageSet Count='1'><Page ID='1' BaseLoc='a'/>", false, 0},
    {"a stray end tag", "</PageSet><Page ID='1' BaseLoc='a'/>", false, 0},
    {"an unclosed page", "<Page ID='1' BaseLoc='a'>", false, 0},
    {"an unterminated value", "<Page ID='1' BaseLoc='a/>", false, 0},
    {"a cut tag", "<Page ID='1' BaseLoc='a'", false, 0},
    {"a name that only begins as Page does", "<Pages ID='1' BaseLoc='a'/>", false, 0},
    // Long values are looked at sixteen bytes a step: the odd byte at every
    // place of a block.
    {"a long value", "<Page ID='1' BaseLoc='Pages/Page_000000000123/Content.xml'/>", true, 1},
    {"a tab in a long value", "<Page ID='1' BaseLoc='Pages/Page_0000\t0000123/Content.xml'/>", true, 1},
    {"the other quote in a long value", "<Page ID='1' BaseLoc='Pages/Page_0000\"0000123/Content.xml'/>", true, 1},
    {"beyond ASCII in a long value", "<Page ID='1' BaseLoc='Pages/Page_00000000\xc3\xa9/Content.xml'/>", false, 0},
    {"< in a long value", "<Page ID='1' BaseLoc='Pages/Page_0000000000000000<Content.xml'/>", false, 0},
    {"& in a long value", "<Page ID='1' BaseLoc='Pages/Page_000000000&amp;000/Content.xml'/>", false, 0},
    {"DEL in a long value", "<Page ID='1' BaseLoc='Pages/Page_0000000000000000000\x7f'/>", false, 0},
    {"a long value cut short", "<Page ID='1' BaseLoc='Pages/Page_00000000000000000000000", false, 0},
};

TEST(PageListScanTest, CountsOnlyContentInPlainForm)
{
    for (const ScanCase& c : kScanCases) {
        SCOPED_TRACE(c.name);
        // No row expects 99, so the scan has to write the counter on refusal as well as on
        // success.
        uint32_t pages = 99;
        EXPECT_EQ(XEKCountPlainPages(c.content, &pages), c.plain);
        EXPECT_EQ(pages, c.pages);
    }
}

TEST(PageListScanTest, AnOddByteAnywhereInALongValueIsSeen)
{
    // 48 bytes are three steps of sixteen, so the odd byte visits each place of a step several
    // times, wherever in the value the steps begin.
    for (size_t at = 0; at < 48; ++at) {
        SCOPED_TRACE(at);
        std::string value(48, 'a');
        uint32_t pages = 0;
        // Each round overwrites the same place, so the value holds one odd byte at a time. A
        // newline and a double quote are allowed inside a value in single quotes; '<' and a byte
        // with the high bit set are not.
        for (const auto& [odd, plain] : {std::pair<char, bool>{'<', false}, {'\x80', false}, {'\n', true}, {'"', true}}) {
            value[at] = odd;
            EXPECT_EQ(XEKCountPlainPages("<Page ID='1' BaseLoc='" + value + "'/>", &pages), plain) << int(odd);
        }
        // The apostrophe closes the value at this place, and what is left of it runs on without a
        // space. With at = 47 the value is 47 letters long and a stray quote follows it.
        value[at] = '\'';
        EXPECT_FALSE(XEKCountPlainPages("<Page ID='1' BaseLoc='" + value + "'/>", &pages)) << "a quote ends it early";
    }
}

TEST(PageListScanTest, DeepNestingIsLeftToTheBinder)
{
    std::string content;
    // Every set opened here is closed below and carries a Count, so the depth of 40 is the only
    // thing that can make the scan refuse this input.
    for (int depth = 0; depth < 40; ++depth)
        content += "<PageSet Count='0'>";
    content += "<Page ID='1' BaseLoc='a'/>";
    for (int depth = 0; depth < 40; ++depth)
        content += "</PageSet>";
    uint32_t pages = 0;
    EXPECT_FALSE(XEKCountPlainPages(content, &pages));
    // The same markup only two sets deep is plain, which shows that nesting as such is accepted up
    // to some depth between 2 and 40.
    std::string shallow = "<PageSet Count='0'><PageSet Count='0'><Page ID='1' BaseLoc='a'/></PageSet></PageSet>";
    EXPECT_TRUE(XEKCountPlainPages(shallow, &pages));
    EXPECT_EQ(pages, 1u);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
