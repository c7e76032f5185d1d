// BindXmlPart: an 8 MiB XML part of 100,000 elements, each with four typed
// attributes (an integer, a real, a boolean, a name) and a text, stored
// deflated in a package and bound through the document context into the
// test support's toy structs; against zlib inflating the same deflated part
// and libxml2 building and freeing its DOM (xmlReadMemory).
//
// BindSxcPart: the same document stored as binary XML, deflated (filter
// codes 1 and 2), bound through the binary part parser; against the same
// reference.
#include <benchmark/benchmark.h>

#include <libxml/parser.h>
#include <zlib.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/SaxHandler.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "support/velm/BindToy.h"
#include "support/velm/BindToySchema.h"

namespace ORVIA_UNITY_ID {

namespace {

// Also the number of items that a bound part must yield; BindThroughContext treats any other count
// as a failure.
constexpr int kElements = 100000;
constexpr const wchar_t* kPartPath = L"/Doc_0/Pages/Page_0/Content.xml";

const std::string& PartText()
{
    // Generated once and shared: both packages store this text and the reference inflates it, so
    // the compared runs start from the same document.
    static const std::string text = [] {
        // Two entries are already escaped because they are pasted into the XML as they stand. A
        // parser has to decode them, for example "R&amp;D" to "R&D".
        static const char* const words[] = {"ink",   "page", "line",  "glyph", "margin", "R&amp;D",
                                            "serif", "text", "run",   "block", "&lt;b&gt;", "column"};
        std::mt19937 gen(31);
        std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Book version=\"1\" title=\"Bench\">";
        for (int i = 0; i < kElements; ++i) {
            // The size is a value from 0 to 999.99 that to_string prints with six decimals and
            // substr cuts to six characters: 123.45 gives "123.450000" and then "123.45", while
            // 5.07 gives "5.0700".
            out += "<Item id=\"" + std::to_string(gen() % 1000000) + "\" size=\"" +
                   std::to_string(gen() % 100000 / 100.0).substr(0, 6) + "\" visible=\"" +
                   (gen() % 2 ? "true" : "false") + "\" name=\"item" + std::to_string(i) + "\">";
            for (int w = 0; w < 3; ++w) {
                if (w > 0)
                    out += ' ';
                out += words[gen() % 12];
            }
            out += "</Item>\n";
        }
        return out + "</Book>";
    }();
    return text;
}

const std::vector<unsigned char>& Deflated()
{
    static const std::vector<unsigned char> bytes = [] {
        const std::string& text = PartText();
        // The variable goes in as the room available and comes back as the length used.
        // compressBound gives the worst case, so the output cannot run out of room, and the vector
        // is cut to the real length afterwards.
        uLongf size = compressBound(uLong(text.size()));
        std::vector<unsigned char> out(size);
        compress2(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()), 9);
        out.resize(size);
        return out;
    }();
    return bytes;
}

// The context is given the package's address, so it is declared second and destroyed first. The
// flag stays false unless the last step of the setup succeeds.
struct BoundPackage {
    std::unique_ptr<CVPKPackage> package;
    std::unique_ptr<CXEKDocContext> context;
    bool ok = false;
};

BoundPackage& Package()
{
    static BoundPackage bound = [] {
        BoundPackage b;
        const std::wstring parent = std::filesystem::temp_directory_path().wstring();
        // These strings must be named variables, since params keeps only their character pointers
        // and is used after this statement.
        const std::wstring resources = parent + L"/";
        const VPKPackageParams params{parent.c_str(), resources.c_str(), 0, 1, 0};
        CVPKPackage* made = nullptr;
        if (CreatePackage(1, &params, &made) != 0)
            return b;
        // From here the unique_ptr owns the package, so the early returns below release it if this
        // object is discarded. Returning the struct moves the pointers but not the package, so the
        // address given to the context stays right.
        b.package.reset(made);
        if (b.package->Create(CWideString(), 16, 0x102, 4, 0) != 0)
            return b;
        b.context = std::make_unique<CXEKDocContext>(L"/tmp");
        b.context->SetPackage(b.package.get());
        const std::string& text = PartText();
        b.ok = b.context->WritePartFromBuffer(kPartPath, text.data(), int64_t(text.size()), CXEKPartKey(),
                                              kXEKFilterDeflate) == 0;
        return b;
    }();
    return bound;
}

// Binds the part through the context into toy structs, once per iteration.
void BindThroughContext(benchmark::State& state, bool ready, CXEKDocContext* context)
{
    // Built on the first call and shared by the XML and binary runs; making the tree is not timed.
    static const ToyBindTree tree;
    // When setup failed the context may be null, so this check has to come before the loop uses
    // it.
    if (!ready) {
        state.SkipWithError("package not made");
        return;
    }
    for (auto _ : state) {
        // A new root for each iteration starts with no items, which the exact count below depends
        // on. Its destruction is timed too, just as the reference times freeing its DOM.
        ToyNode root;
        CXEKSaxHandler handler(tree.Root(), &root, &context->GetDiagLog());
        // Checking the count as well as the return code catches a bind that reports success but
        // delivers too few or too many items.
        if (context->ParsePartDefault(kPartPath, &handler, nullptr) != 0 || root.items.size() != kElements) {
            state.SkipWithError("part not bound");
            return;
        }
        benchmark::DoNotOptimize(root.items.back());
    }
    // The rate is based on the uncompressed XML size, also when the part is stored as binary, so
    // the figures can be compared directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(PartText().size()));
}

void BindXmlPart_ours(benchmark::State& state)
{
    BoundPackage& bound = Package();
    BindThroughContext(state, bound.ok, bound.context.get());
}

void BindXmlPart_ref(benchmark::State& state)
{
    const std::vector<unsigned char>& deflated = Deflated();
    std::vector<unsigned char> text(PartText().size());
    for (auto _ : state) {
        // Set again in each iteration because uncompress overwrites it with the number of bytes
        // produced. The buffer is exactly as long as the known text.
        uLongf size = uLongf(text.size());
        if (uncompress(text.data(), &size, deflated.data(), uLong(deflated.size())) != Z_OK) {
            state.SkipWithError("inflate failed");
            return;
        }
        // The name only labels the document and no file is opened. The null encoding leaves the
        // choice to the XML declaration, NONET forbids network access, and HUGE lifts the parser's
        // built-in size limits.
        xmlDocPtr doc = xmlReadMemory(reinterpret_cast<const char*>(text.data()), int(size), "part.xml", nullptr,
                                      XML_PARSE_NONET | XML_PARSE_HUGE);
        if (doc == nullptr) {
            state.SkipWithError("libxml2 failed");
            return;
        }
        benchmark::DoNotOptimize(doc->children);
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(PartText().size()));
}

struct SxcPackage {
    std::unique_ptr<CVPKPackage> package;
    std::unique_ptr<CXEKDocContext> context;
    std::filesystem::path schemaFile;
    bool ok = false;
};

SxcPackage& BinaryPackage()
{
    static SxcPackage bound = [] {
        SxcPackage b;
        const std::filesystem::path folder = std::filesystem::temp_directory_path();
        // The process id in the name keeps two benchmark runs at the same time from overwriting
        // each other's schema file.
        b.schemaFile = folder / ("orvia-bind-bench-" + std::to_string(getpid()) + ".bsg");
        const SxcBytes schema = ToyBookSchema().Bytes();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the package is given the file's path.
        std::ofstream(b.schemaFile, std::ios::binary)
            .write(reinterpret_cast<const char*>(schema.data()), std::streamsize(schema.size()));
        const std::wstring parent = folder.wstring();
        const std::wstring resources = parent + L"/";
        const VPKPackageParams params{parent.c_str(), resources.c_str(), 0, 0, 0};
        CVPKPackage* made = nullptr;
        if (CreatePackage(1, &params, &made) != 0)
            return b;
        b.package.reset(made);
        // The order matters here: the schema file is set before the package is created, and a
        // failure skips the creation.
        if (b.package->SetSchemaFile(b.schemaFile.wstring().c_str()) != 0 ||
            b.package->Create(CWideString(), 16, 0x102, 4, 0) != 0)
            return b;
        const VPKFilterSpec filters[] = {{1, nullptr}, {2, nullptr}, {255, nullptr}};
        const std::string& text = PartText();
        // Gets the same XML text as the other package. The 3 is the number of entries in filters
        // and must change with the array.
        if (b.package->WritePartFromBufferMode3(CWideString(kPartPath), text.data(), int64_t(text.size()), filters, 3,
                                                false) != 0)
            return b;
        // Made only after the part has been written, so any earlier failure returns with a null
        // context and ok still false.
        b.context = std::make_unique<CXEKDocContext>(L"/tmp");
        b.context->SetPackage(b.package.get());
        b.ok = true;
        return b;
    }();
    return bound;
}

void BindSxcPart_ours(benchmark::State& state)
{
    SxcPackage& bound = BinaryPackage();
    BindThroughContext(state, bound.ok, bound.context.get());
}

} // namespace

BENCHMARK(BindXmlPart_ours)->Name("BindXmlPart/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BindXmlPart_ref)->Name("BindXmlPart/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(BindSxcPart_ours)->Name("BindSxcPart/ours")->Unit(benchmark::kMillisecond);
// The XML reference is registered a second time under the binary benchmark's name, which gives
// each of the two engine runs a reference with the matching prefix.
BENCHMARK(BindXmlPart_ref)->Name("BindSxcPart/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
