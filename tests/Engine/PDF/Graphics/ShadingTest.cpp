// Shadings loaded from dictionaries and drawn through the PDF device on
// small buffers, checked against the colours their functions give (pictures
// kept in device-scenes/pdf-shading-*.png).
#include "Engine/PDF/Graphics/Shading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/ByteStream.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/Render/Device/DrawCanvas.h"
#include "Engine/Render/Device/PDFDrawDevice.h"
#include "support/pdf/PdfDocumentDouble.h"
#include "support/pdf/PdfValueBuilder.h"
#include "support/render/PixelTarget.h"
#include "tools/gen/books/ByteBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

namespace N = DPKNames;
using Entries = std::initializer_list<std::pair<const char*, CDPKValue>>;

// Pixels are compared as 32-bit values with alpha in the top byte, so an untouched pixel is opaque
// white. The tests use it to tell unpainted from painted.
constexpr uint32_t kWhite = 0xFFFFFFFF;

// A white page of the size with the page-to-device matrix (y flipped).
class Page {
public:
    // The matrix sends page point (x, y) to (x, height - y). On a page 20 high, page y 15 lands at
    // device y 5, so shapes given with y up come out upright.
    Page(int width, int height) : target(width, height), toDevice{1, 0, 0, -1, 0, static_cast<double>(height)}
    {
        canvas = device.CreateTargetCanvas(1, &target.buffer, nullptr, nullptr);
        // The rectangle spans the whole page in page space, y up, with the top edge at the height
        // and the bottom at 0. The state thus does not narrow what a shading may paint.
        state = CDPKGState::Construct(CDPKGState::Create(), 0,
                                      DPKRect{0, static_cast<double>(height), static_cast<double>(width), 0});
    }
    // This body runs before any member is destroyed, so the device is still there to take its
    // canvas back, and the buffer the canvas draws into is still there too.
    ~Page()
    {
        delete state;
        device.ReleaseCanvas(canvas);
    }
    // A copy would delete the same state and release the same canvas a second time, and its canvas
    // would still draw into the first page's buffer.
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // Passes the result of the shading's own Draw through. The callers here ignore it and judge
    // the pixels instead.
    int Draw(CDPKShading* shading)
    {
        return shading->Draw(&device, canvas, toDevice, nullptr, 4, state, nullptr, nullptr);
    }
    // The device pixel at page point (x, y).
    uint32_t At(double x, double y) const
    {
        // Both coordinates are cut to whole pixels after the flip. On a page 20 high, y 10 reads
        // row 10, the row just below that page line. A y of 0 would give row 20, one past the
        // last, so callers stay above 0.
        return target.At(static_cast<int>(x), static_cast<int>(target.height - y));
    }

    // Declared ahead of the device so that it is destroyed after it. The canvas is created on the
    // address of this buffer, which therefore has to stay put for the life of the page.
    PixelTarget target;
    CPDFDrawDevice device;
    CDrawCanvas* canvas = nullptr;
    CDPKGState* state = nullptr;
    DPKMatrix toDevice;
};

// Lets a unique_ptr end a shading through the resource class's own function instead of a plain
// delete, also when an ASSERT leaves the test early.
struct ShadingDeleter {
    void operator()(CDPKShading* s) const { CDPKResourceObject::DeleteIfOwned(s); }
};
using ShadingPtr = std::unique_ptr<CDPKShading, ShadingDeleter>;

// Builds a shading the way a loaded document would: a stream value comes with its opened data, a
// plain dictionary with null. The result is null when Create refuses the value, so callers check
// it before use.
ShadingPtr Make(const CDPKValue& value)
{
    CDPKByteStream* data = value.IsStream() ? DPKOpenStreamData(value) : nullptr;
    ShadingPtr shading(CDPKShading::Create(value, data));
    // The reference taken by opening the stream is given up whether or not a shading was made.
    // Callers read vertices and draw after this point, so a mesh cannot count on this function to
    // keep the data open.
    if (data != nullptr)
        data->Release();
    return shading;
}

