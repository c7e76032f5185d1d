// XmlWriterPart: a 16 MiB part of 200,000 elements with 3 to 6 attributes
// each (reals, integers, boxes, matrices, escaped text) written through our
// XML writer into a growable memory stream, and through libxml2's text writer
// into its memory buffer, from the same values.
//
// DomLoadSave: freedesktop.org.xml (Debian's shared-mime-info, fetched by
// scripts/fetch-corpus.sh) loaded and saved as UTF-8 through the DOM facade,
// and by pugixml directly with the same parse flags; skipped when the corpus
// has not been fetched.
#include <benchmark/benchmark.h>

#include <libxml/xmlwriter.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Engine/Base/Stream/DynamicMemoryStream.h"
#include "Engine/VELM/XML/XMLDOMDocument.h"
#include "Engine/VELM/XML/XMLWriter.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kElements = 200000;

// One generated element, the shared input of both writers. The kinds build up: the writers test
// kind >= 1, >= 2 and >= 3, so kind 2 gets Boundary and Alt, and kind 3 gets all three extras. The
// text is held twice, so neither side has to convert it inside the timed loop.
struct PartElement {
    int kind; // 0-3: ID X Y, then Boundary, Alt and CTM in turn
    double x, y;
    int32_t id;
    CDoubleRect box;
    CFloatMatrix ctm;
    std::wstring text;
    std::string textUtf8;
};

const std::vector<PartElement>& Part()
{
    // Built on the first call and kept for the process, so both sides walk the very same elements.
    static const std::vector<PartElement> part = [] {
        static const char* const words[] = {"page", "<b>", "R&D", "\"quoted\"", "text", "ink", "it's", "line"};
        // The fixed seed repeats the same data on every run, which keeps timings comparable
        // between runs.
        std::mt19937 gen(29);
        std::uniform_real_distribution<double> range(0, 600);
        // Page coordinates in quarter points, as layout produces them.
        auto coordinate = [&](std::mt19937& g) { return std::floor(range(g) * 4) / 4; };
        std::vector<PartElement> out(kElements);
        for (PartElement& e : out) {
            e.kind = int(gen() % 4);
            e.x = coordinate(gen);
            e.y = coordinate(gen);
            e.id = int32_t(gen() % 100000);
            // Right and bottom are offsets added to left and top, so the box is never inverted.
            // With left 100.25 and a draw of 50.5, right is 100.25 + 12.625 = 112.875. The width
            // stays below 150 and the height below 75.
            double left = coordinate(gen), top = coordinate(gen);
            e.box = CDoubleRect(left, top, left + coordinate(gen) / 4, top + coordinate(gen) / 8);
            e.ctm.a = float(coordinate(gen) / 1000);
            e.ctm.d = e.ctm.a;
            e.ctm.e = float(coordinate(gen));
            e.ctm.f = float(coordinate(gen));
            for (int w = 0; w < 1; ++w) {
                if (w > 0)
                    e.textUtf8 += ' ';
                e.textUtf8 += words[gen() % 8];
            }
            // Widening byte by byte is correct only because every entry of words is ASCII. A word
            // with other characters would need real UTF-8 decoding here, or the two sides would
            // write different text.
            e.text.assign(e.textUtf8.begin(), e.textUtf8.end());
        }
        return out;
    }();
    return part;
}

// What a libxml2 caller writes for a real: the same fixed format, trimmed.
void RealText(double value, char* out, size_t size)
{
    // Three decimals, then trailing zeros go: 12.25 becomes "12.250" and ends as "12.25", while
    // 300 becomes "300.000" and ends as "300".
    std::snprintf(out, size, "%.3f", value);
    char* dot = std::strchr(out, '.');
    if (dot == nullptr)
        return;
    // The scan stops just after the point, so zeros of the whole part, as in "300", are never
    // eaten.
    char* end = out + std::strlen(out);
    while (end > dot + 1 && end[-1] == '0')
        --end;
    // Nothing is left after the point, so the point goes too.
    if (end == dot + 1)
        --end;
    *end = 0;
}

