// VelmActionsWrite: 100,000 actions (a go-to with an XYZ destination and a
// URI each, every one limited to an area of lines, a cubic Bézier and an
// arc), then 10,000 annotations and 10,000 custom objects of five
// properties, written through their companions into a growable memory
// stream; and the same elements with the same attribute texts written
// through libxml2's text writer into its memory buffer.
#include <benchmark/benchmark.h>

#include <libxml/xmlwriter.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Engine/Base/Stream/DynamicMemoryStream.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "bench/VelmAnnotWriteParts.h"
#include "Engine/VELM/Interactive/Actions.h"
#include "Engine/VELM/XML/XMLWriter.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kActions = 100000;

// One action's values, read by both sides: ActionsModel loads them into the engine's objects and
// the reference formats them directly. A field added here has to be handled in both places, or the
// two outputs stop matching.
struct ActionValues {
    int event;
    int32_t pageID;
    double top, left, zoom;
    std::string uri;
    double points[12]; // start, line end, cubic control 1, 2 and end, arc end
    double radius;
};

const std::vector<ActionValues>& Values()
{
    static const std::vector<ActionValues> values = [] {
        // The standard fixes the output of mt19937 for a given seed, so the values are the same on
        // every run. The order of the draws below is part of the data: moving one changes the
        // values that follow.
        std::mt19937 gen(59);
        // Page coordinates in quarter points, as layout produces them.
        const auto coordinate = [&] { return double(gen() % 2400) / 4; };
        std::vector<ActionValues> out(kActions);
        for (size_t n = 0; n < out.size(); ++n) {
            ActionValues& v = out[n];
            // Gives 1 to 16, the range the reference needs to index its 16 event names with event
            // - 1.
            v.event = 1 + int(gen() % 16);
            v.pageID = 1 + int32_t(gen() % 500);
            v.top = coordinate();
            v.left = coordinate();
            // Gives 1 to 2.75 in steps of 0.25. Like the coordinates, which end at 599.75, it has
            // at most two decimals, so formatting with three loses nothing.
            v.zoom = 1 + double(gen() % 8) / 4;
            // The running number makes each URI different, and the ampersand cannot stand bare in
            // an XML attribute, so writing it includes escaping work.
            v.uri = "http://example.org/book/" + std::to_string(n) + "?a=1&b=2";
            for (double& p : v.points)
                p = coordinate();
            v.radius = 5 + double(gen() % 40);
        }
        return out;
    }();
    return values;
}

// The model: one set holding every action, made through the editing
// interfaces as an editor would.
struct ActionsModel {
    // Declared before the actions on purpose: members are destroyed in reverse order, so the
    // context outlives the object that was given its address.
    CXEKDocContext context{L"/tmp"};
    CXEKActions actions;

    ActionsModel()
    {
        actions.SetContext(&context);
        CXEKActionsElement* set = actions.EnsureElement();
        for (const ActionValues& v : Values()) {
            CXEKActionElement* action = set->AddAction()->EnsureElement();
            action->SetEvent(v.event);
            // The path is built in the order the reference writes its child elements: start, line,
            // cubic, arc. The index pairs into points must agree with those used there.
            CXEKRegionPathElement* area = action->AddRegionPath()->EnsureRegionElement();
            area->SetStart(v.points[0], v.points[1]);
            area->LineTo(v.points[2], v.points[3]);
            area->CubicBezierTo(v.points[4], v.points[5], v.points[6], v.points[7], v.points[8], v.points[9]);
            // Both radii are the same value, which the reference writes as a single bracketed
            // number. The trailing 0, false and true correspond to its RotationAngle, LargeArc and
            // SweepDirection attributes.
            area->ArcTo(v.points[10], v.points[11], v.radius, v.radius, 0, false, true);
            // The downcast is unchecked and rests on the operation kind passed to AddOperation;
            // the kind and the class must be changed together.
            auto* go = static_cast<CXEKGotoActionElement*>(action->AddOperation(CXEKActionOp::kGoto)->EnsureElement());
            // Type 1 is the destination that the reference writes as "XYZ".
            go->SetDestType(1);
            go->SetPageID(v.pageID);
            go->SetTop(v.top);
            go->SetLeft(v.left);
            go->SetZoom(v.zoom);
            // Widens byte by byte, which is correct only because the URIs are plain ASCII.
            const std::wstring uri(v.uri.begin(), v.uri.end());
            static_cast<CXEKURIActionElement*>(action->AddOperation(CXEKActionOp::kURI)->EnsureElement())
                ->SetURI(uri.c_str());
        }
    }
};

