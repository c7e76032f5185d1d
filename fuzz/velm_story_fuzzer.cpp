// The structure document over hostile story parts: the input holds a
// StructureRoot part and a StyleTable part (each a U16 length and its
// bytes) for a small fixed book of three pages, then edits, a byte each
// with two argument bytes: 0 move a section, 1 remove one, 2 add one, 3
// remove the sections' content on a page range. The structure document
// loads the parts in mode 0 (the background worker), walks the section
// tree, applies the edits, writes both parts and loads them again: what it
// wrote reads back to the same text.
#include <memory>
#include <string>

#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/Structure/Story.h"
#include "Engine/VELM/Structure/StructureDoc.h"
#include "Engine/VELM/Structure/StyleTable.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTarget.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr const wchar_t* kStory = L"/Doc_0/StructureRoot.xml";
constexpr const wchar_t* kStyles = L"/Doc_0/StyleTable.xml";

struct Package {
    std::unique_ptr<CVPKPackage> package;
    std::unique_ptr<CXEKDocContext> context;
};

bool MakePackage(Package& out)
{
    const VPKPackageParams params{L"/tmp", L"/tmp/", 0, 1, 0};
    CVPKPackage* made = nullptr;
    if (CreatePackage(1, &params, &made) != 0)
        return false;
    out.package.reset(made);
    if (out.package->Create(CWideString(), 16, 0x102, 4, 0) != 0)
        return false;
    out.context = std::make_unique<CXEKDocContext>(L"/tmp");
    out.context->SetFormat(kXEKFormat12, kXEKProfileFull);
    return out.context->SetPackage(out.package.get()) == 0;
}

std::string Written(CXEKStructureDoc& doc)
{
    IEosStream* stream = nullptr;
    FUZZ_CHECK(CreateStream(&stream, 3, nullptr, 0) == 0);
    const int result = doc.EnsureElement()->WriteXML(stream, kXEKProfileFull, kXEKFormat12);
    std::string text;
    if (result == 0) {
        unsigned char* bytes = nullptr;
        int64_t length = 0;
        if (stream->Open(kEosOpenRead) == 0 && LoadStream(stream, &bytes, &length) == 0)
            text.assign(reinterpret_cast<char*>(bytes), size_t(length));
        delete[] bytes;
    }
    ReleaseStream(&stream);
    return text;
}

void Walk(CXEKStructureDoc& doc)
{
    __EK_FLOWSECTIONENTRY* entries = nullptr;
    int count = 0;
    if (doc.GetSectionTree(&entries, &count) == 0) {
        for (int i = 0; i < count; ++i)
            FUZZ_CHECK(entries[i].index == i && entries[i].depth >= 0 && entries[i].depth <= 256);
        doc.FreeSectionTree(entries);
    }
    CXEKStorySource* content = doc.GetContent();
    for (uint32_t i = 0, n = content->GetCount(); i < n; ++i)
        FUZZ_CHECK(content->GetStoryItem(i) != nullptr && content->GetStoryItem(i)->GetTypeCode() == 50);
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const std::vector<uint8_t> story = in.Take(in.U16());
    const std::vector<uint8_t> styles = in.Take(in.U16());
    Package package;
    FUZZ_CHECK(MakePackage(package));
    CXEKDocContext& context = *package.context;
    // An empty part is not stored: the story is then missing, the style
    // table too.
    if (story.empty() || context.WritePartFromBuffer(kStory, story.data(), int64_t(story.size()), CXEKPartKey(),
                                                     kXEKFilterDeflate) != 0)
        return 0;
    if (!styles.empty())
        FUZZ_CHECK(context.WritePartFromBuffer(kStyles, styles.data(), int64_t(styles.size()), CXEKPartKey(),
                                               kXEKFilterDeflate) == 0);
    std::string written;
    {
        CXEKStructureDoc doc(nullptr, 0, kStory);
        doc.SetContext(&context);
        if (doc.Load() != 0)
            return 0;
        FuzzGatePassed();
        // Half the inputs end here, with the worker parked mid-story.
        if (in.Left() == 0)
            return 0;
        Walk(doc);
        CXEKStructureDocElement* element = doc.EnsureElement();
        for (int edits = 0; in.Left() > 0 && edits < 64; ++edits) {
            const uint8_t op = in.Byte();
            const int a = int8_t(in.Byte());
            const int b = int8_t(in.Byte());
            switch (op % 4) {
            case 0:
                element->MoveSection(a, b);
                break;
            case 1:
                element->RemoveSection(a);
                break;
            case 2: {
                CXEKSection* added = nullptr;
                if (element->AddSection(a, &added) == 0) {
                    FUZZ_CHECK(added != nullptr);
                    added->name = L"new";
                }
                break;
            }
            default:
                element->RemoveMatchingSections(a, b);
                break;
            }
        }
        Walk(doc);
        written = Written(doc);
        if (written.empty())
            return 0;
        element->SetModified();
        if (element->WriteParts(kXEKProfileFull, kXEKFormat12) != 0)
            return 0;
    }
    CXEKStructureDoc again(nullptr, 0, kStory);
    again.SetContext(&context);
    FUZZ_CHECK(again.Load() == 0 || written.find("<Paragraph") == std::string::npos);
    if (again.GetContent()->GetCount() > 0) {
        Walk(again);
        FUZZ_CHECK(Written(again) == written);
    }
    return 0;
}

}  // namespace ORVIA_UNITY_ID