// Writes the whole part in one pass. An element's attributes must all be written before its text,
// because the text ends the start tag. The order of attributes matches the libxml2 side, so a
// change here needs the same change there.
void WriteOurs(CXMLWriter& w)
{
    w.WriteDeclaration(nullptr);
    w.StartElement(L"Page");
    for (const PartElement& e : Part()) {
        w.StartElement(L"Text");
        w.StartAttribute(L"ID");
        w.WriteInt(e.id);
        w.EndAttribute();
        w.StartAttribute(L"X");
        w.WriteReal(e.x);
        w.EndAttribute();
        w.StartAttribute(L"Y");
        w.WriteReal(e.y);
        w.EndAttribute();
        if (e.kind >= 1) {
            w.StartAttribute(L"Boundary");
            w.WriteRect(&e.box);
            w.EndAttribute();
        }
        if (e.kind >= 2) {
            w.StartAttribute(L"Alt");
            w.WriteTextW(e.text.c_str(), int(e.text.size()), 0);
            w.EndAttribute();
        }
        if (e.kind >= 3) {
            w.StartAttribute(L"CTM");
            w.WriteMatrix(&e.ctm);
            w.EndAttribute();
        }
        // Every kind has this content; from kind 2 on it repeats the Alt value.
        w.WriteTextW(e.text.c_str(), int(e.text.size()), 0);
        w.EndElement(L"Text");
    }
    w.EndElement(L"Page");
    w.Close();
}

void XmlWriterPartOurs(benchmark::State& state)
{
    int64_t bytes = 0;
    // Builds the elements before the loop, so that generating them is not timed in the first
    // iteration.
    Part();
    for (auto _ : state) {
        // A new stream for each iteration, so bytes is the size of one document and not a running
        // total. It is declared before the writer and therefore outlives it.
        CEosDynamicMemoryStream stream;
        std::unique_ptr<CXMLWriter> writer(CreateXMLWriter(&stream, nullptr));
        WriteOurs(*writer);
        bytes = stream.GetSize();
        benchmark::DoNotOptimize(bytes);
    }
    // The size of the last document, shown so that the output of the two sides can be compared.
    state.counters["MiB"] = double(bytes) / (1 << 20);
}

void XmlWriterPartRef(benchmark::State& state)
{
    int64_t bytes = 0;
    Part();
    for (auto _ : state) {
        xmlBufferPtr buffer = xmlBufferCreate();
        xmlTextWriterPtr w = xmlNewTextWriterMemory(buffer, 0);
        xmlTextWriterStartDocument(w, "1.0", "UTF-8", "no");
        xmlTextWriterStartElement(w, BAD_CAST "Page");
        // Scratch space reused for each number; every value is written out or appended to a string
        // before the next one overwrites it.
        char text[512];
        for (const PartElement& e : Part()) {
            xmlTextWriterStartElement(w, BAD_CAST "Text");
            std::snprintf(text, sizeof text, "%d", e.id);
            xmlTextWriterWriteAttribute(w, BAD_CAST "ID", BAD_CAST text);
            RealText(e.x, text, sizeof text);
            xmlTextWriterWriteAttribute(w, BAD_CAST "X", BAD_CAST text);
            RealText(e.y, text, sizeof text);
            xmlTextWriterWriteAttribute(w, BAD_CAST "Y", BAD_CAST text);
            if (e.kind >= 1) {
                // The box is stored as edges but written as left, top, width and height: edges 10,
                // 20, 22.5, 30 give "10 20 12.5 10".
                const double v[4] = {e.box.left, e.box.top, e.box.right - e.box.left, e.box.bottom - e.box.top};
                std::string joined;
                for (int i = 0; i < 4; ++i) {
                    RealText(v[i], text, sizeof text);
                    joined += i ? " " : "";
                    joined += text;
                }
                xmlTextWriterWriteAttribute(w, BAD_CAST "Boundary", BAD_CAST joined.c_str());
            }
            if (e.kind >= 2)
                xmlTextWriterWriteAttribute(w, BAD_CAST "Alt", BAD_CAST e.textUtf8.c_str());
            if (e.kind >= 3) {
                // The six matrix values go out in brackets, separated by spaces. A scale of
                // 0.30025 is written as "0.3" after rounding to three decimals and trimming.
                const double v[6] = {e.ctm.a, e.ctm.b, e.ctm.c, e.ctm.d, e.ctm.e, e.ctm.f};
                std::string joined = "[";
                for (int i = 0; i < 6; ++i) {
                    RealText(v[i], text, sizeof text);
                    joined += i ? " " : "";
                    joined += text;
                }
                joined += "]";
                xmlTextWriterWriteAttribute(w, BAD_CAST "CTM", BAD_CAST joined.c_str());
            }
            xmlTextWriterWriteString(w, BAD_CAST e.textUtf8.c_str());
            xmlTextWriterEndElement(w);
        }
        xmlTextWriterEndElement(w);
        xmlTextWriterEndDocument(w);
        // Freeing the writer flushes what it still holds into the buffer, so the length is read
        // only afterwards. The buffer is not owned by the writer and is freed separately.
        xmlFreeTextWriter(w);
        bytes = xmlBufferLength(buffer);
        benchmark::DoNotOptimize(bytes);
        xmlBufferFree(buffer);
    }
    state.counters["MiB"] = double(bytes) / (1 << 20);
}

