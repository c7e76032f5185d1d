// PDF content streams from hostile input: the input is a page's content,
// run by the content interpreter in the rendering, graphics-only and
// recording modes over one fixture page (ExtGState entries with soft masks,
// colour spaces named and by family, an image and a stencil, forms and
// tiling patterns that reach themselves, a shading), the rendering run's
// items drawn on a small page, and once more as a nested run. Unbalanced q/Q,
// more than eight operands, inline images without "EI", marked content
// that never closes and a million saves must run to the end without a
// crash, a hang or a leak.
#include <string>
#include <vector>

#include "Engine/PDF/Content/ContentInterpreter.h"
#include "Engine/PDF/Content/DisplayList.h"
#include "Engine/PDF/Graphics/GraphicsList.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/ResourceObject.h"
#include "Engine/PDF/Resource/ResourceCache.h"
#include "Engine/PDF/Resource/Resources.h"
#include "Engine/Render/Device/DrawCanvas.h"
#include "Engine/Render/Device/PDFDrawDevice.h"
#include "fuzz/FuzzTarget.h"
#include "support/pdf/PaintedItemPainter.h"
#include "support/pdf/PdfDocumentDouble.h"
#include "support/pdf/PdfStreamFile.h"
#include "support/pdf/PdfValueBuilder.h"
#include "support/render/PixelTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

// Runs the input as page content over resources that refer back to themselves and checks how each
// run ends. The entry point wraps the bytes in a stream; Page passes it to the interpreter along
// with the parser, resources and cache of the shared Fixture. Target collects the painted items of
// the rendering run and holds a reference to each object until its destructor, so the items have
// to be drawn while their Page lives. A last run without a Page reads its items from the
// interpreter and frees their states itself.
class Target final : public IDPKRenderTarget {
public:
    ~Target()
    {
        for (DPKPaintedItem& item : items) {
            item.object->Release();
            delete item.state;
        }
    }
    int AddEntry(const char* name, int, int) override
    {
        FUZZ_CHECK(name != nullptr);
        return 1;
    }
    void AddItems(const DPKPaintedItem* list, int count) override
    {
        // The list itself stays with the caller. Each object gets a reference of its own, while
        // the state pointer is just copied: from here on it belongs to this target, and a caller
        // that also deleted it would free it twice.
        for (int i = 0; i < count; ++i) {
            FUZZ_CHECK(list[i].object != nullptr);
            list[i].object->AddRef();
            items.push_back(list[i]);
        }
    }
    std::vector<DPKPaintedItem> items;
};