// An exponential function from c0 to c1 over [0 1].
CDPKValue Ramp(std::initializer_list<double> c0, std::initializer_list<double> c1, double n = 1)
{
    // Type 2 computes C0 + t^N * (C1 - C0) for each component, and the length of the lists sets
    // the number of outputs. With N 1, red to blue at t 0.25 gives (0.75, 0, 0.25).
    return PdfDictOf({{N::FunctionType, PdfInteger(2)},
                      {N::Domain, PdfNumbers({0, 1})},
                      {N::C0, PdfNumbers(c0)},
                      {N::C1, PdfNumbers(c1)},
                      {N::N, PdfReal(n)}});
}

CDPKValue Dict(Entries entries)
{
    // Starts from an empty dictionary and sets the pairs one at a time, because the entries arrive
    // as a list variable and not as a braced literal.
    CDPKValue dict = PdfDictOf({});
    for (const auto& [key, value] : entries)
        dict.GetDict()->Set(key, value);
    return dict;
}

// An axial shading in DeviceRGB with the entries given on top.
CDPKValue Axial(Entries extra)
{
    // The axis runs from x 20 to x 80 at y 0. Colour depends on x alone, so a test may read any
    // row of the page.
    CDPKValue dict = Dict({{N::ShadingType, PdfInteger(2)},
                           {N::ColorSpace, PdfName(N::DeviceRGB)},
                           {N::Coords, PdfNumbers({20, 0, 80, 0})},
                           {N::Function, Ramp({1, 0, 0}, {0, 0, 1})}});
    // Set after the defaults, so an entry with the same key takes the default's place. A test can
    // then change one entry, or pass null to do without it, and leave the rest valid.
    for (const auto& [key, value] : extra)
        dict.GetDict()->Set(key, value);
    return dict;
}

// A radial shading in DeviceRGB with the entries given on top. Coords hold centre and radius of
// the first circle, then of the second: both lie about (50, 50), red at radius 5 and blue at
// radius 10.
CDPKValue Radial(Entries extra)
{
    CDPKValue dict = Dict({{N::ShadingType, PdfInteger(3)},
                           {N::ColorSpace, PdfName(N::DeviceRGB)},
                           {N::Coords, PdfNumbers({50, 50, 5, 50, 50, 10})},
                           {N::Function, Ramp({1, 0, 0}, {0, 0, 1})}});
    for (const auto& [key, value] : extra)
        dict.GetDict()->Set(key, value);
    return dict;
}

// Packs components into an opaque pixel, cutting fractions off: 0.5 * 255 = 127.5 becomes 127.
// Each component must lie in 0 to 1, since a larger one would spill into the channel above it.
uint32_t Rgb(double r, double g, double b)
{
    return 0xFF000000u | uint32_t(r * 255) << 16 | uint32_t(g * 255) << 8 | uint32_t(b * 255);
}

TEST(ShadingTest, CreateAcceptsAndRejects)
{
    PdfStreamAccessScope access;
    struct Case {
        const char* name;
        CDPKValue value;
        bool made;
    };
    // Apart from the bare array, each refused case spoils one entry of a shading that is otherwise
    // accepted, so the refusal can be laid to that entry. Types 5 to 7 are made here from a plain
    // dictionary, with null data and none of the mesh entries.
    const Case cases[] = {
        {"axial", Axial({}), true},
        {"radial", Radial({}), true},
        {"not a dictionary", PdfNumbers({2}), false},
        {"real shading type", Axial({{N::ShadingType, PdfReal(2.5)}}), false},
        {"lattice mesh", Axial({{N::ShadingType, PdfInteger(5)}}), true},
        {"coons patches", Axial({{N::ShadingType, PdfInteger(6)}}), true},
        {"tensor patches", Axial({{N::ShadingType, PdfInteger(7)}}), true},
        {"shading type 8", Axial({{N::ShadingType, PdfInteger(8)}}), false},
        {"five coordinates", Axial({{N::Coords, PdfNumbers({0, 0, 1, 1, 1})}}), false},
        {"radial with four coordinates", Radial({{N::Coords, PdfNumbers({0, 0, 1, 1})}}), false},
        {"no function", Axial({{N::Function, CDPKValue::Null()}}), false},
        {"broken function", Axial({{N::Function, PdfDictOf({{N::FunctionType, PdfInteger(9)}})}}), false},
        {"nine functions", Axial({{N::Function, PdfArrayOf({Ramp({0}, {1}), Ramp({0}, {1}), Ramp({0}, {1}),
                                                            Ramp({0}, {1}), Ramp({0}, {1}), Ramp({0}, {1}),
                                                            Ramp({0}, {1}), Ramp({0}, {1}), Ramp({0}, {1})})}}),
         false},
        {"unknown colour space", Axial({{N::ColorSpace, PdfName(N::Draft)}}), false},
        {"pattern colour space", Axial({{N::ColorSpace, PdfName(N::Pattern)}}), false},
    };
    for (const Case& c : cases) {
        ShadingPtr shading = Make(c.value);
        EXPECT_EQ(shading != nullptr, c.made) << c.name;
        // Axial, radial and mesh shadings report the same kind, so the kind does not tell which
        // class a shading may be cast to. The tests below cast by the ShadingType they put in.
        if (shading != nullptr) {
            EXPECT_EQ(shading->GetKind(), kDPKResourceShading) << c.name;
        }
    }
}

