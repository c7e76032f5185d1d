/*
 * Builds annotation styles through three overloads that end in the six-argument one. The
 * four-argument form asks for a solid line of width 0, the five-argument form for the caller's
 * line style at width 2.
 */
#include "Classes/Kit/Core/OrviaKitValues.h"

namespace {

constexpr int32_t kSolidLine = 1;
constexpr float kStyledLineWidth = 2.0f;

} // namespace

std::shared_ptr<OrviaKitAnnObjectStyle> OrviaKitAnnObjectStyle::initStyleWithRed(float red, float green, float blue,
                                                                                 float aphla)
{
    return initStyleWithRed(red, green, blue, aphla, kSolidLine, 0.0f);
}

std::shared_ptr<OrviaKitAnnObjectStyle> OrviaKitAnnObjectStyle::initStyleWithRed(float red, float green, float blue,
                                                                                 float aphla, int32_t style)
{
    return initStyleWithRed(red, green, blue, aphla, style, kStyledLineWidth);
}

std::shared_ptr<OrviaKitAnnObjectStyle>
OrviaKitAnnObjectStyle::initStyleWithRed(float red, float green, float blue, float aphla, int32_t style, float width)
{
    // Each call allocates a new style with its own colour object, so changing one result leaves
    // the others alone.
    auto made = std::make_shared<OrviaKitAnnObjectStyle>();
    made->setColor(OrviaKitColor::initStyleWithRed(red, green, blue, aphla));
    made->setLineStyle(style);
    made->setLineWidth(width);
    return made;
}