// Built on first use and kept until the program ends, so both benchmarks share one model. Its
// constructor also fills Values().
ActionsModel& Model()
{
    static ActionsModel model;
    return model;
}

// What a libxml2 caller writes for a real: the same fixed format, trimmed.
void RealText(double value, char* out, size_t size)
{
    // With three decimals 12.5 becomes "12.500" and is trimmed to "12.5", while 100 becomes
    // "100.000" and ends as "100".
    std::snprintf(out, size, "%.3f", value);
    char* dot = std::strchr(out, '.');
    // Text without a point, such as "inf", is left alone; trimming it could remove digits that
    // count.
    if (dot == nullptr)
        return;
    char* end = out + std::strlen(out);
    // Stops right after the point, so zeros of the integer part are not touched. If no decimal is
    // left, the step below drops the point as well.
    while (end > dot + 1 && end[-1] == '0')
        --end;
    if (end == dot + 1)
        --end;
    *end = 0;
}

// Joins two trimmed reals with one space: 12.5 and 100 give "12.5 100". The 32-byte buffers are
// ample for coordinates below 600.
std::string PointText(double x, double y)
{
    char a[32];
    char b[32];
    RealText(x, a, sizeof a);
    RealText(y, b, sizeof b);
    return std::string(a) + " " + b;
}

// The 10,000 annotations and 10,000 custom objects written after the
// actions, made once.
const VelmAnnotWriteInput& AnnotInput()
{
    static const std::unique_ptr<VelmAnnotWriteInput> input = MakeVelmAnnotWriteInput();
    return *input;
}

