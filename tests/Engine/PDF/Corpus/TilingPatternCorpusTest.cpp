// Real documents' tiling patterns: every stream with PatternType 1 loads,
// records its cell through the content interpreter and draws, both as the
// cell layer the brush repeats and as a fill of a small page; the documents
// named below have some.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "Engine/PDF/Graphics/ColorSpace.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/Path.h"
#include "Engine/PDF/Graphics/StreamAccess.h"
#include "Engine/PDF/Graphics/TilingPattern.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Resource/ResourceCache.h"
#include "Engine/PDF/Resource/Resources.h"
#include "Engine/Render/Device/DrawCanvas.h"
#include "Engine/Render/Device/PDFDrawDevice.h"
#include "Engine/Render/Image/DrawBitmap.h"
#include "support/pdf/PdfCorpusDocument.h"
#include "support/pdf/PdfOpenedFile.h"
#include "support/render/PixelTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

// A fixture class of its own gives this suite its own instantiation below and its own name to
// filter by.
class TilingPatternCorpusTest : public PdfCorpusTest {};

// A document not named here may hold no tiling pattern and still pass. A named one must give at
// least one that leaves marks, so a walk that finds nothing cannot go unnoticed.
const std::set<std::string> kWithTilingPatterns = {"asymptote-manual-zh-cn.pdf"};

} // namespace

TEST_P(TilingPatternCorpusTest, EveryTilingPatternRecordsAndDraws)
{
    ORVIA_CORPUS_DOCUMENT_OR_SKIP(path, GetParam());
    PdfOpenedFile file(path);
    ASSERT_TRUE(file.parser.IsOk());
    // Declared after the file, so the cache and the resources are destroyed before the parser they
    // were given.
    CDPKResourceCache cache(&file.parser);
    CDPKResources resources;
    const CDPKValue none;
    resources.Init(&file.parser, &none, nullptr, &cache, false);

    int found = 0, painted = 0;
    std::string failed;
    for (int number = 1; number < file.parser.GetSize(); ++number) {
        const CDPKValue value = file.Load(number);
        if (!value.IsStream())
            continue;
        CDPKValue dictValue;
        DPKStreamDict(dictValue, value);
        CDPKValue type;
        if (CDPKDict* dict = dictValue.GetDict())
            dict->GetByName(type, "PatternType");
        // PatternType 1 is a tiling pattern and 2 a shading. The type is tested first because
        // streams without the entry reach this line too.
        if (!type.IsInteger() || type.GetInteger() != 1)
            continue;
        ++found;
        // The test holds this reference through the loop body and drops it on both ways out.
        auto* pattern = new CDPKTilingPattern;
        pattern->AddRef();
        pattern->SetResources(&resources);
        CDPKValue reference;
        reference.SetRef(number, 0);
        pattern->SetSource(value, reference);
        // The rectangle is left, top, right, bottom: a 200 by 200 page with y pointing up.
        std::unique_ptr<CDPKGState> state(CDPKGState::Construct(CDPKGState::Create(), 0, DPKRect{0, 200, 200, 0}));
        state->fillColorSpace = resources.GetColorSpace("DeviceGray");
        state->strokeColorSpace = resources.GetColorSpace("DeviceGray");
        auto* cell = new CDPKResourceUseList;
        // Record runs only after a successful Load. The cell is handed over either way, so both
        // paths end by releasing the pattern alone.
        const bool recorded = pattern->Load() && pattern->Record(cell, state.get());
        pattern->SetRecordedCell(cell);
        // A recording that reports success but holds nothing counts as a failure. The object
        // numbers are gathered so that one message names them all.
        if (!recorded || cell->Count() == 0) {
            failed += " " + std::to_string(number);
            pattern->Release();
            continue;
        }
        // The cell repeated over a small page in the pattern's own colours.
        PixelTarget target(200, 200);
        CPDFDrawDevice device;
        CDrawCanvas* canvas = device.CreateTargetCanvas(1, &target.buffer, nullptr, nullptr);
        // Flips y for the bitmap, whose rows run downwards: page point (10, 50) lands on (10,
        // 150).
        const DPKMatrix toDevice{1, 0, 0, -1, 0, 200};
        if (state->fillColorSpace != nullptr)
            state->fillColorSpace->Release();
        // The fill takes its paint from fillPattern only under a Pattern colour space, so the gray
        // space set for recording is released and replaced.
        state->fillColorSpace = resources.GetColorSpace("Pattern");
        state->fillPattern = pattern;
        pattern->AddRef();
        EXPECT_EQ(pattern->Draw(&device, canvas, toDevice, nullptr, 4, state.get(), nullptr, nullptr), 1) << number;
        CDPKPath fill;
        fill.AddSegment(kDPKSegmentRect, 0, 0, 200, 200);
        fill.paintOp = kDPKPaintFill;
        fill.Draw(&device, canvas, toDevice, nullptr, 4, state.get(), nullptr, nullptr);
        device.ReleaseCanvas(canvas);
        if (pattern->GetCellLayer() == nullptr)
            failed += " " + std::to_string(number) + "(no layer)";
        // Adds 1 when at least one of the 40000 pixels is not 0xFFFFFFFF. A pattern that paints
        // only white is not counted, so this is checked as a total and not for each pattern.
        painted += target.Count(0xFFFFFFFF) < 200 * 200;
        if (found == 1)
            target.SavePNG(std::string("pdf-corpus-tiling-") + GetParam());
        // The state points to the pattern, so it goes while the test still holds its own
        // reference.
        state.reset();
        pattern->Release();
    }
    EXPECT_TRUE(failed.empty()) << "patterns that did not record or draw:" << failed;
    if (kWithTilingPatterns.count(GetParam()) != 0) {
        EXPECT_GT(found, 0);
        EXPECT_GT(painted, 0);
    }
    RecordProperty("patterns", found);
    RecordProperty("painted", painted);
}

INSTANTIATE_TEST_SUITE_P(Documents, TilingPatternCorpusTest, ::testing::ValuesIn(kPdfCorpusDocuments),
                         PdfCorpusTestName);

}  // namespace ORVIA_UNITY_ID
