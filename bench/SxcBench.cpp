// SxcDecodeEvents: a 20 MiB document of the test book schema (pages with
// numbered attributes and text, authors, ratings; seeded words) decoded from
// its binary XML form into a counting sink, against zlib inflating the
// deflated XML and Expat parsing it with counting handlers.
//
// SxcEncode: the same XML file encoded into a binary XML file, against zlib
// deflating it (default level) and Expat parsing it. The counter "ratio"
// is the binary XML size over the deflated size.
#include <benchmark/benchmark.h>
#include <expat.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "Engine/VELM/SXC/ISXCContentSink.h"
#include "Engine/VELM/SXC/SXCCodec.h"
#include "bench/BenchFile.h"
#include "support/velm/SxcEvents.h"
#include "support/velm/SxcTestSchemas.h"

namespace ORVIA_UNITY_ID {

namespace {

// 20 << 20 is 20,971,520 bytes, which still fits the int length that XML_Parse takes in
// ExpatCount.
constexpr size_t kDocumentSize = size_t(20) << 20;

// Builds the same text on each run: the seed is fixed and the raw mt19937 output, which the
// standard specifies, is reduced with % rather than through a library distribution. Changing the
// order or number of gen() calls changes the whole document after that point.
std::string MakeDocument()
{
    // The words are pasted into the markup as they stand, so they must already be escaped and in
    // UTF-8. The draw below uses % 12, so the divisor has to follow the table's length.
    static const char* const words[] = {"page",   "ink",  "line",   "R&amp;D",   "text",  "\xE4\xB8\xAD\xE6\x96\x87",
                                        "margin", "it's", "column", "&lt;b&gt;", "glyph", "reader"};
    std::mt19937 gen(30);
    std::string xml = "<Book id=\"1\" lang=\"en\" ratio=\"1.25\" open=\"true\"><Title>Bench</Title>";
    for (int i = 0; i < 200; ++i)
        xml += "<Author>author " + std::to_string(gen() % 1000) + "</Author>";
    int n = 0;
    // Stops 200 bytes early to leave room for the last page and the closing elements, so the
    // result lands close to kDocumentSize but not exactly on it.
    while (xml.size() < kDocumentSize - 200) {
        xml += "<Page n=\"" + std::to_string(n++) + "\">";
        // Gives 2 to 13 words per page, so a page is never empty.
        const int count = 2 + int(gen() % 12);
        for (int w = 0; w < count; ++w) {
            if (w > 0)
                xml += ' ';
            xml += words[gen() % 12];
        }
        xml += "</Page>";
    }
    xml += "<Pair>a</Pair><Pair>b</Pair><Rating>4</Rating></Book>";
    return xml;
}

// Inputs the benchmarks share. The codec is kept with the data because decoding uses the schema
// loaded into it before encoding; ok speaks only for sxc, not for deflated.
struct Data {
    std::string xml;
    std::vector<unsigned char> deflated;
    SxcBytes sxc;
    CSXCCodec codec;
    bool ok = false;
};

// Built once, on the first call, and never freed. Each benchmark calls it ahead of its timing
// loop, so the cost of preparing the data stays out of the measurements.
Data& Shared()
{
    static Data* data = [] {
        auto* d = new Data;
        d->xml = MakeDocument();
        SxcLoadSchema(d->codec, SxcBookSchema());
        // compress2 reads size as the buffer's capacity and overwrites it with the length
        // produced, hence the worst-case allocation first and the trim afterwards.
        uLongf size = compressBound(uLong(d->xml.size()));
        d->deflated.resize(size);
        compress2(d->deflated.data(), &size, reinterpret_cast<const Bytef*>(d->xml.data()), uLong(d->xml.size()),
                  Z_DEFAULT_COMPRESSION);
        d->deflated.resize(size);
        BenchFile xml("sxc-xml", std::vector<unsigned char>(d->xml.begin(), d->xml.end()));
        BenchFile out("sxc-out", {});
        if (xml.ok && d->codec.EncodeFile(xml.wide.c_str(), out.wide.c_str())) {
            std::FILE* f = std::fopen(out.path.c_str(), "rb");
            if (f != nullptr) {
                std::fseek(f, 0, SEEK_END);
                d->sxc.resize(size_t(std::ftell(f)));
                std::fseek(f, 0, SEEK_SET);
                // ok is set only when the read returns the full length found by seeking to the
                // end; a failed encode or open leaves it false.
                d->ok = std::fread(d->sxc.data(), 1, d->sxc.size(), f) == d->sxc.size();
                std::fclose(f);
            }
        }
        return d;
    }();
    return *data;
}

class CountingSink : public ISXCContentSink {
public:
    void StartDocument() override {}
    void EndDocument() override {}
    void StartElement(const wchar_t*) override { ++elements; }
    void EndElement(const wchar_t*) override {}
    void StartAttribute(const wchar_t*) override { ++attributes; }
    void EndAttribute() override {}
    // Adds one per non-empty call, not per character, and reads the first character without a null
    // check.
    void Text(const wchar_t* text, int32_t) override { characters += text[0] != 0 ? 1 : 0; }
    void NarrowText(const char*, int32_t) override { ++values; }
    void Boolean(bool) override { ++values; }
    void Integer(int32_t) override { ++values; }
    void Double(double) override { ++values; }
    int64_t elements = 0, attributes = 0, values = 0, characters = 0;
};

struct ExpatCounts {
    int64_t elements = 0, attributes = 0, characters = 0;
};

// Parses the whole buffer in one call, the final 1 marking it as the last piece. The handlers
// capture nothing, so they convert to C callbacks and reach the counts through the user data.
// Expat may split one text into several calls, so characters counts calls and need not match
// CountingSink.
bool ExpatCount(const char* xml, size_t size, ExpatCounts* counts)
{
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, counts);
    XML_SetElementHandler(
        parser,
        [](void* user, const XML_Char*, const XML_Char** attributes) {
            auto* c = static_cast<ExpatCounts*>(user);
            ++c->elements;
            // Expat passes names and values alternately, ended by a null. The four attributes of
            // Book fill indices 0 to 7, so the loop stops at 8 having counted 4.
            for (int i = 0; attributes[i] != nullptr; i += 2)
                ++c->attributes;
        },
        [](void*, const XML_Char*) {});
    XML_SetCharacterDataHandler(
        parser, [](void* user, const XML_Char*, int) { ++static_cast<ExpatCounts*>(user)->characters; });
    const bool ok = XML_Parse(parser, xml, int(size), 1) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok;
}

void SxcDecodeEvents_ours(benchmark::State& state)
{
    Data& d = Shared();
    if (!d.ok) {
        state.SkipWithError("no binary XML");
        return;
    }
    for (auto _ : state) {
        CountingSink sink;
        if (!SxcDecodeEvents(d.codec, d.sxc, &sink)) {
            state.SkipWithError("decode failed");
            return;
        }
        benchmark::DoNotOptimize(sink.elements);
    }
    // Throughput is based on the XML size, not the binary size, so it compares directly with the
    // reference.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.xml.size()));
}

void SxcDecodeEvents_ref(benchmark::State& state)
{
    Data& d = Shared();
    std::vector<char> xml(d.xml.size());
    for (auto _ : state) {
        // uncompress overwrites size with the length written, so the capacity is set again each
        // round.
        uLongf size = uLongf(xml.size());
        if (uncompress(reinterpret_cast<Bytef*>(xml.data()), &size, d.deflated.data(), uLong(d.deflated.size())) !=
            Z_OK) {
            state.SkipWithError("inflate failed");
            return;
        }
        ExpatCounts counts;
        if (!ExpatCount(xml.data(), size, &counts)) {
            state.SkipWithError("parse failed");
            return;
        }
        benchmark::DoNotOptimize(counts.elements);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.xml.size()));
}

