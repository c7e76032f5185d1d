// BindResPart: one generated Res part of about 16 MiB (10,000 text units
// with glyph transforms and text codes, 2,000 path units, fonts, colour
// spaces, images and shadings) bound from memory through the Res schema of
// format 1.2 onto a fresh resource part that is then destroyed; against
// libxml2 building and freeing the DOM of the same bytes (xmlReadMemory).
#include <benchmark/benchmark.h>

#include <libxml/parser.h>

#include <string>

#include "Engine/VELM/Binding/DiagLog.h"
#include "Engine/VELM/Binding/ExpatPartParser.h"
#include "Engine/VELM/Binding/SaxHandler.h"
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "tools/gen/books/VelmResPart.h"

namespace ORVIA_UNITY_ID {

namespace {

const std::string& Part()
{
    static const std::string part = VelmResPartLarge(10000, 2000, 17);
    return part;
}

void BindResPart_ours(benchmark::State& state)
{
    const CXEKElementDesc* root = CXEKSchemaSet::Get(0x102, 16)->GetResSchema();
    const std::string& part = Part();
    CXEKDiagLog log;
    for (auto _ : state) {
        CXEKResourcePart res(nullptr, L"/Doc_0/DocumentRes.xml");
        CXEKSaxHandler handler(root, &res, &log);
        CXEKExpatPartParser parser;
        parser.SetHandler(&handler);
        if (parser.ParseBuffer(part.data(), int64_t(part.size())) != 0 || res.GetClusterCount() == 0) {
            state.SkipWithError("Res part not bound");
            return;
        }
        benchmark::DoNotOptimize(res.cluster);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(part.size()));
}

void BindResPart_ref(benchmark::State& state)
{
    const std::string& part = Part();
    for (auto _ : state) {
        xmlDocPtr doc =
            xmlReadMemory(part.data(), int(part.size()), "res.xml", nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
        if (doc == nullptr) {
            state.SkipWithError("libxml2 failed");
            return;
        }
        benchmark::DoNotOptimize(doc->children);
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(part.size()));
}

} // namespace

BENCHMARK(BindResPart_ours)->Name("BindResPart/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BindResPart_ref)->Name("BindResPart/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
