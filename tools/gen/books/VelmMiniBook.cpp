/*
 * Puts together the XML of a Document part and of Page parts by plain string appending, with every
 * optional piece gated on the version asked for. Both kinds of part take their action list from
 * one shared builder. The document side deals its pages into three nested sets and writes either a
 * fixed outline or a generated one. The page side recurses through nested blocks while one running
 * counter hands out IDs, so the order in which elements are written decides their numbers.
 */
#include "tools/gen/books/VelmMiniBook.h"

#include <algorithm>

namespace {

// Compares as text, character by character, which orders "1.0", "1.1" and "1.2" correctly. A
// version such as "1.10" would sort below "1.2", so the scheme holds only while the minor number
// has one digit.
bool AtLeast(const std::string& version, const char* minimum) { return version >= minimum; }

// Holds two Action elements, one for 'LMD' and one for 'ME', that between them use each action
// kind once. From 1.2 on, the Dest gains a PageID and the second Action a RunScript.
std::string Actions(const std::string& version)
{
    // The conditional PageID is wrapped in std::string because two string literals cannot be
    // joined with +. The second Action stays open at the end of this string, so that RunScript can
    // still go inside it; the return closes it.
    std::string out = "<Actions><HighlightMode>InvertBorder</HighlightMode><Action Event='LMD'>"
                      "<Goto><Dest Type='XYZ' PageNum='2' Left='10' Top='20' Zoom='1.5'" +
                      std::string(AtLeast(version, "1.2") ? " PageID='7'" : "") +
                      "/></Goto><URI URI='http://example.org/' Base='b'/>"
                      "<GotoR NewWindow='true'><File>other.vlm</File><Dest Type='Fit'/></GotoR></Action>"
                      "<Action Event='ME'><Region><Area Start='0 0'><Line>10 0</Line>"
                      "<QuadraticBezier Point1='10 5' Point2='5 10'/><CubicBezier Point1='1 1' Point3='0 10'/>"
                      "<Arc EndPoint='0 0' EllipseSize='[5 5]' RotationAngle='0' LargeArc='false' "
                      "SweepDirection='true'/></Area></Region><Launch OSType='Unix'><File>Res/tool</File>"
                      "<Parameters>-x</Parameters></Launch><Sound Volume='80'><Sound>12</Sound></Sound>"
                      "<Movie><Movie>13</Movie><Operator>Pause</Operator></Movie>";
    if (AtLeast(version, "1.2"))
        out += "<RunScript Refresh='true'><Script>14</Script></RunScript>";
    return out + "</Action></Actions>";
}

} // namespace

// Zero entries selects the fixed outline with titles "One" and "Two".
std::string VelmDocumentXml(const std::string& version, int pages) { return VelmDocumentXml(version, pages, 0); }

namespace {

// Writes a two-level outline in one pass, without a stack: a top entry stays open until the next
// top entry or the end closes it. With 12 entries, entry 0 holds 1 to 9, and entry 10 holds 11.
std::string GeneratedOutline(int pages, int entries)
{
    std::string xml = "<Outlines>";
    for (int k = 0; k < entries; ++k) {
        const bool top = k % 10 == 0;
        if (top && k > 0)
            xml += "</OutlineElem>";
        // Targets wrap round the page count: with 3 pages, entries 0 to 3 go to pages 1, 2, 3 and
        // 1. The max keeps the remainder from dividing by zero when there are no pages.
        xml += "<OutlineElem Title='Entry " + std::to_string(k) +
               "'><Actions><Action Event='LMD'><Goto><Dest Type='XYZ' PageNum='" +
               std::to_string(k % std::max(pages, 1) + 1) + "'/></Goto></Action></Actions>";
        if (!top)
            xml += "</OutlineElem>";
    }
    // Closes the last top entry, which the loop left open. With no entries there is none, and the
    // result is an empty Outlines element.
    return xml + (entries > 0 ? "</OutlineElem>" : "") + "</Outlines>";
}

} // namespace