// Each round goes from file to file, so file access is part of the time, whereas the reference
// works in memory.
void SxcEncode_ours(benchmark::State& state)
{
    Data& d = Shared();
    BenchFile xml("sxc-encode-xml", std::vector<unsigned char>(d.xml.begin(), d.xml.end()));
    BenchFile out("sxc-encode-out", {});
    for (auto _ : state) {
        if (!d.codec.EncodeFile(xml.wide.c_str(), out.wide.c_str())) {
            state.SkipWithError("encode failed");
            return;
        }
    }
    // Uses the sizes prepared in Shared, not this loop's output: 3 MB against 4 MB would give
    // 0.75, and below 1 means the binary form is smaller.
    state.counters["ratio"] = double(d.sxc.size()) / double(d.deflated.size());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.xml.size()));
}

void SxcEncode_ref(benchmark::State& state)
{
    Data& d = Shared();
    std::vector<unsigned char> out(compressBound(uLong(d.xml.size())));
    for (auto _ : state) {
        // Reset each round, or compress2 would take the previous compressed length as its
        // capacity.
        uLongf size = uLongf(out.size());
        compress2(out.data(), &size, reinterpret_cast<const Bytef*>(d.xml.data()), uLong(d.xml.size()),
                  Z_DEFAULT_COMPRESSION);
        // The parse runs inside the same round, so the reported time is deflating plus parsing.
        ExpatCounts counts;
        if (!ExpatCount(d.xml.data(), d.xml.size(), &counts)) {
            state.SkipWithError("parse failed");
            return;
        }
        benchmark::DoNotOptimize(size);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(d.xml.size()));
}

} // namespace

BENCHMARK(SxcDecodeEvents_ours)->Name("SxcDecodeEvents/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(SxcDecodeEvents_ref)->Name("SxcDecodeEvents/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(SxcEncode_ours)->Name("SxcEncode/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(SxcEncode_ref)->Name("SxcEncode/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
