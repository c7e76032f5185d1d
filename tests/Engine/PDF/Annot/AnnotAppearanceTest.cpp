// Normal appearances of annotations: blend modes in their graphics states,
// the fit of BBox and Matrix onto the rectangle, and the drawing through
// the content interpreter.
#include "Engine/PDF/Annot/AnnotAppearance.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Engine/PDF/Annot/AnnotList.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/ResourceUseList.h"
#include "Engine/PDF/Graphics/StreamAccess.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/ByteStream.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "Engine/PDF/Parser/Parser.h"
#include "support/pdf/PdfMemoryDocument.h"

namespace ORVIA_UNITY_ID {

namespace {

class AnnotAppearanceTest : public testing::Test {
protected:
    // A page whose Annots are Square annotations with Rect rects[i] and a
    // normal appearance stream (object 20 + i) with dictionary entries
    // streams[i] and content "0 0 10 10 re f".
    CDPKAnnotList& List(const std::vector<std::pair<std::string, std::string>>& annotations)
    {
        // The list holds values of the document it replaces.
        list.reset();
        std::map<int, std::string> objects = {{1, "<</Type/Catalog/Pages 2 0 R>>"}};
        std::string annots;
        for (size_t i = 0; i < annotations.size(); ++i) {
            const std::string number = std::to_string(20 + i);
            annots += "<</Subtype/Square/Rect[" + annotations[i].first + "]/AP<</N " + number + " 0 R>>>> ";
            objects[20 + static_cast<int>(i)] =
                "<<" + annotations[i].second + "/Length 14>>stream\n0 0 10 10 re f\nendstream";
        }
        AddPdfPages(objects, 3, 1, 4, {{0, "/Annots[" + annots + "]"}});
        book = std::make_unique<PdfMemoryDocument>(PdfFileOfObjects(objects));
        EXPECT_TRUE(book->opened);
        CDPKValue page;
        book->document->Parser()->LoadObject(page, 3, 0);
        CDPKValue array;
        page.GetDict()->Get(array, DPKNames::Annots);
        list = std::make_unique<CDPKAnnotList>(book->document.get(), array, kDPKChangeNone);
        return *list;
    }
    const CDPKAnnotAppearance* Appearance(int index)
    {
        return list->Annotations()[static_cast<size_t>(index)]->Appearance();
    }

