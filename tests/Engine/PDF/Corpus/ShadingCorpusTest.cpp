// Real documents' shadings: every object with a ShadingType (shading
// dictionaries and mesh streams, on their own or inside shading patterns)
// of a drawn type loads and draws on a small page; the documents named
// below have some.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/Shading.h"
#include "Engine/PDF/Graphics/StreamAccess.h"
#include "Engine/PDF/Object/ByteStream.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/Render/Device/DrawCanvas.h"
#include "Engine/Render/Device/PDFDrawDevice.h"
#include "support/pdf/PdfCorpusDocument.h"
#include "support/pdf/PdfOpenedFile.h"
#include "support/render/PixelTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

class ShadingCorpusTest : public PdfCorpusTest {};

// The documents known to hold shadings of the drawn types.
const std::set<std::string> kWithShadings = {"texproposal.pdf", "asymptote-manual-zh-cn.pdf"};

} // namespace

TEST_P(ShadingCorpusTest, EveryShadingLoadsAndDraws)
{
    ORVIA_CORPUS_DOCUMENT_OR_SKIP(path, GetParam());
    PdfOpenedFile file(path);
    ASSERT_TRUE(file.parser.IsOk());
    PixelTarget target(200, 200);
    CPDFDrawDevice device;
    CDrawCanvas* canvas = device.CreateTargetCanvas(1, &target.buffer, nullptr, nullptr);
    CDPKGState* state = CDPKGState::Construct(CDPKGState::Create(), 0, DPKRect{0, 200, 200, 0});
    // Turns the y axis over for a target whose rows run downwards: (x, y) goes to (x, 200 - y), so
    // the point (10, 30) lands at (10, 170).
    const DPKMatrix toDevice{1, 0, 0, -1, 0, 200};

    int found = 0, loaded = 0, drawn = 0, meshes = 0;
    std::string failed;
    // Takes the whole value for loading and its dictionary for reading the type; where is the
    // object number used in the failure message. The canvas and the graphics state are shared by
    // all the shadings of the document.
    const auto tryShading = [&](const CDPKValue& value, CDPKDict* dict, const std::string& where) {
        CDPKValue type;
        dict->GetByName(type, "ShadingType");
        // Dictionaries without the key end here, as do types outside 1 to 4, which count neither
        // as found nor as failed.
        if (!type.IsInteger() || type.GetInteger() < 1 || type.GetInteger() > 4)
            return;
        ++found;
        CDPKByteStream* data = value.IsStream() ? DPKOpenStreamData(value) : nullptr;
        CDPKShading* shading = CDPKShading::Create(value, data);
        // Our reference goes before the result is looked at, so the stream is released when Create
        // fails as well.
        if (data != nullptr)
            data->Release();
        if (shading == nullptr) {
            // Failures are collected instead of ending the test, so one run names all the objects
            // concerned.
            failed += " " + where;
            return;
        }
        shading->AddRef();
        ++loaded;
        meshes += shading->GetShadingType() == 4;
        // The results are summed and later compared with loaded, so a shading counts as drawn when
        // Draw returns 1.
        drawn += shading->Draw(&device, canvas, toDevice, nullptr, 4, state, nullptr, nullptr);
        shading->Release();
    };
    // Shadings sit in objects of their own and, as direct dictionaries, in
    // shading patterns and Shading resource dictionaries.
    std::function<void(const CDPKValue&, const std::string&, int)> walk = [&](const CDPKValue& value,
                                                                            const std::string& where, int depth) {
        // Bounds the recursion: the object itself is depth 0, and containers nested more than six
        // levels down are not entered.
        if (depth > 6)
            return;
        // A stream is tried with its data and goes no further; the entries of its dictionary are
        // not walked.
        if (value.IsStream()) {
            CDPKValue dictValue;
            DPKStreamDict(dictValue, value);
            if (CDPKDict* dict = dictValue.GetDict())
                tryShading(value, dict, where);
            return;
        }
        if (CDPKArray* array = value.GetArray()) {
            for (int i = 0; i < array->GetCount(); ++i) {
                CDPKValue element;
                array->GetAtRaw(element, i);
                walk(element, where, depth + 1);
            }
            return;
        }
        CDPKDict* dict = value.GetDict();
        if (dict == nullptr)
            return;
        // A shading pattern has no ShadingType of its own, so it passes through here and its
        // direct Shading dictionary is tried one level deeper, under the same object number.
        tryShading(value, dict, where);
        for (int i = 0; i < dict->GetCount(); ++i) {
            CDPKValue entry;
            dict->GetRaw(entry, dict->GetKeyAt(i));
            walk(entry, where, depth + 1);
        }
    };
    // Object 0 heads the free list in a PDF, so the numbers start at 1. Values that are neither
    // stream, array nor dictionary fall through the walk.
    for (int number = 1; number < file.parser.GetSize(); ++number)
        walk(file.Load(number), std::to_string(number), 0);
    // Both were used by every Draw call, so they go only after the walk, while the device still
    // exists.
    delete state;
    device.ReleaseCanvas(canvas);
    EXPECT_TRUE(failed.empty()) << "objects that did not load:" << failed;
    EXPECT_EQ(drawn, loaded);
    // The other documents may hold no shading at all and pass with zero found.
    if (kWithShadings.count(GetParam()) != 0) {
        EXPECT_GT(found, 0);
    }
    RecordProperty("shadings", found);
    RecordProperty("meshes", meshes);
}

INSTANTIATE_TEST_SUITE_P(Documents, ShadingCorpusTest, ::testing::ValuesIn(kPdfCorpusDocuments), PdfCorpusTestName);

}  // namespace ORVIA_UNITY_ID