TEST(ShadingTest, CommonEntriesAndDefaults)
{
    // Extend needs two entries. With a single true the whole array is passed over, and the start
    // is not extended either.
    ShadingPtr plain = Make(Axial({{N::Extend, PdfArrayOf({PdfBool(true)})}}));
    ASSERT_NE(plain, nullptr);
    auto* axial = static_cast<CDPKAxialShading*>(plain.get());
    EXPECT_EQ(axial->t0, 0);
    EXPECT_EQ(axial->t1, 1);
    EXPECT_FALSE(axial->extendStart);
    EXPECT_FALSE(axial->extendEnd);
    EXPECT_FALSE(axial->HasBackground());
    EXPECT_FALSE(axial->HasBBox());

    ShadingPtr full = Make(Axial({{N::Domain, PdfNumbers({0.25, 0.75})},
                                  {N::Extend, PdfArrayOf({PdfInteger(1), PdfBool(true)})},
                                  {N::Background, PdfNumbers({0.5, 0.25, 1})},
                                  {N::BBox, PdfArrayOf({PdfInteger(1), PdfName(N::N), PdfReal(3.5), PdfInteger(4)})}}));
    // In this dictionary the integer 1 in Extend does not count as true, and the name in second
    // place of BBox is read as 0 while the numbers around it are kept.
    ASSERT_NE(full, nullptr);
    axial = static_cast<CDPKAxialShading*>(full.get());
    EXPECT_EQ(axial->t0, 0.25);
    EXPECT_EQ(axial->t1, 0.75);
    EXPECT_FALSE(axial->extendStart); // only booleans count
    EXPECT_TRUE(axial->extendEnd);
    ASSERT_TRUE(axial->HasBackground());
    EXPECT_EQ(axial->GetBackground()[1], 0.25);
    ASSERT_TRUE(axial->HasBBox());
    EXPECT_EQ(axial->GetBoundingBox()[1], 0);
    EXPECT_EQ(axial->GetBoundingBox()[2], 3.5);

    // Four background components do not fit the three of DeviceRGB. The entry is dropped, but the
    // shading is still made.
    ShadingPtr tooLong = Make(Axial({{N::Background, PdfNumbers({0, 0, 0, 0})}}));
    ASSERT_NE(tooLong, nullptr);
    EXPECT_FALSE(tooLong->HasBackground());

    double out[CDPKShading::kMaxFunctions + 8] = {};
    // The pointer now refers to the second shading. Its ramp at 0.5 gives 1 - 0.5 in red and 0.5
    // in blue.
    axial->EvalFunctionsA(0.5, out);
    EXPECT_NEAR(out[0], 0.5, 1e-9);
    EXPECT_NEAR(out[2], 0.5, 1e-9);
}

TEST(ShadingTest, FeatureCallbackHearsFunctionCreation)
{
    // Static, so that the lambda can reach it without a capture and still convert to a plain
    // function pointer. It is set back to 0 on the next line because a static keeps its value when
    // the test is repeated in one process.
    static int heard = 0;
    heard = 0;
    DPKFeatureCallback = [](int code) { heard = code; };
    ShadingPtr shading = Make(Axial({}));
    // The callback is global. It is cleared before the check so that shadings made by later tests
    // do not call into this one.
    DPKFeatureCallback = nullptr;
    EXPECT_EQ(heard, 3);
}

