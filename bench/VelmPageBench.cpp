// BindPageParts: 200 generated page parts of about 40 KiB each (two layers
// of page blocks nested three deep, 100 page objects with three clips each,
// actions and a time line), each bound from memory through the page schema
// of format 1.2 onto a fresh page that is then destroyed; against libxml2
// building and freeing the DOM of the same parts (xmlCtxtReadMemory). Each
// side keeps its parser from part to part, as the document context keeps a
// spare one for the parts it binds.
#include <benchmark/benchmark.h>

#include <libxml/parser.h>

#include <string>
#include <vector>

#include "Engine/VELM/Binding/DiagLog.h"
#include "Engine/VELM/Binding/ExpatPartParser.h"
#include "Engine/VELM/Binding/SaxHandler.h"
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "tools/gen/books/VelmMiniBook.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kParts = 200;

const std::vector<std::string>& Parts()
{
    static const std::vector<std::string> parts = [] {
        std::vector<std::string> out;
        VelmPageShape shape;
        shape.layers = 2;
        shape.blocksPerLayer = 5;
        shape.nesting = 3;
        shape.objectsPerBlock = 10;
        shape.clipsPerObject = 3;
        for (int i = 0; i < kParts; ++i)
            out.push_back(VelmPageXml("1.2", shape));
        return out;
    }();
    return parts;
}

int64_t TotalBytes()
{
    int64_t total = 0;
    for (const std::string& part : Parts())
        total += int64_t(part.size());
    return total;
}

void BindPageParts_ours(benchmark::State& state)
{
    const CXEKElementDesc* root = CXEKSchemaSet::Get(0x102, 16)->GetPageSchema();
    CXEKDiagLog log;
    CXEKExpatPartParser parser;
    for (auto _ : state) {
        for (const std::string& part : Parts()) {
            CXEKPage page;
            CXEKSaxHandler handler(root, &page, &log);
            parser.SetHandler(&handler);
            if (parser.ParseBuffer(part.data(), int64_t(part.size())) != 0 || page.content == nullptr) {
                state.SkipWithError("page not bound");
                return;
            }
            benchmark::DoNotOptimize(page.content->layer);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * TotalBytes());
}

void BindPageParts_ref(benchmark::State& state)
{
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (context == nullptr) {
        state.SkipWithError("libxml2 failed");
        return;
    }
    for (auto _ : state) {
        for (const std::string& part : Parts()) {
            xmlDocPtr doc =
                xmlCtxtReadMemory(context, part.data(), int(part.size()), "page.xml", nullptr, XML_PARSE_NONET);
            if (doc == nullptr) {
                state.SkipWithError("libxml2 failed");
                xmlFreeParserCtxt(context);
                return;
            }
            benchmark::DoNotOptimize(doc->children);
            xmlFreeDoc(doc);
        }
    }
    xmlFreeParserCtxt(context);
    state.SetBytesProcessed(int64_t(state.iterations()) * TotalBytes());
}

} // namespace

BENCHMARK(BindPageParts_ours)->Name("BindPageParts/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BindPageParts_ref)->Name("BindPageParts/ref")->Unit(benchmark::kMillisecond);

} // namespace ORVIA_UNITY_ID