std::string VelmDocumentXml(const std::string& version, int pages, int outlineEntries)
{
    std::string xml = "<?xml version='1.0' encoding='UTF-8'?><Document><CommonData><DefaultUnit>0.25</DefaultUnit>"
                      "<MaxUnitID>500</MaxUnitID><PageArea><PhysicalBox>0 0 210 297</PhysicalBox>"
                      "<ApplicationBox>0 0 210 297</ApplicationBox><ContentBox>10 10 190 277</ContentBox>"
                      "</PageArea><PublicRes>PublicRes.xml</PublicRes><PublicRes>Fonts.xml</PublicRes>";
    // Template 3 is declared under the same version test as the Template attribute that names it
    // below; the two have to change together.
    if (AtLeast(version, "1.1"))
        xml += "<TemplatePage ID='3' BaseLoc='Tpls/Tpl_0/Content.xml' Name='t' ZOrderType='Background'/>";
    xml += "<DefaultCS>4</DefaultCS>";
    if (AtLeast(version, "1.2")) {
        xml += "<PreferredReadingMode DefaultType='Reflow'><ReadingMode ScreenSize='Small' Type='Reflow'/>"
               "<ReadingMode ScreenSize='Large' Type='Fixed'/></PreferredReadingMode>";
    }
    xml += "</CommonData><Pages>";
    if (AtLeast(version, "1.1")) {
        // The body section starts at page 2 when there is one, so a single-page book has both
        // sections on page 1.
        xml += "<PageSections><PageSection Title='Front' PageSeqBegin='1' PageSeqEnd='1' "
               "NumberStyle='LowercaseRomanNumeral'/><PageSection Title='Body' PageSeqBegin='" +
               std::to_string(pages > 1 ? 2 : 1) + "' PageSeqEnd='" + std::to_string(pages) +
               "' PageNumBegin='1' Prefix='p' Suffix='.'/></PageSections>";
    }
    // Pages go into the top set, a nested set and a set nested in that.
    const std::string tpl = AtLeast(version, "1.1") ? " Template='3'" : "";
    // Pages are dealt round the three sets in turn. With 5 pages the sets hold 0 and 3, 1 and 4,
    // and 2, so reading the tree from top to bottom gives 0, 3, 1, 4, 2 and not the order of the
    // page numbers.
    std::string sets[3];
    for (int i = 0; i < pages; ++i) {
        sets[i % 3] +=
            "<Page ID='" + std::to_string(100 + i) + "' BaseLoc='Pages/Page_" + std::to_string(i) + "/Content.xml'/>";
    }
    xml += "<PageSet Count='0'" + tpl + ">" + sets[0] + "<PageSet Count='0'>" + sets[1] + "<PageSet Count='0'>" +
           sets[2] + "</PageSet></PageSet></PageSet></Pages>";
    if (outlineEntries > 0) {
        xml += GeneratedOutline(pages, outlineEntries);
    } else {
        xml += "<Outlines><OutlineElem Title='One' Count='2' Expanded='true'>" + Actions(version) +
               "<OutlineElem Title='One.A'><OutlineElem Title='One.A.i'/></OutlineElem></OutlineElem>"
               "<OutlineElem Title='Two'/></Outlines>";
    }
    if (AtLeast(version, "1.1"))
        xml += "<Forms>Forms.xml</Forms>";
    xml += Actions(version);
    if (AtLeast(version, "1.1"))
        xml += "<StructureRoot>Story.xml</StructureRoot>";
    xml += "<CustomTags>Tags.xml</CustomTags><Extension><ExtPart PartID='x1' Name='ext' Version='1' "
           "Company='c'><Data>Ext/data.bin</Data></ExtPart></Extension></Document>";
    return xml;
}