// The colour along a horizontal axial shading from red at x 20 to blue at
// x 80 follows the function within one band's error.
TEST(ShadingTest, AxialFollowsItsFunction)
{
    struct Case {
        const char* name;
        bool extendStart, extendEnd;
    };
    const Case cases[] = {{"none", false, false}, {"start", true, false}, {"both", true, true}};
    for (const Case& c : cases) {
        ShadingPtr shading =
            Make(Axial({{N::Extend, PdfArrayOf({PdfBool(c.extendStart), PdfBool(c.extendEnd)})}}));
        ASSERT_NE(shading, nullptr);
        Page page(100, 20);
        page.Draw(shading.get());
        page.target.SavePNG(std::string("pdf-shading-axial-") + c.name);
        // Samples run from x 22 to x 78, inside the axis, so the expected colours are the same
        // whether or not the ends are extended.
        for (int x = 22; x < 79; x += 4) {
            // Takes the pixel's centre as a fraction of the 60-unit axis that starts at 20. For x
            // 22 it is 2.5 / 60, about 0.04, so nearly pure red.
            const double s = (x + 0.5 - 20) / 60;
            EXPECT_TRUE(NearColor(page.At(x, 10), Rgb(1 - s, 0, s), 6))
                << c.name << " x=" << x << std::hex << " got " << page.At(x, 10);
        }
        // A band is painted in the mean of its end colours.
        EXPECT_TRUE(NearColor(page.At(5, 10), c.extendStart ? Rgb(1, 0, 0) : kWhite, 2)) << c.name;
        // Beyond x 80 the end colour goes on only when the end is extended. In the "start" case
        // this pixel stays white while the one at x 5 is red.
        EXPECT_TRUE(NearColor(page.At(95, 10), c.extendEnd ? Rgb(0, 0, 1) : kWhite, 2)) << c.name;
    }
}

// The colours along a row of a shading across the page.
std::set<uint32_t> RowColors(const Page& page, int y)
{
    // Here y is a device row counted from the top, not a page coordinate. Bands of equal colour
    // count once, so the size of the set is a lower bound for the number of bands.
    std::set<uint32_t> colors;
    for (int x = 0; x < page.target.width; ++x)
        colors.insert(page.target.At(x, y));
    return colors;
}

TEST(ShadingTest, AxialBandsFollowTheColourChange)
{
    // Equal colours: one band over the clipped axis range.
    ShadingPtr flat = Make(Axial({{N::Function, Ramp({0, 1, 0}, {0, 1, 0})},
                                  {N::Extend, PdfArrayOf({PdfBool(true), PdfBool(true)})}}));
    ASSERT_NE(flat, nullptr);
    Page flatPage(100, 20);
    flatPage.Draw(flat.get());
    // One single colour also means that no white is left: the extensions cover x 0 to 20 and 80 to
    // 100 as well as the axis.
    EXPECT_EQ(RowColors(flatPage, 10), std::set<uint32_t>{Rgb(0, 1, 0)});

    // A full ramp over 600 pixels changes faster than the tolerance at every
    // step: as many bands as steps, and never more.
    ShadingPtr ramp = Make(Axial({{N::Coords, PdfNumbers({0, 0, 600, 0})}}));
    Page rampPage(600, 4);
    rampPage.Draw(ramp.get());
    const size_t bands = RowColors(rampPage, 2).size();
    EXPECT_GT(bands, 200u);
    EXPECT_LE(bands, size_t(CDPKShading::kMaxBands));

    // A slow ramp (a tenth of the range) merges steps into fewer bands.
    ShadingPtr slow = Make(Axial({{N::Coords, PdfNumbers({0, 0, 600, 0})},
                                  {N::Function, Ramp({0.5, 0.5, 0.5}, {0.6, 0.5, 0.5})}}));
    Page slowPage(600, 4);
    slowPage.Draw(slow.get());
    // Red goes from 0.5 to 0.6, that is from 127 to 153 in a byte, which allows 27 different
    // values. Green and blue stay as they are.
    EXPECT_LE(RowColors(slowPage, 2).size(), 27u);
}

TEST(ShadingTest, BBoxClipsTheShading)
{
    ShadingPtr shading = Make(Axial({{N::BBox, PdfNumbers({30, 5, 60, 15})},
                                     {N::Extend, PdfArrayOf({PdfBool(true), PdfBool(true)})}}));
    Page page(100, 20);
    page.Draw(shading.get());
    // With both ends extended the shading would cover the whole page, so white here comes from the
    // box alone. The three points lie left of x 30, right of x 60 and above y 15.
    EXPECT_EQ(page.At(25, 10), kWhite);
    EXPECT_EQ(page.At(65, 10), kWhite);
    EXPECT_EQ(page.At(45, 17), kWhite);
    EXPECT_NE(page.At(45, 10), kWhite);
}