struct Fixture {
    Fixture()
    {
        // Fm1 draws itself and paints with P2, which paints with itself; the
        // mask group SMG sets its own mask.
        doc.Put(50, 0,
                Stream({{"Subtype", doc.NameValue("Form")},
                        {"BBox", PdfNumbers({0, 0, 64, 64})},
                        {"Resources", doc.Dict({{"XObject", doc.Dict({{"Fm1", PdfRef(50, 0)}})}})}},
                       "/Fm1 Do /P0 cs /P2 scn 0 0 9 9 re f /Sh0 sh"));
        // Fm0 is named only in the page's resources, as this cell has none.
        doc.Put(60, 0, Pattern("0 g 0 0 5 5 re f /Fm0 Do", 1, CDPKValue()));
        doc.Put(61, 0,
                Pattern("/P0 cs /P2 scn 0 0 5 5 re f /Fm1 Do", 1,
                        doc.Dict({{"Pattern", doc.Dict({{"P2", PdfRef(61, 0)}})}})));
        // Paint type 2 is an uncoloured cell: it takes its colour from the operands given to scn,
        // as in the colour space PU with DeviceRGB beneath.
        doc.Put(62, 0, Pattern("0 0 5 5 re f", 2, CDPKValue()));
        // The box covers only half the height of the 64 by 64 page. In PDF the mask outside its
        // group comes from the backdrop colour, which SM gives as BC.
        doc.Put(80, 0,
                Stream({{"Subtype", doc.NameValue("Form")},
                        {"BBox", PdfNumbers({0, 0, 64, 32})},
                        {"Group", doc.Dict({{"CS", doc.NameValue("DeviceRGB")}})}},
                       "/SM gs 1 g 0 0 32 32 re f /Fm1 Do"));
        // Runs from red at x = 0 to blue at x = 64; the exponent N of 1 makes it linear, so x = 32
        // gives (0.5, 0, 0.5). The same dictionary serves Sh0 and the shading pattern PS.
        const CDPKValue axial = doc.Dict({{"ShadingType", PdfInteger(2)},
                                          {"ColorSpace", doc.NameValue("DeviceRGB")},
                                          {"Coords", PdfNumbers({0, 0, 64, 0})},
                                          {"Function", doc.Dict({{"FunctionType", PdfInteger(2)},
                                                                 {"Domain", PdfNumbers({0, 1})},
                                                                 {"C0", PdfNumbers({1, 0, 0})},
                                                                 {"C1", PdfNumbers({0, 0, 1})},
                                                                 {"N", PdfInteger(1)}})}});
        const CDPKValue image = file.Stream(file.Add({0x00, 0x80, 0xff, 0x40}),
                                            doc.Dict({{"Subtype", doc.NameValue("Image")},
                                                      {"Width", PdfInteger(2)},
                                                      {"Height", PdfInteger(2)},
                                                      {"ColorSpace", doc.NameValue("DeviceGray")},
                                                      {"BitsPerComponent", PdfInteger(8)},
                                                      {"Length", PdfInteger(4)}}),
                                            70);
        // One bit per sample and each row padded to a byte: 0x40 begins with 01 and 0x80 with 10.
        // A 0 bit paints, so the stencil marks the first pixel of the first row and the second
        // pixel of the next.
        const CDPKValue stencil = file.Stream(file.Add({0x40, 0x80}),
                                              doc.Dict({{"Subtype", doc.NameValue("Image")},
                                                        {"Width", PdfInteger(2)},
                                                        {"Height", PdfInteger(2)},
                                                        {"ImageMask", PdfBool(true)},
                                                        {"Length", PdfInteger(2)}}),
                                              71);
        // Some entries are incomplete or out of range: GS1 has a soft mask without a group G, and
        // GS2 an opacity CA of 7 where PDF allows 0 to 1. In SM, TR squares the mask value, so 0.5
        // becomes 0.25; SM0 takes the mask off again. Content can ask for each of these by name.
        resources = doc.Dict({
            {"ExtGState",
             doc.Dict({{"GS1", doc.Dict({{"ca", PdfReal(0.5)},
                                         {"BM", doc.Array({doc.NameValue("Multiply")})},
                                         {"SMask", doc.Dict({{"S", doc.NameValue("Luminosity")}})}})},
                       {"GS2", doc.Dict({{"CA", PdfInteger(7)}, {"AIS", PdfBool(true)}})},
                       {"SM", doc.Dict({{"SMask", doc.Dict({{"S", doc.NameValue("Luminosity")},
                                                            {"G", PdfRef(80, 0)},
                                                            {"BC", PdfNumbers({0.5, 0.5, 0.5})},
                                                            {"TR", doc.Dict({{"FunctionType", PdfInteger(2)},
                                                                             {"Domain", PdfNumbers({0, 1})},
                                                                             {"N", PdfInteger(2)}})}})}})},
                       {"SM0", doc.Dict({{"SMask", doc.NameValue("None")}})}})},
            {"ColorSpace", doc.Dict({{"CS0", doc.NameValue("DeviceRGB")},
                                     {"P0", doc.NameValue("Pattern")},
                                     {"PU", doc.Array({doc.NameValue("Pattern"), doc.NameValue("DeviceRGB")})}})},
            {"XObject", doc.Dict({{"Im0", image},
                                  {"Mask0", stencil},
                                  {"Fm0", Stream({{"Subtype", doc.NameValue("Form")},
                                                  {"BBox", PdfNumbers({0, 0, 64, 64})},
                                                  {"Matrix", PdfNumbers({0.5, 0, 0, 0.5, 8, 8})}},
                                                 "1 0 0 rg 0 0 32 32 re f")},
                                  {"Fm1", PdfRef(50, 0)}})},
            {"Pattern", doc.Dict({{"P1", PdfRef(60, 0)},
                                  {"P2", PdfRef(61, 0)},
                                  {"P3", PdfRef(62, 0)},
                                  {"PS", doc.Dict({{"PatternType", PdfInteger(2)}, {"Shading", axial}})}})},
            {"Shading", doc.Dict({{"Sh0", axial}})},
            // A Type 3 font whose glyph shows its own font again.
            {"Font",
             doc.Dict(
                 {{"T3",
                   doc.Dict({{"Type", doc.NameValue("Font")},
                             {"Subtype", doc.NameValue("Type3")},
                             {"FontMatrix", PdfNumbers({0.001, 0, 0, 0.001, 0, 0})},
                             {"FirstChar", PdfInteger(97)},
                             {"Widths", PdfNumbers({1000, 500})},
                             {"Encoding", doc.Dict({{"Differences", doc.Array({PdfInteger(97), doc.NameValue("a"),
                                                                               doc.NameValue("b")})}})},
                             {"CharProcs",
                              doc.Dict({{"a", PdfStreamOf(doc.Dict({}), std::string("1000 0 d0 BT /T3 1 Tf (ab) Tj "
                                                                                    "ET 0 0 500 500 re f"))},
                                        {"b", PdfStreamOf(doc.Dict({}), std::string("q 2 0 0 2 0 0 cm 0 0 1 1 re "
                                                                                    "f Q"))}})}})}})},
        });
        // Comes last, as parent is handed the address of resources, filled just above. Only the
        // nested run uses parent; pages hand out resources themselves.
        parent.Init(&doc, &resources, nullptr, &cache, false);
    }
    CDPKValue Stream(std::initializer_list<std::pair<const char*, CDPKValue>> entries, const std::string& content)
    {
        return PdfStreamOf(doc.Dict(entries), content);
    }
    CDPKValue Pattern(const std::string& content, int paintType, const CDPKValue& patternResources)
    {
        CDPKValue dict = doc.Dict({{"PatternType", PdfInteger(1)},
                                   {"PaintType", PdfInteger(paintType)},
                                   {"BBox", PdfNumbers({0, 0, 10, 10})},
                                   {"XStep", PdfInteger(10)},
                                   {"YStep", PdfInteger(10)}});
        if (!patternResources.IsNone())
            dict.GetDict()->Set(doc.Name("Resources"), patternResources);
        return PdfStreamOf(dict, content);
    }
    // Members are built from top to bottom: file and cache take doc in their initialisers, so doc
    // must stay above them. The constructor body runs after all of them.
    PdfStreamAccessScope access;
    CPdfDocumentDouble doc;
    PdfStreamFile file{doc};
    CDPKResourceCache cache{&doc};
    CDPKValue resources;
    CDPKResources parent;
};