namespace {

// Writes one block and, through recursion, everything inside it. The counter is passed by
// reference, so IDs go on rising across nested blocks, sibling blocks and layers of the page.
void AppendBlock(std::string& xml, const std::string& version, const VelmPageShape& shape, int depth, int& id)
{
    const int block = id++;
    xml += "<PageBlock ID='" + std::to_string(block) + "' Boundary='0 0 100 100' Flag='ReflowAsBlock'" +
           (AtLeast(version, "1.1") ? " AnchorName='b" + std::to_string(block) + "'" : "") + ">";
    // With nesting 3, depths 0 and 1 each hold just another block, and depth 2 holds the tag and
    // the objects. A nesting of 1 or less puts the objects straight into the outer block.
    if (depth + 1 < shape.nesting) {
        AppendBlock(xml, version, shape, depth + 1, id);
    } else {
        xml += "<CustomTag ID='" + std::to_string(id++) + "'/>";
        for (int o = 0; o < shape.objectsPerBlock; ++o) {
            // The number is used up even when the version has no ID attribute to write it in, so
            // blocks and tags get the same IDs in every version.
            const int object = id++;
            xml += "<PageObject" + (AtLeast(version, "1.1") ? " ID='" + std::to_string(object) + "'" : std::string()) +
                   " BaseRef='" + std::to_string(1000 + o) + "' CTM='1 0 0 1 " + std::to_string(o) +
                   " 0' Boundary='0 0 10 10' DrawParam='5'>";
            for (int c = 0; c < shape.clipsPerObject; ++c) {
                xml += "<Clips><Area PageObject='" + std::to_string(2000 + c) + "' DrawParam='6'" +
                       (AtLeast(version, "1.1") ? " CTM='2 0 0 2 0 0'" : "") + "/></Clips>";
            }
            xml += "</PageObject>";
        }
    }
    xml += "</PageBlock>";
}

} // namespace

// Frames the layers with the page's optional parts; AppendBlock writes what is inside each layer.
// With the default shape, the first outer block takes IDs 10 to 17 and the second starts at 18.
std::string VelmPageXml(const std::string& version, const VelmPageShape& shape)
{
    std::string xml = "<?xml version='1.0' encoding='UTF-8'?><Page Template='3 4'>";
    if (shape.area)
        xml += "<Area><PhysicalBox>0 0 210 297</PhysicalBox><ApplicationBox>0 0 210 297</ApplicationBox>"
               "<ContentBox>0 0 200 280</ContentBox><BleedBox>0 0 212 299</BleedBox></Area>";
    xml += "<PageRes>Res.xml</PageRes><Content><CustomTag ID='9'/>";
    // Starts above 8 and 9, which the tags outside the blocks use as fixed IDs.
    int id = 10;
    for (int l = 0; l < shape.layers; ++l) {
        xml += std::string("<Layer Type='") + (l == 0 ? "Background" : "Body") +
               "' DrawParam='5' Layout='WrapLayout'>"
               "<CustomTag ID='8'/>";
        for (int b = 0; b < shape.blocksPerLayer; ++b)
            AppendBlock(xml, version, shape, 0, id);
        xml += "</Layer>";
    }
    xml += "</Content>";
    if (shape.actions)
        xml += Actions(version);
    // The flag alone is not enough: below 1.2 the time line is left out even when asked for. Its
    // animation names IDs 10 and 11, which are the first outer block and, when blocks are nested,
    // the block directly inside it.
    if (shape.timeLine && AtLeast(version, "1.2")) {
        xml += "<TimeLine><Animation RefIDList='[10 11]' Trigger='parallel'>"
               "<SimpleAnimation AttributeName='Alpha' From='0' To='1' Begin='0.5s' Duration='250ms' "
               "RepeatCount='indefinite' Fill='Freeze'/><MotionAnimation Path='M 0 0 L 1 1' RotateType='Auto' "
               "RotateAngle='90' Additive='Sum'/><SetAnimation AttributeName='Visible' To='true' End='2'/>"
               "<ColorAnimation AttributeName='Fill' From='R 0 0 0' To='R 255 0 0' Accumulate='Sum'/>"
               "</Animation></TimeLine>";
    }
    return xml + "</Page>";
}
