// StoryLoad: a generated StructureRoot part of 20,000 paragraphs (one
// fragment each, pieces by block IDs and by reference lists, markers),
// stored deflated in a package; ours is a structure document from Load
// until EnsureLoaded answers (the background worker binding the whole
// story), against zlib inflating the same stored part and libxml2 building
// and freeing its DOM (xmlReadMemory).
#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <zlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/Structure/StructureDoc.h"
#include "support/velm/VelmStoryBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

// Times two ways of loading one generated XML story. Spec fixes its shape, StoryText builds the
// text once, and Package stores it as a package part once, so the timed loops work on the same
// text without its setup cost. The ours side loads a new document in each iteration through the
// shared context, while the reference compresses the text itself, then inflates and parses it in
// each iteration. Both report throughput on the uncompressed size.
constexpr const wchar_t* kStoryPath = L"/Doc_0/StructureRoot.xml";

const VelmStorySpec& Spec()
{
    static const VelmStorySpec spec = [] {
        VelmStorySpec s;
        s.sections = 20;
        s.groupsPerSection = 10;
        s.paragraphsPerGroup = 50;
        s.depth = 2;
        s.styles = false;
        return s;
    }();
    return spec;
}

const std::string& StoryText()
{
    static const std::string text = VelmStructureRootXml(Spec());
    return text;
}

struct StoryPackage {
    std::unique_ptr<CVPKPackage> package;
    std::unique_ptr<CXEKDocContext> context;
    bool ok = false;
};

// Built on the first call and kept for the process, failure included: a step that fails returns
// early with ok still false and context possibly null, so callers check ok first.
StoryPackage& Package()
{
    static StoryPackage bound = [] {
        StoryPackage b;
        const std::wstring parent = std::filesystem::temp_directory_path().wstring();
        const std::wstring resources = parent + L"/";
        const VPKPackageParams params{parent.c_str(), resources.c_str(), 0, 1, 0};
        CVPKPackage* made = nullptr;
        if (CreatePackage(1, &params, &made) != 0)
            return b;
        b.package.reset(made);
        if (b.package->Create(CWideString(), 16, 0x102, 4, 0) != 0)
            return b;
        b.context = std::make_unique<CXEKDocContext>(L"/tmp");
        // The context gets a plain pointer to the package. It stays valid when b is returned,
        // because moving a unique_ptr leaves the object where it is, and members are destroyed in
        // reverse order, so the context goes before the package.
        b.context->SetPackage(b.package.get());
        b.context->SetFormat(kXEKFormat12, kXEKProfileFull);
        const std::string& text = StoryText();
        b.ok = b.context->WritePartFromBuffer(kStoryPath, text.data(), int64_t(text.size()), CXEKPartKey(),
                                              kXEKFilterDeflate) == 0;
        return b;
    }();
    return bound;
}

void StoryLoad_ours(benchmark::State& state)
{
    StoryPackage& bound = Package();
    if (!bound.ok) {
        state.SkipWithError("package not made");
        return;
    }
    const uint32_t expected = uint32_t(VelmStoryParagraphCount(Spec()));
    for (auto _ : state) {
        CXEKStructureDoc doc(nullptr, 0, kStoryPath);
        doc.SetContext(bound.context.get());
        // The content is read only after both calls have returned 0. A paragraph count other than
        // the spec's ends the run, so a partial load is not timed as a fast one.
        if (doc.Load() != 0 || doc.EnsureLoaded() != 0 || doc.GetContent()->GetCount() != expected) {
            state.SkipWithError("story not loaded");
            return;
        }
        benchmark::DoNotOptimize(doc.story);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(StoryText().size()));
}

void StoryLoad_ref(benchmark::State& state)
{
    const std::string& story = StoryText();
    uLongf bound = compressBound(uLong(story.size()));
    std::vector<unsigned char> deflated(bound);
    compress2(deflated.data(), &bound, reinterpret_cast<const Bytef*>(story.data()), uLong(story.size()), 9);
    deflated.resize(bound);
    std::vector<unsigned char> text(story.size());
    for (auto _ : state) {
        // uncompress takes the capacity in size and overwrites it with the bytes produced, so it
        // is set again in each pass.
        uLongf size = uLongf(text.size());
        if (uncompress(text.data(), &size, deflated.data(), uLong(deflated.size())) != Z_OK) {
            state.SkipWithError("inflate failed");
            return;
        }
        // The buffer has no terminating zero, so its length is passed. XML_PARSE_HUGE lifts the
        // parser's built-in limits on large input.
        xmlDocPtr doc = xmlReadMemory(reinterpret_cast<const char*>(text.data()), int(size), "story.xml", nullptr,
                                      XML_PARSE_NONET | XML_PARSE_HUGE);
        if (doc == nullptr) {
            state.SkipWithError("libxml2 failed");
            return;
        }
        benchmark::DoNotOptimize(doc->children);
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(story.size()));
}

} // namespace

// The work of ours is on the loader thread: wall time on both sides.
BENCHMARK(StoryLoad_ours)->Name("StoryLoad/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(StoryLoad_ref)->Name("StoryLoad/ref")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace ORVIA_UNITY_ID
