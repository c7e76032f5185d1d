// Seeds of the page animation target: sixteen frame times, then a TimeLine
// with every item kind on the shared page's units, one over holders that
// are missing or short, and one of hostile timing.
#include <string>

#include "fuzz/FuzzInput.h"
#include "fuzz/seeds/SeedFolder.h"

// Builds inputs for the page animation target from a table of labelled TimeLine texts. Each input
// is sixteen time bytes followed directly by the XML, which runs to the end with no length in
// front of it. The time bytes are the same for the whole table, so the seeds differ only in their
// TimeLine.
void VelmAnimationSeeds(SeedFolder& seeds)
{
    // The lists in the first row name units 101 to 110 between them. The second row adds 999
    // beside 105 and 106, and the last row starts two animations on the same unit, 101.
    const struct {
        // Becomes the file name after "seed-", so two rows with one label would write to the same
        // file.
        const char* label;
        const char* timeline;
    } lines[] = {
        {"kinds",
         "<TimeLine ID='90'><Animation RefIDList='[101 102]' Trigger='Click'>"
         "<SimpleAnimation AttributeName='Alpha' From='0.2' To='1' Duration='1' RepeatCount='2' Accumulate='Sum'/>"
         "<SetAnimation AttributeName='Stroke' To='true' End='0.5'/>"
         "<ColorAnimation AttributeName='FillColor' From='[R 0 0 0]' To='[R 255 255 255]' Duration='2' "
         "RepeatCount='1' Fill='Freeze'/>"
         "<MotionAnimation Path='S 0 0 B 10 20 30 -10 40 5 A 5 5 0 0 1 45 10' RotateType='AutoReverse' "
         "Duration='1.5' RepeatCount='1'/></Animation>"
         "<Animation RefIDList='[103 104 105 106 107 110]' Trigger='Sequence'>"
         "<SimpleAnimation AttributeName='UnitWidth' By='5' Duration='500ms' RepeatCount='indefinite' "
         "Additive='Sum'/><SetAnimation AttributeName='MapType' To='reflect' End='1'/>"
         "<SimpleAnimation AttributeName='Ellipse[1].Radius' To='9' End='2'/>"
         "<ColorAnimation AttributeName='Point[2].Color' To='[R 9 9 9]' End='1'/>"
         "<SetAnimation AttributeName='ReflectMethod' To='Row' End='1'/>"
         "<SimpleAnimation AttributeName='Width' To='40' End='1'/></Animation>"
         "<Animation RefIDList='[108 109]' Trigger='Parallel'><SetAnimation AttributeName='Invisible' To='t' "
         "Begin='0.2' End='0.4'/><SimpleAnimation AttributeName='_Offset' From='0 0' To='10 10' End='1'/>"
         "</Animation></TimeLine>"},
        {"short-holders",
         "<TimeLine ID='91'><Animation RefIDList='[105 106 999]' Trigger='Click'>"
         "<SimpleAnimation AttributeName='Ellipse[2].Center' To='1 1' End='1'/>"
         "<SetAnimation AttributeName='Point[3].Pos' To='1 1' End='1'/>"
         "<MotionAnimation Path='S 5 5' Duration='1' RepeatCount='1'/>"
         "<SimpleAnimation AttributeName='ViewportOrg' To='1' End='1'/></Animation></TimeLine>"},
        {"hostile-timing",
         "<TimeLine ID='92'><Animation RefIDList='[101]' Trigger='Click'>"
         "<SimpleAnimation AttributeName='Size' To='1e308' Duration='indefinite' RepeatCount='3'/>"
         "<MotionAnimation Path='S 0 0 L 1e30 0' Duration='0.001ms' RepeatCount='1e300' Accumulate='Sum'/>"
         "<SetAnimation AttributeName='CharDirection' To='-2147483648' Begin='indefinite' End='1'/>"
         "<SimpleAnimation AttributeName='HScale' From='nan' To='inf' Begin='-5' End='-1'/></Animation>"
         "<Animation RefIDList='[101]' Trigger='Click'><SetAnimation AttributeName='ReadDirection' To='90' "
         "End='99999999'/></Animation></TimeLine>"},
    };
    for (const auto& line : lines) {
        FuzzInputWriter input;
        // Spreads the times evenly over the whole byte range: t = 0 gives 0, t = 1 gives 17 and t
        // = 15 gives 255, the largest value the cast can keep.
        for (int t = 0; t < 16; ++t)
            input.Byte(static_cast<uint8_t>(t * 17));
        input.Append(Text(line.timeline));
        seeds.Add(line.label, input.Bytes());
    }
}