// Concentric circles of radius 5 and 10 at (50, 50): extended at the end
// the shading runs out to s = 20 (radius 105) and covers the corners.
TEST(ShadingTest, RadialExtension)
{
    struct Case {
        const char* name;
        bool extendEnd;
        uint32_t corner;
    };
    const Case cases[] = {{"plain", false, kWhite}, {"extended", true, Rgb(0, 0, 1)}};
    for (const Case& c : cases) {
        ShadingPtr shading = Make(Radial({{N::Extend, PdfArrayOf({PdfBool(false), PdfBool(c.extendEnd)})}}));
        ASSERT_NE(shading, nullptr);
        Page page(100, 100);
        page.Draw(shading.get());
        page.target.SavePNG(std::string("pdf-shading-radial-") + c.name);
        // The corner is about 67.9 from the centre, so s = (67.9 - 5) / 5, about 12.6. That is
        // past the end of the ramp, and the pixel takes the pure end colour.
        EXPECT_EQ(page.At(2, 2), c.corner) << c.name;
        EXPECT_EQ(page.At(50, 50), kWhite) << c.name; // inside the first circle
        // Half-way between the circles: half-way along the ramp.
        EXPECT_TRUE(NearColor(page.At(57.5, 50), Rgb(0.5, 0, 0.5), 10)) << c.name << std::hex << page.At(57.5, 50);
    }
    // Growing circles extended at the start shrink down to radius 0.
    ShadingPtr start = Make(Radial({{N::Extend, PdfArrayOf({PdfBool(true), PdfBool(false)})}}));
    Page page(100, 100);
    page.Draw(start.get());
    // The radius is 5 + 5s, which reaches 0 at s = -1, so the extended start fills the inner disc
    // up to its centre. All of it has the start colour, as s is below 0 there.
    EXPECT_TRUE(NearColor(page.At(50, 50), Rgb(1, 0, 0), 2)) << std::hex << page.At(50, 50);
}

// r, g, b = x, y, 0 over the unit square, scaled to 100 x 100 by Matrix.
TEST(ShadingTest, FunctionBasedSamplesTheDomain)
{
    PdfStreamAccessScope access;
    // The program finds x and y on the stack and pushes a 0 on top. The three values left are the
    // outputs, so red is x, green is y and blue is 0.
    const CDPKValue function =
        PdfStreamOf(PdfDictOf({{N::FunctionType, PdfInteger(4)},
                               {N::Domain, PdfNumbers({0, 1, 0, 1})},
                               {N::Range, PdfNumbers({0, 1, 0, 1, 0, 1})}}),
                    std::string("{ 0 }"));
    const auto make = [&](std::initializer_list<double> domain) {
        return Make(Dict({{N::ShadingType, PdfInteger(1)},
                          {N::ColorSpace, PdfName(N::DeviceRGB)},
                          {N::Domain, PdfNumbers(domain)},
                          {N::Matrix, PdfNumbers({100, 0, 0, 100, 0, 0})},
                          {N::Function, function}}));
    };
    ShadingPtr shading = make({0, 1, 0, 1});
    ASSERT_NE(shading, nullptr);
    Page page(120, 120);
    page.Draw(shading.get());
    page.target.SavePNG("pdf-shading-function");
    for (double x : {10.0, 50.0, 90.0})
        for (double y : {10.0, 50.0, 90.0})
            EXPECT_TRUE(NearColor(page.At(x, y), Rgb(x / 100, y / 100, 0), 3))
                << x << "," << y << std::hex << " got " << page.At(x, y);
    // The matrix ends the domain at 100 on a page of 120. Outside its domain this shading type
    // paints nothing, so the margin stays white.
    EXPECT_EQ(page.At(110, 50), kWhite);
    EXPECT_EQ(page.At(50, 110), kWhite);

    // A domain without width paints nothing.
    ShadingPtr empty = make({0.5, 0.5, 0, 1});
    // A domain from 0.5 to 0.5 is no reason to refuse the shading. It is made, and only the
    // drawing comes out empty.
    ASSERT_NE(empty, nullptr);
    Page emptyPage(120, 120);
    emptyPage.Draw(empty.get());
    EXPECT_EQ(emptyPage.target.Count(kWhite), 120 * 120);
}