void VelmActionsWriteOurs(benchmark::State& state)
{
    ActionsModel& model = Model();
    // Called for its side effect: the input is built here, not inside the first timed iteration.
    AnnotInput();
    int64_t bytes = 0;
    for (auto _ : state) {
        // A new stream for each iteration starts empty, so the cost of growing it is part of the
        // measurement. It is declared before the writer so that the writer, which refers to it, is
        // destroyed first.
        CEosDynamicMemoryStream stream;
        std::unique_ptr<CXMLWriter> writer(CreateXMLWriter(&stream, nullptr));
        writer->WriteDeclaration(nullptr);
        writer->StartElement(L"Actions");
        if (model.actions.EnsureElement()->Write(writer.get(), 16, 0x102) != 0) {
            state.SkipWithError("writing failed");
            // SkipWithError only marks the run as failed; leaving the loop takes an explicit
            // return.
            return;
        }
        // Must run before the Actions element is closed, since the annotations and custom objects
        // are written as its further children.
        if (VelmAnnotWriteOurs(writer.get(), AnnotInput()) != 0) {
            state.SkipWithError("writing the annotations failed");
            return;
        }
        writer->EndElement(L"Actions");
        writer->Close();
        // Read after Close, when the document is complete. The value of the last iteration is the
        // one reported.
        bytes = stream.GetSize();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["MiB"] = double(bytes) / (1 << 20);
}

void VelmActionsWriteRef(benchmark::State& state)
{
    // Indexed by event - 1, so the order is significant: event 1 is "ME" and event 16 is "FDC".
    static const char* const kEvents[] = {"ME", "MX", "LMD", "LMU", "RMD", "RMU", "FO",  "FL",
                                          "DO", "WC", "WS",  "DS",  "WP",  "DP",  "FWC", "FDC"};
    // The loop below reads Values(), which building the model fills. Calling this first keeps
    // value generation out of the timed part even when this benchmark runs alone.
    Model();
    AnnotInput();
    int64_t bytes = 0;
    char text[64];
    for (auto _ : state) {
        xmlBufferPtr buffer = xmlBufferCreate();
        // The 0 asks for no compression. The writer only borrows the buffer, which is why the
        // buffer is freed separately at the end.
        xmlTextWriterPtr w = xmlNewTextWriterMemory(buffer, 0);
        xmlTextWriterStartDocument(w, "1.0", "UTF-8", "no");
        xmlTextWriterStartElement(w, BAD_CAST "Actions");
        for (const ActionValues& v : Values()) {
            xmlTextWriterStartElement(w, BAD_CAST "Action");
            xmlTextWriterWriteAttribute(w, BAD_CAST "Event", BAD_CAST kEvents[v.event - 1]);
            xmlTextWriterStartElement(w, BAD_CAST "Region");
            xmlTextWriterStartElement(w, BAD_CAST "Area");
            // The start point keeps its three decimals, so 12.5 is written as "12.500", unlike the
            // other points, which are trimmed by PointText.
            std::snprintf(text, sizeof text, "%.3f %.3f", v.points[0], v.points[1]);
            xmlTextWriterWriteAttribute(w, BAD_CAST "Start", BAD_CAST text);
            xmlTextWriterStartElement(w, BAD_CAST "Line");
            // The temporary string lives until the end of the full statement, so the pointer from
            // c_str() is still valid while libxml2 reads it.
            xmlTextWriterWriteString(w, BAD_CAST PointText(v.points[2], v.points[3]).c_str());
            xmlTextWriterEndElement(w);
            xmlTextWriterStartElement(w, BAD_CAST "CubicBezier");
            xmlTextWriterWriteAttribute(w, BAD_CAST "Point1", BAD_CAST PointText(v.points[4], v.points[5]).c_str());
            xmlTextWriterWriteAttribute(w, BAD_CAST "Point2", BAD_CAST PointText(v.points[6], v.points[7]).c_str());
            xmlTextWriterWriteAttribute(w, BAD_CAST "Point3", BAD_CAST PointText(v.points[8], v.points[9]).c_str());
            xmlTextWriterEndElement(w);
            xmlTextWriterStartElement(w, BAD_CAST "Arc");
            xmlTextWriterWriteAttribute(w, BAD_CAST "EndPoint", BAD_CAST PointText(v.points[10], v.points[11]).c_str());
            // The text buffer is reused for one value after another. That works because each
            // attribute is written out before the next value is formatted.
            RealText(v.radius, text, sizeof text);
            xmlTextWriterWriteAttribute(w, BAD_CAST "EllipseSize", BAD_CAST(std::string("[") + text + "]").c_str());
            xmlTextWriterWriteAttribute(w, BAD_CAST "RotationAngle", BAD_CAST "0");
            xmlTextWriterWriteAttribute(w, BAD_CAST "LargeArc", BAD_CAST "false");
            xmlTextWriterWriteAttribute(w, BAD_CAST "SweepDirection", BAD_CAST "true");
            xmlTextWriterEndElement(w);
            xmlTextWriterEndElement(w); // Area
            xmlTextWriterEndElement(w); // Region
            xmlTextWriterStartElement(w, BAD_CAST "Goto");
            xmlTextWriterStartElement(w, BAD_CAST "Dest");
            std::snprintf(text, sizeof text, "%d", v.pageID);
            xmlTextWriterWriteAttribute(w, BAD_CAST "PageID", BAD_CAST text);
            xmlTextWriterWriteAttribute(w, BAD_CAST "Type", BAD_CAST "XYZ");
            RealText(v.top, text, sizeof text);
            xmlTextWriterWriteAttribute(w, BAD_CAST "Top", BAD_CAST text);
            RealText(v.left, text, sizeof text);
            xmlTextWriterWriteAttribute(w, BAD_CAST "Left", BAD_CAST text);
            RealText(v.zoom, text, sizeof text);
            xmlTextWriterWriteAttribute(w, BAD_CAST "Zoom", BAD_CAST text);
            xmlTextWriterEndElement(w); // Dest
            xmlTextWriterEndElement(w); // Goto
            xmlTextWriterStartElement(w, BAD_CAST "URI");
            xmlTextWriterWriteAttribute(w, BAD_CAST "URI", BAD_CAST v.uri.c_str());
            xmlTextWriterEndElement(w);
            xmlTextWriterEndElement(w); // Action
        }
        if (VelmAnnotWriteRef(w, AnnotInput()) != 0) {
            state.SkipWithError("writing the annotations failed");
            return;
        }
        xmlTextWriterEndElement(w);
        xmlTextWriterEndDocument(w);
        // Freeing the writer flushes what it still holds into the buffer. The length must
        // therefore be read after this call and before the buffer is freed.
        xmlFreeTextWriter(w);
        bytes = xmlBufferLength(buffer);
        benchmark::DoNotOptimize(bytes);
        xmlBufferFree(buffer);
    }
    state.counters["MiB"] = double(bytes) / (1 << 20);
}

} // namespace

// Both sides run exactly 5 iterations, each writing the whole document from the start.
BENCHMARK(VelmActionsWriteOurs)->Name("VelmActionsWrite/ours")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(VelmActionsWriteRef)->Name("VelmActionsWrite/ref")->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace ORVIA_UNITY_ID
