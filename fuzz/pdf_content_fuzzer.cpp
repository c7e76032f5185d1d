// PDF content streams from hostile input: the input is a page's content,
// run by the content interpreter in the rendering, graphics-only and
// recording modes over one fixture page (ExtGState entries, colour spaces
// named and by family), and once more as a nested run. Unbalanced q/Q,
// more than eight operands, inline images without "EI", marked content
// that never closes and a million saves must run to the end without a
// crash, a hang or a leak.
#include <string>
#include <vector>

#include "Engine/PDF/Content/ContentInterpreter.h"
#include "Engine/PDF/Graphics/DisplayList.h"
#include "Engine/PDF/Graphics/GraphicsList.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/ResourceObject.h"
#include "Engine/PDF/Resource/ResourceCache.h"
#include "Engine/PDF/Resource/Resources.h"
#include "fuzz/FuzzTarget.h"
#include "support/PdfDocumentDouble.h"
#include "support/PdfValueBuilder.h"

namespace {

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
        resources = doc.Dict({
            {"ExtGState", doc.Dict({{"GS1", doc.Dict({{"ca", PdfReal(0.5)},
                                                      {"BM", doc.Array({doc.NameValue("Multiply")})},
                                                      {"SMask", doc.Dict({{"S", doc.NameValue("Luminosity")}})}})},
                                    {"GS2", doc.Dict({{"CA", PdfInteger(7)}, {"AIS", PdfBool(true)}})}})},
            {"ColorSpace", doc.Dict({{"CS0", doc.NameValue("DeviceRGB")}, {"P0", doc.NameValue("Pattern")}})},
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
        parent.Init(&doc, &resources, nullptr, &cache, false);
    }
    PdfStreamAccessScope access;
    CPdfDocumentDouble doc;
    CDPKResourceCache cache{&doc};
    CDPKValue resources;
    CDPKResources parent;
};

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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fixture* fixture = new Fixture;
    const CDPKValue content = PdfStreamOf(fixture->doc.Dict({}), std::vector<uint8_t>(data, data + size));
    for (int mode : {DPK_MODE_RENDER, DPK_MODE_GRAPHICS, DPK_MODE_RECORD}) {
        Page page(*fixture, content);
        CDPKGraphicsList graphics;
        CDPKDisplayList display;
        CDPKContentInterpreter interpreter;
        if (mode != DPK_MODE_RENDER)
            interpreter.SetGraphicsList(&graphics);
        if (mode == DPK_MODE_RECORD)
            interpreter.SetDisplayList(&display);
        FUZZ_CHECK(interpreter.RunPage(&page, mode) == 1);
        FUZZ_CHECK(interpreter.GetState() != nullptr);
        FUZZ_CHECK(interpreter.GetState()->GetSaveDepth() <= CDPKGState::kMaxSaveDepth);
    }
    CDPKContentInterpreter nested;
    nested.Run(nullptr, &fixture->doc, content, nullptr, &fixture->cache, &fixture->parent, DPK_MODE_RENDER);
    for (const DPKPaintedItem& item : nested.GetPaintedItems()) {
        FUZZ_CHECK(item.object != nullptr && item.stateWord == kDPKItemNested);
        delete item.state;
    }
    return 0;
}