// The corpus document, or empty when it has not been fetched.
const std::string& MimeDatabase()
{
    static const std::string text = [] {
        const char* folder = std::getenv("ORVIA_CORPUS_DIR");
        const char* home = std::getenv("HOME");
        // The environment variable wins whenever it is set, even to an empty string; otherwise the
        // folder is looked up under HOME.
        std::string path =
            folder != nullptr ? folder : std::string(home != nullptr ? home : "") + "/.cache/orvia-corpus";
        std::ifstream in(path + "/docs/freedesktop.org.xml", std::ios::binary);
        // A file that cannot be opened yields no characters, and the resulting empty string is
        // what makes both callers skip. The result is kept, so a corpus fetched later is not
        // noticed by a running process.
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return text;
}

void DomLoadSaveOurs(benchmark::State& state)
{
    const std::string& text = MimeDatabase();
    if (text.empty()) {
        state.SkipWithError("freedesktop.org.xml is not in the corpus (run scripts/fetch-corpus.sh)");
        return;
    }
    for (auto _ : state) {
        // The document lives inside the loop, so its destruction is timed as well, as on the
        // pugixml side.
        std::unique_ptr<CXMLDOMDocument> document(
            CXMLDOMDocument::LoadFromBuffer(reinterpret_cast<const uint8_t*>(text.data()), int(text.size())));
        uint8_t* buffer = nullptr;
        int32_t length = 0;
        if (!document || !document->SaveToBuffer(kXMLDOMSaveUTF8, &buffer, &length)) {
            state.SkipWithError("load or save failed");
            return;
        }
        benchmark::DoNotOptimize(length);
        // The saved buffer is handed back in each iteration, otherwise every pass would add
        // another copy of the output.
        CXMLDOMDocument::FreeBuffer(buffer);
    }
}

// Collects the output of pugixml in memory. The library may deliver it in several chunks, so write
// must append and not replace.
class CStringWriter : public pugi::xml_writer {
public:
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
    std::string text;
};

void DomLoadSaveRef(benchmark::State& state)
{
    const std::string& text = MimeDatabase();
    if (text.empty()) {
        state.SkipWithError("freedesktop.org.xml is not in the corpus (run scripts/fetch-corpus.sh)");
        return;
    }
    for (auto _ : state) {
        pugi::xml_document document;
        // load_buffer parses a private copy, so the cached text stays intact for the next
        // iteration.
        if (!document.load_buffer(text.data(), text.size(), kXMLDOMParseFlags, pugi::encoding_utf8)) {
            state.SkipWithError("load failed");
            return;
        }
        CStringWriter writer;
        document.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
        benchmark::DoNotOptimize(writer.text.size());
    }
}

} // namespace

// The writer pair runs a fixed five iterations, while the DOM pair below leaves the count to the
// benchmark library.
BENCHMARK(XmlWriterPartOurs)->Name("XmlWriterPart/ours")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(XmlWriterPartRef)->Name("XmlWriterPart/ref")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(DomLoadSaveOurs)->Name("DomLoadSave/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(DomLoadSaveRef)->Name("DomLoadSave/ref")->Unit(benchmark::kMillisecond);

}  // namespace ORVIA_UNITY_ID
