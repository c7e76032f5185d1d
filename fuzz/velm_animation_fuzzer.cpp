// Page animations from hostile input: the input is the TimeLine element of
// a page whose content shows a text, a path, an image, three shadings, a
// pattern, a video, a table and a composite, with a draw parameter. The page is bound through
// the real schemas, every item and target go through the animator factory,
// and every step is started and stopped at times taken from the input.
//
// Nothing may crash, hang or leak, and after each frame every holder must
// hold what it held before: the Res part writes the same bytes and the page
// objects keep their matrices and offsets.
#include <string>
#include <vector>

#include "Engine/Base/Stream/DynamicMemoryStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/ExpatPartParser.h"
#include "Engine/VELM/Binding/SaxHandler.h"
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/ResourceSet.h"
#include "Engine/VELM/Interactive/Animation.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/PageObjectIterator.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTarget.h"
#include "tools/gen/books/VelmResPart.h"

namespace ORVIA_UNITY_ID {

namespace {

// Objects over the text (5), path (6), image (8), axial (9), radial (10) and
// triangle (11) shadings, pattern (13), video (15), table (16) and
// composite (17) of the shared Res part, two with its draw parameter.
const char kPageStart[] =
    "<Page><Area><PhysicalBox>0 0 100 100</PhysicalBox></Area><Content><Layer><PageBlock ID='100'>"
    "<PageObject ID='101' BaseRef='5' DrawParam='2' CTM='1 0 0 1 5 5'/>"
    "<PageObject ID='102' BaseRef='6' DrawParam='2'/><PageObject ID='103' BaseRef='8' CTM='2 0 0 2 0 0'/>"
    "<PageObject ID='104' BaseRef='9'/><PageObject ID='105' BaseRef='10'/><PageObject ID='106' BaseRef='11'/>"
    "<PageObject ID='107' BaseRef='13'/><PageObject ID='108' BaseRef='15'/><PageObject ID='109' BaseRef='16'/>"
    "<PageObject ID='110' BaseRef='17'/></PageBlock></Layer></Content>";

template <class Object>
void BindOnto(Object* object, const CXEKElementDesc* root, CXEKDocContext& context, const std::string& xml)
{
    FUZZ_CHECK(root != nullptr);
    CXEKSaxHandler handler(root, object, &context.GetDiagLog());
    CXEKExpatPartParser parser;
    parser.SetHandler(&handler);
    parser.ParseBuffer(reinterpret_cast<const uint8_t*>(xml.data()), int64_t(xml.size()));
    parser.SetHandler(nullptr);
}

std::string WrittenRes(CXEKResourcePart& res)
{
    CEosDynamicMemoryStream stream;
    res.EnsureElement()->WriteRes(&stream, 16, 0x102);
    unsigned char* bytes = nullptr;
    int64_t length = 0;
    std::string text;
    if (stream.Open(kEosOpenRead) == 0 && LoadStream(&stream, &bytes, &length) == 0)
        text.assign(reinterpret_cast<char*>(bytes), static_cast<size_t>(length));
    delete[] bytes;
    return text;
}

struct Placement {
    CFloatMatrix ctm;
    double offset[2];
};

std::vector<Placement> Placements(CXEKPage& page)
{
    std::vector<Placement> out;
    CXEKPageObjectIterator it;
    it.Init(page.content != nullptr ? page.content->layer : nullptr);
    while (it.Next())
        if (const CXEKPageObject* object = it.GetObject())
            out.push_back({object->ctm, {object->offset[0], object->offset[1]}});
    return out;
}

bool Same(const std::vector<Placement>& a, const std::vector<Placement>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const CFloatMatrix &x = a[i].ctm, &y = b[i].ctm;
        if (x.a != y.a || x.b != y.b || x.c != y.c || x.d != y.d || x.e != y.e || x.f != y.f ||
            a[i].offset[0] != b[i].offset[0] || a[i].offset[1] != b[i].offset[1])
            return false;
    }
    return true;
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const std::vector<uint8_t> times = input.Take(16);
    CXEKDocContext context(L"/tmp");
    context.SetFormat(0x102, 16);
    context.GetDiagLog().enabled = false;
    CXEKSchemaSet* set = context.GetSchemaSet();
    FUZZ_CHECK(set != nullptr);

    CXEKResourcePart res(nullptr, L"/Doc_0/Pages/Page_0/Res.xml");
    res.SetContext(&context);
    BindOnto(&res, set->GetResSchema(), context, VelmResPartXml(VelmResPartEveryResource()));
    CXEKPage page;
    page.SetContext(&context);
    page.pageNumber = 1;
    const std::string timeline(reinterpret_cast<const char*>(input.Rest()), input.Left());
    BindOnto(&page, set->GetPageSchema(), context, std::string(kPageStart) + timeline + "</Page>");
    if (page.content == nullptr || page.timeLine == nullptr)
        return 0;
    CXEKResourceSet* resources = page.GetResourceSet();
    if (resources == nullptr)
        return 0;
    resources->ownsParts = false;
    resources->parts.push_back(&res);
    page.BindContent();

    const std::string before = WrittenRes(res);
    const std::vector<Placement> placed = Placements(page);
    CXEKPageAnimation* animation = page.timeLine;
    const int steps = animation->GetStepCount();
    if (steps > 0)
        FuzzGatePassed();
    for (int step = 0; step < steps && step < 64; ++step) {
        for (size_t t = 0; t < times.size(); ++t) {
            // Times from 0 to about 65 s, the last one indefinite.
            const CDuration time{times[t] * 256.0, t + 1 == times.size() && times[t] == 255};
            if (animation->Start(step, &time) != 0)
                continue;
            animation->Stop();
            FUZZ_CHECK(Same(Placements(page), placed));
        }
    }
    FUZZ_CHECK(WrittenRes(res) == before);
    resources->parts.clear();
    return 0;
}

}  // namespace ORVIA_UNITY_ID