// Serves one run: it keeps its own content value but only refers to the fixture, whose resources
// and cache all pages share. What one run leaves in the cache can therefore meet the next.
class Page final : public IDPKContentPage {
public:
    Page(Fixture& fixture, CDPKValue contents) : m_fixture(fixture), m_contents(std::move(contents)) {}
    CDPKParser* GetParser() override { return &m_fixture.doc; }
    void GetContents(CDPKValue& out) override { out = m_contents; }
    void GetResources(CDPKValue& out) override { out = m_fixture.resources; }
    CDPKResourceCache* GetResourceCache() override { return &m_fixture.cache; }
    int GetRotation() override { return 90; }
    void GetRenderBox(DPKRect& box) override { box = DPKRect{0, 64, 64, 0}; }
    IDPKRenderTarget* GetRenderCache() override { return &target; }
    Target target;

private:
    Fixture& m_fixture;
    CDPKValue m_contents;
};

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built on the first input and kept for the whole process, since the resources are the same
    // for every input. The static pointer keeps it reachable, so it does not count as a leak.
    static Fixture* fixture = new Fixture;
    const CDPKValue content = PdfStreamOf(fixture->doc.Dict({}), std::vector<uint8_t>(data, data + size));
    for (int mode : {DPK_MODE_RENDER, DPK_MODE_GRAPHICS, DPK_MODE_RECORD}) {
        Page page(*fixture, content);
        CDPKGraphicsList graphics;
        CDPKDisplayList display;
        // The interpreter is declared last and so destroyed first, while the page and the lists it
        // was given still exist.
        CDPKContentInterpreter interpreter;
        // Graphics-only mode gets the graphics list and recording mode both lists; rendering runs
        // without either and its items go to the target.
        if (mode != DPK_MODE_RENDER)
            interpreter.SetGraphicsList(&graphics);
        if (mode == DPK_MODE_RECORD)
            interpreter.SetDisplayList(&display);
        // Broken content is no failure: RunPage must return 1 whatever the bytes are.
        FUZZ_CHECK(interpreter.RunPage(&page, mode) == 1);
        FUZZ_CHECK(interpreter.GetState() != nullptr);
        // Saves beyond the limit must not deepen the stack, however many q operators the content
        // holds.
        FUZZ_CHECK(interpreter.GetState()->GetSaveDepth() <= CDPKGState::kMaxSaveDepth);
        if (mode == DPK_MODE_RENDER) {
            if (!page.target.items.empty())
                FuzzGatePassed();
            // The items drawn as the page renderer draws them: forms run,
            // patterns render their cells, masks mask.
            PixelTarget pixels(64, 64);
            CPDFDrawDevice device;
            CDrawCanvas* canvas = device.CreateTargetCanvas(1, &pixels.buffer, nullptr, nullptr);
            // Turns the y axis over, from PDF's upward to the bitmap's downward: (8, 8) goes to
            // (8, 56).
            PaintItems(device, canvas, page.target.items, DPKMatrix{1, 0, 0, -1, 0, 64});
            device.ReleaseCanvas(canvas);
        }
    }
    // No page this time: parser, cache and parent resources are passed in directly, and the items
    // are read back through GetPaintedItems.
    CDPKContentInterpreter nested;
    nested.Run(nullptr, &fixture->doc, content, nullptr, &fixture->cache, &fixture->parent, DPK_MODE_RENDER);
    for (const DPKPaintedItem& item : nested.GetPaintedItems()) {
        FUZZ_CHECK(item.object != nullptr && item.stateWord == kDPKItemNested);
        // No Target takes these items over, so the states are deleted here.
        delete item.state;
    }
    return 0;
}

}  // namespace ORVIA_UNITY_ID