// Triangle-mesh data: 8-bit flags, coordinates and components.
struct Vertex {
    // Each number is written as 8 bits and must lie in 0 to 255. Flag 0 starts a new triangle,
    // which takes three vertices. The values are the colour components, or a single t when the
    // mesh has a function.
    int flag, x, y;
    std::vector<int> values;
};

CDPKValue Mesh(const std::vector<Vertex>& vertices, const char* space, CDPKValue decode, int dropBits = 0,
               CDPKValue function = CDPKValue::Null())
{
    // Writes flag, x, y and then the values for each vertex. As all fields are 8 bits wide, a
    // vertex fills whole bytes and needs no padding.
    BitBuilder bits;
    for (const Vertex& v : vertices) {
        bits.Put(v.flag, 8).Put(v.x, 8).Put(v.y, 8);
        for (int c : v.values)
            bits.Put(c, 8);
    }
    std::vector<uint8_t> bytes = bits.Bytes();
    // Cuts whole bytes off the end: 8 bits drop one byte, fewer than 8 drop none. The count must
    // not exceed the stream's length, or the unsigned size would wrap round.
    bytes.resize(bytes.size() - dropBits / 8);
    CDPKValue dict = Dict({{N::ShadingType, PdfInteger(4)},
                           {N::ColorSpace, PdfName(space)},
                           {N::BitsPerCoordinate, PdfInteger(8)},
                           {N::BitsPerComponent, PdfInteger(8)},
                           {N::BitsPerFlag, PdfInteger(8)},
                           {N::Decode, decode}});
    if (!function.IsNull())
        dict.GetDict()->Set(N::Function, function);
    return PdfStreamOf(dict, bytes);
}

TEST(ShadingTest, MeshReadsCompleteVerticesThroughItsSpace)
{
    PdfStreamAccessScope access;
    const CDPKValue rgbDecode = PdfNumbers({0, 256, 0, 256, 0, 1, 0, 1, 0, 1});
    // Raw coordinates map to themselves under Decode [0 256 ...].
    ShadingPtr mesh = Make(Mesh({{0, 10, 20, {255, 0, 0}}, {0, 200, 30, {0, 255, 0}}, {0, 5, 6, {0, 0, 255}}},
                                N::DeviceRGB, rgbDecode));
    ASSERT_NE(mesh, nullptr);
    const auto& vertices = static_cast<CDPKMeshShading*>(mesh.get())->Vertices();
    ASSERT_EQ(vertices.size(), 3u);
    EXPECT_EQ(vertices[1].x, 200);
    EXPECT_EQ(vertices[1].y, 30);
    // A raw 255 is scaled in 256ths like the coordinates, so a full component ends just under 1.
    EXPECT_NEAR(vertices[1].rgb[1], 255.0 / 256, 1e-9);

    // A stream ending inside the third vertex yields two.
    ShadingPtr cut = Make(Mesh({{0, 10, 20, {255, 0, 0}}, {0, 200, 30, {0, 255, 0}}, {0, 5, 6, {0, 0, 255}}},
                               N::DeviceRGB, rgbDecode, 8));
    ASSERT_NE(cut, nullptr);
    // A vertex takes 6 bytes, three for flag and position and three for colour. Of 18 bytes 17
    // remain, so the third vertex lacks its blue component and is dropped whole.
    EXPECT_EQ(static_cast<CDPKMeshShading*>(cut.get())->Vertices().size(), 2u);

    // Gray and CMYK vertices carry their own number of components.
    struct Case {
        const char* space;
        std::vector<int> values;
        CDPKValue decode;
        double rgb;
    };
    const Case cases[] = {
        {N::DeviceGray, {128}, PdfNumbers({0, 256, 0, 256, 0, 1}), 0.5},
        {N::DeviceCMYK, {0, 0, 0, 0}, PdfNumbers({0, 256, 0, 256, 0, 1, 0, 1, 0, 1, 0, 1}), 1.0},
    };
    for (const Case& c : cases) {
        ShadingPtr m = Make(Mesh({{0, 1, 2, c.values}, {0, 3, 4, c.values}}, c.space, c.decode));
        ASSERT_NE(m, nullptr) << c.space;
        const auto& v = static_cast<CDPKMeshShading*>(m.get())->Vertices();
        ASSERT_EQ(v.size(), 2u) << c.space;
        // The position of the second vertex shows how many components were read for the first. A
        // gray vertex takes 4 bytes and a CMYK vertex 7, and a wrong count would start the second
        // vertex at the wrong byte.
        EXPECT_EQ(v[1].x, 3) << c.space;
        EXPECT_EQ(v[1].y, 4) << c.space;
        EXPECT_NEAR(v[1].rgb[0], c.rgb, 0.02) << c.space;
    }
}

