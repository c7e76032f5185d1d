#include "Engine/Render/Font/ResourceFonts.h"

// The build reads this table too (cmake/ResourceFolder.cmake) and links each
// source under its file name into the build's resource folder, so keep one row
// per line in exactly this form.
//
// Sans faces map to sans, Song and Ming faces to the serif CJK collection; the
// Korean default takes the one installed face with Hangul. The standard names
// take the faces that share the metrics of the standard PDF fonts; Times New
// Roman, the name the Times aliases give, takes the Times-metric Liberation
// Serif.
const ResourceFontRow kResourceFontRows[] = {
    {L"Arial", L"Arial.ttf", false, "truetype/liberation2/LiberationSans-Regular.ttf"},
    {L"SimSun", L"SimSun.ttf", false, "truetype/arphic/uming.ttc"},
    {L"SimHei", L"SimHei.ttf", false, "truetype/wqy/wqy-zenhei.ttc"},
    {L"MingLiu", L"MingLiu.ttf", false, "truetype/arphic/uming.ttc"},
    {L"MS Mincho", L"MS Mincho.ttf", false, "truetype/arphic/uming.ttc"},
    {L"Batang", L"Batang.ttf", false, "truetype/wqy/wqy-zenhei.ttc"},
    {L"Times New Roman", L"times.ttf", false, "truetype/liberation2/LiberationSerif-Regular.ttf"},
    {L"Times New Roman Bold", L"timesbd.ttf", false, "truetype/liberation2/LiberationSerif-Bold.ttf"},
    {L"Times New Roman Italic", L"timesi.ttf", false, "truetype/liberation2/LiberationSerif-Italic.ttf"},
    {L"Times New Roman Bold Italic", L"timesbi.ttf", false, "truetype/liberation2/LiberationSerif-BoldItalic.ttf"},
    {L"Courier", L"bvcom.ttf", true, "opentype/urw-base35/NimbusMonoPS-Regular.otf"},
    {L"Courier-Bold", L"bvcob.ttf", true, "opentype/urw-base35/NimbusMonoPS-Bold.otf"},
    {L"Courier-BoldOblique", L"bvcobo.ttf", true, "opentype/urw-base35/NimbusMonoPS-BoldItalic.otf"},
    {L"Courier-Oblique", L"bvcoo.ttf", true, "opentype/urw-base35/NimbusMonoPS-Italic.otf"},
    {L"Courier Bold", L"bvcob.ttf", true, "opentype/urw-base35/NimbusMonoPS-Bold.otf"},
    {L"Courier BoldOblique", L"bvcobo.ttf", true, "opentype/urw-base35/NimbusMonoPS-BoldItalic.otf"},
    {L"Courier Oblique", L"bvcoo.ttf", true, "opentype/urw-base35/NimbusMonoPS-Italic.otf"},
    {L"Helvetica", L"bvhv.ttf", true, "opentype/urw-base35/NimbusSans-Regular.otf"},
    {L"Helvetica-Bold", L"bvhvb.ttf", true, "opentype/urw-base35/NimbusSans-Bold.otf"},
    {L"Helvetica-BoldOblique", L"bvhvbo.ttf", true, "opentype/urw-base35/NimbusSans-BoldItalic.otf"},
    {L"Helvetica-Oblique", L"bvhvo.ttf", true, "opentype/urw-base35/NimbusSans-Italic.otf"},
    {L"Helvetica Bold", L"bvhvb.ttf", true, "opentype/urw-base35/NimbusSans-Bold.otf"},
    {L"Helvetica BoldOblique", L"bvhvbo.ttf", true, "opentype/urw-base35/NimbusSans-BoldItalic.otf"},
    {L"Helvetica Oblique", L"bvhvo.ttf", true, "opentype/urw-base35/NimbusSans-Italic.otf"},
    {L"Times-Bold", L"bvtib.ttf", true, "opentype/urw-base35/NimbusRoman-Bold.otf"},
    {L"Times-BoldItalic", L"bvtibi.ttf", true, "opentype/urw-base35/NimbusRoman-BoldItalic.otf"},
    {L"Times-Italic", L"bvtii.ttf", true, "opentype/urw-base35/NimbusRoman-Italic.otf"},
    {L"Times-Roman", L"bvtir.ttf", true, "opentype/urw-base35/NimbusRoman-Regular.otf"},
    {L"Times Bold", L"bvtib.ttf", true, "opentype/urw-base35/NimbusRoman-Bold.otf"},
    {L"Times BoldItalic", L"bvtibi.ttf", true, "opentype/urw-base35/NimbusRoman-BoldItalic.otf"},
    {L"Times Bold Italic", L"bvtibi.ttf", true, "opentype/urw-base35/NimbusRoman-BoldItalic.otf"},
    {L"Times Italic", L"bvtii.ttf", true, "opentype/urw-base35/NimbusRoman-Italic.otf"},
    {L"Times Roman", L"bvtir.ttf", true, "opentype/urw-base35/NimbusRoman-Regular.otf"},
    {L"Symbol", L"bvsy.ttf", true, "opentype/urw-base35/StandardSymbolsPS.otf"},
    {L"ZapfDingbats", L"bvzd.ttf", true, "opentype/urw-base35/D050000L.otf"},
};

const size_t kResourceFontRowCount = sizeof kResourceFontRows / sizeof kResourceFontRows[0];
