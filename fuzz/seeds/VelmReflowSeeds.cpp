// Seeds of the reflow items target: the item lists and styles of the item,
// style and layout tests, in the target's input form.
#include <limits>
#include <string>

#include "fuzz/ReflowItemsDrive.h"
#include "fuzz/seeds/SeedFolder.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr uint8_t kAll = kReflowStyleText | kReflowStyleFont | kReflowStyleMargin | kReflowStyleBackground;
constexpr uint8_t kLaidOut = kReflowDriveLayout | kReflowDriveHost | (1 << 4);

ReflowItemsWriter TwoStyles(uint8_t drive, int8_t flags = -1)
{
    const double margins[4] = {10, 5, 3, 0};
    const double none[4] = {0, 0, 0, 0};
    ReflowItemsWriter out(drive, 0, flags, 0, 0.1);
    out.Style(3, kReflowStyleText | kReflowStyleFont, 3, 2.0, 1.5, 0.5, 0xFF000000u, "SimSun", 10.5, 0, 1, none);
    out.Style(9, kAll, 2, 0.0, 3.0, 0.0, 0xFFAB0CFFu, "", 12, 1, 0, margins);
    return out;
}

} // namespace

void VelmReflowItemsSeeds(SeedFolder& seeds)
{
    // Escaping: blanks, markup, CR LF, a lone CR, a tab, a bell, a zero and a
    // lone surrogate; superscript and subscript.
    seeds.Add("escaping", TwoStyles(0)
                              .Text(u"a b&c<d>", 0, 1, 0, 10, 1)
                              .Text(u"x\r\ny\rz\t\a", 0, 1, 0, 10, 1)
                              .Text(std::u16string(u"ab\0cd\xD800", 6), 0, 1, 0, 10, 1)
                              .Text(u"2", 15, 1, 0, 8, 1)
                              .Text(u"n", 14, 1, 0, 8, 1)
                              .Bytes());
    // Runs of one and of two styles, a paragraph end, an empty item.
    seeds.Add("runs", TwoStyles(kReflowDriveHost | (3 << 4))
                          .Text(u"one", 0, 1, 0, 10, 1)
                          .Text(u"two", 0, 2, 0, 10, 2)
                          .Text(u"three", 0, 2, 2, 11, 2)
                          .Text(u"", 0, 2, 0, 10, 2)
                          .Text(u"four", 0, 0, 1, 10, 4)
                          .Merge()
                          .Bytes());
    // Breaks, images by placement and alignment, ruby and both groups.
    const double box[4] = {10, 130, 260, 10};
    seeds.Add("kinds", TwoStyles(kLaidOut)
                           .Text(u"base", 0, 1, 0, 10, 1)
                           .Text(u"top", 0, 1, 0, 6, 1)
                           .Ruby(1, 1, 3, 1)
                           .Break(1)
                           .Image(111, box, 0, 1, 2, 1)
                           .Image(112, box, 1, 2, 0, 11)
                           .Text(u"12", 0, 1, 0, 10, 1)
                           .Group(kReflowOpIntGroup, 1, 3)
                           .Text(u"x", 0, 2, 0, 10, 1)
                           .Group(kReflowOpCharGroup, 1, 'x')
                           .PageBreak()
                           .Text(u"after", 0, 1, 0, 10, 1)
                           .Bytes());
    // A layout from an offset inside the second item, without a table.
    seeds.Add("offset", TwoStyles(kReflowDriveLayout | kReflowDriveNoTable)
                            .Text(u"skipped", 0, 1, 0, 10, 1)
                            .Text(u"partly", 14, 1, 1, 20, 1)
                            .Text(u"next", 0, 2, 0, 10, 1)
                            .Bytes());
    // Book numbers that are not numbers, or far too large.
    const double wild[4] = {kNaN, -kInf, 1e300, -5};
    const double hugeBox[4] = {-1e308, kNaN, 1e308, kInf};
    ReflowItemsWriter hostile(kLaidOut, 3, 2, kNaN, kNaN);
    hostile.Style(5, kAll, 200, kNaN, kInf, -kInf, 0x80FFFFFFu, "Wide", kNaN, 1, 1, wild)
        .Style(6, kReflowStyleFont | kReflowStyleMargin, 0, 0, 0, 0, 0, "", 1e308, 0, 0, wild)
        .Text(u"nan", 0, 1, 2, kNaN, 1)
        .Text(u"big", 0, 2, 0, 1e308, 1)
        .Image(7, hugeBox, 2, 0, 1, 1)
        .Image(8, wild, 1, 1, 2, 2)
        .Text(u"r", 0, 2, 0, -kInf, 1)
        .Ruby(1, 0, 9, 1);
    seeds.Add("hostile", hostile.Bytes());
}