TEST(ShadingTest, MeshPaintsItsTriangles)
{
    PdfStreamAccessScope access;
    const CDPKValue decode = PdfNumbers({0, 256, 0, 256, 0, 1});
    // Gray through a function: t 0 black, t 1 white, so gray follows t.
    const CDPKValue function = Ramp({0}, {1});
    // Two triangles sharing an edge (flag 2 continues from the first and the
    // last vertex): a square from (10, 10) to (90, 90).
    ShadingPtr mesh = Make(Mesh({{0, 10, 10, {0}}, {0, 90, 10, {128}}, {0, 10, 90, {128}}, {1, 90, 90, {255}}},
                                N::DeviceGray, decode, 0, function));
    // The fourth vertex has flag 1, so the second triangle joins (90, 10) and (10, 90), the last
    // two vertices of the first, with (90, 90). The shared edge is the diagonal of the square.
    ASSERT_NE(mesh, nullptr);
    Page page(100, 100);
    page.Draw(mesh.get());
    page.target.SavePNG("pdf-shading-mesh");
    EXPECT_EQ(page.At(5, 50), kWhite);
    // Gray at (x, y) is ((x - 10) + (y - 10)) / 160, interpolated.
    for (double x : {20.0, 50.0, 80.0})
        for (double y : {20.0, 50.0, 80.0}) {
            // The raw values 0, 128, 128 and 255 decode to 0, 0.5, 0.5 and nearly 1, which lie on
            // one plane. One formula therefore serves both triangles: at (50, 20) it gives (40 +
            // 10) / 160 = 0.3125.
            const double g = ((x - 10) + (y - 10)) / 160;
            EXPECT_TRUE(NearColor(page.At(x, y), Rgb(g, g, g), 4)) << x << "," << y << std::hex << page.At(x, y);
        }

    // A triangle whose vertices lie on one row paints nothing.
    ShadingPtr flat =
        Make(Mesh({{0, 10, 50, {0}}, {0, 50, 50, {0}}, {0, 90, 50, {0}}}, N::DeviceGray, decode, 0, function));
    Page flatPage(100, 100);
    flatPage.Draw(flat.get());
    EXPECT_EQ(flatPage.target.Count(kWhite), 100 * 100);
}

TEST(ShadingTest, PointInTriangle)
{
    const int xs[3] = {0, 10, 0};
    const int ys[3] = {0, 0, 10};
    struct Case {
        int x, y, inside;
    };
    // The slanted edge is the line x + y = 10. The point (5, 5) lies on it and counts as inside,
    // while (6, 6) with a sum of 12 is out.
    const Case cases[] = {
        {2, 2, 1},   {0, 0, 1},  {5, 0, 1},  {5, 5, 1},   {0, 10, 1}, // inside, corners and edges
        {11, 0, 0},  {-1, 0, 0}, {6, 6, 0},  {-1, -1, 0}, {0, 11, 0}, // beyond
    };
    for (const Case& c : cases)
        EXPECT_EQ(DPKPointInTriangle(c.x, c.y, xs, ys), c.inside) << c.x << "," << c.y;
}

TEST(ShadingTest, DrawNeedsDeviceAndState)
{
    ShadingPtr shading = Make(Axial({}));
    Page page(10, 10);
    // Calls the shading directly, because Page::Draw passes a device and a state each time.
    // Without either one the result is 0.
    EXPECT_EQ(shading->Draw(nullptr, page.canvas, page.toDevice, nullptr, 4, page.state, nullptr, nullptr), 0);
    EXPECT_EQ(shading->Draw(&page.device, page.canvas, page.toDevice, nullptr, 4, nullptr, nullptr, nullptr), 0);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