    std::unique_ptr<PdfMemoryDocument> book;
    std::unique_ptr<CDPKAnnotList> list;
};

TEST_F(AnnotAppearanceTest, BlendModesOfTheResources)
{
    const struct {
        const char* resources;
        bool blends;
    } cases[] = {
        {"/Resources<</ExtGState<</GS0<</BM/Multiply>>>>>>", true},
        {"/Resources<</ExtGState<</GS0<</BM[/Normal/Multiply]>>>>>>", false},
        {"/Resources<</ExtGState<</GS0<</BM[/Screen]>>>>>>", true},
        {"/Resources<</ExtGState<</GS0<</BM/Normal>>/GS1 5/GS2<</CA 0.5>>>>>>", false},
        {"/Resources<</ExtGState<</A<</BM/Normal>>/B<</BM/Darken>>>>>>", true},
        {"/Resources<</ExtGState 7>>", false},
        {"", false},
    };
    std::vector<std::pair<std::string, std::string>> annotations;
    for (const auto& c : cases)
        annotations.emplace_back("0 0 10 10", std::string("/BBox[0 0 10 10]") + c.resources);
    CDPKAnnotList& annotList = List(annotations);
    ASSERT_EQ(annotList.GetCount(), static_cast<int>(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        ASSERT_NE(Appearance(static_cast<int>(i)), nullptr);
        EXPECT_EQ(Appearance(static_cast<int>(i))->BlendFlag(), cases[i].blends) << cases[i].resources;
    }
    EXPECT_TRUE(annotList.BlendFlag());
    EXPECT_FALSE(List({{"0 0 10 10", "/BBox[0 0 10 10]"}}).BlendFlag());
}

TEST_F(AnnotAppearanceTest, TheBBoxIsFittedOntoTheRect)
{
    const struct {
        const char* rect;
        const char* stream;
        bool fits;
        double m[6];
    } cases[] = {
        {"10 20 210 120", "/BBox[0 0 100 50]", true, {2, 0, 0, 2, 10, 20}},
        // The BBox's corner lands on the rectangle's: a BBox in page
        // coordinates draws where it stands.
        {"0 0 100 50", "/BBox[50 50 150 100]", true, {1, 0, 0, 1, -50, -50}},
        {"100 100 200 150", "/BBox[100 100 200 150]/Matrix[1 0 0 1 0 0]", true, {1, 0, 0, 1, 0, 0}},
        {"210 20 10 120", "/BBox[0 0 100 50]", true, {2, 0, 0, 2, 10, 20}},
        {"0 0 100 50", "/BBox[100 50 0 0]", true, {1, 0, 0, 1, 0, 0}},
        // A quarter turn: the turned box (-45 6 5 56) fills the rectangle.
        {"0 0 100 100", "/BBox[0 0 50 50]/Matrix[0 1 -1 0 5 6]", true, {0, 2, -2, 0, 100, 0}},
        {"0 0 100 100", "/BBox[0 0 50 50]/Matrix[0 0 0 0 5 6]", false, {}},
        {"0 0 100 100", "/BBox[0 0 0 50]", false, {}},
        {"0 0 100 100", "/BBox 7", false, {}},
        {"0 0 100 100", "", false, {}},
    };
    std::vector<std::pair<std::string, std::string>> annotations;
    for (const auto& c : cases)
        annotations.emplace_back(c.rect, c.stream);
    List(annotations);
    for (size_t i = 0; i < std::size(cases); ++i) {
        double m[6] = {};
        ASSERT_NE(Appearance(static_cast<int>(i)), nullptr);
        EXPECT_EQ(Appearance(static_cast<int>(i))->FitMatrix(m), cases[i].fits) << cases[i].stream;
        for (int k = 0; cases[i].fits && k < 6; ++k)
            EXPECT_DOUBLE_EQ(m[k], cases[i].m[k]) << cases[i].stream << " " << k;
    }
}

// The drawn rectangle's state carries the page's base matrix times the fit;
// an appearance without a BBox draws nothing.
TEST_F(AnnotAppearanceTest, DrawRunsTheStreamUnderTheFitMatrix)
{
    List({{"10 20 210 120", "/BBox[0 0 100 50]/Resources<<>>"}, {"0 0 100 100", "/Resources<<>>"}});
    CDPKParser* parser = book->document->Parser();
    CDPKResourceUseList node;
    CDPKGState* state = CDPKGState::InitDefaults(CDPKGState::Create());
    ASSERT_NE(state, nullptr);
    state->GetBaseMatrix()->a = 3;
    state->GetBaseMatrix()->d = 3;
    EXPECT_EQ(Appearance(0)->Draw(nullptr, &node, state, parser, nullptr, nullptr), 1);
    ASSERT_GE(node.Count(), 1);
    DPKPaintedItem item;
    node.GetAt(0, item);
    ASSERT_NE(item.state, nullptr);
    const DPKMatrix& ctm = *item.state->GetCTM();
    EXPECT_DOUBLE_EQ(ctm.a, 6);
    EXPECT_DOUBLE_EQ(ctm.d, 6);
    EXPECT_DOUBLE_EQ(ctm.e, 30);
    EXPECT_DOUBLE_EQ(ctm.f, 60);
    node.ReleaseAll();

    CDPKResourceUseList none;
    EXPECT_EQ(
        Appearance(1)->Draw(nullptr, &none, CDPKGState::InitDefaults(CDPKGState::Create()), parser, nullptr, nullptr),
        0);
    EXPECT_EQ(none.Count(), 0);
}

// The document's own streams, each byte stream handed out kept alive by one
// more reference, so that what the drawing gives back can be counted.
class KeepingStreamAccess final : public IDPKStreamAccess {
public:
    KeepingStreamAccess() : m_previous(DPKSetStreamAccess(this)) {}
    ~KeepingStreamAccess()
    {
        DPKSetStreamAccess(m_previous);
        for (CDPKByteStream* stream : opened)
            stream->Release();
    }
    void GetDict(CDPKValue& out, const CDPKValue& stream) override
    {
        const auto* object = dynamic_cast<const CDPKStream*>(stream.GetObject());
        out = object != nullptr && object->GetDict() != nullptr ? object->GetDictValue() : CDPKValue::Null();
    }
    CDPKByteStream* OpenDecoded(const CDPKValue& stream) override
    {
        auto* object = dynamic_cast<CDPKStream*>(stream.GetObject());
        CDPKByteStream* data = object != nullptr ? object->OpenDecoded() : nullptr;
        if (data != nullptr) {
            data->AddRef();
            opened.push_back(data);
        }
        return data;
    }

    std::vector<CDPKByteStream*> opened;

private:
    IDPKStreamAccess* m_previous;
};

// Every byte stream a drawing opens is given back: only the test's own
// reference is left on each (one appearance drawn, one refused for its
// BBox).
TEST_F(AnnotAppearanceTest, DrawingGivesBackTheStreamsItOpens)
{
    List({{"10 20 210 120", "/BBox[0 0 100 50]/Resources<<>>"}, {"0 0 100 100", "/BBox[0 0 0 5]/Resources<<>>"}});
    CDPKParser* parser = book->document->Parser();
    KeepingStreamAccess access;
    CDPKResourceUseList node;
    EXPECT_EQ(Appearance(0)->Draw(nullptr, &node, CDPKGState::InitDefaults(CDPKGState::Create()), parser, nullptr,
                                  nullptr),
              1);
    EXPECT_EQ(Appearance(1)->Draw(nullptr, &node, CDPKGState::InitDefaults(CDPKGState::Create()), parser, nullptr,
                                  nullptr),
              0);
    node.ReleaseAll();
    ASSERT_FALSE(access.opened.empty());
    for (CDPKByteStream* stream : access.opened) {
        EXPECT_EQ(stream->AddRef(), 2);
        stream->Release();
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
