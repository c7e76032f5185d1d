// VelmControlsWrite: a Res part of 20,000 form controls of every kind (each
// with a caption, a border with four sides, backgrounds naming an image and
// a shading, text styles, 20 items per list), bound once, then its Controls
// cluster written through the companions into a growable memory stream; and
// the same elements with the same attribute texts written through libxml2's
// text writer into its memory buffer.
#include <benchmark/benchmark.h>

#include <libxml/xmlwriter.h>

#include <memory>
#include <pugixml.hpp>
#include <string>

#include "Engine/Base/Stream/DynamicMemoryStream.h"
#include "Engine/VELM/Binding/DiagLog.h"
#include "Engine/VELM/Binding/ExpatPartParser.h"
#include "Engine/VELM/Binding/SaxHandler.h"
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"
#include "Engine/VELM/Interactive/FormControl.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "Engine/VELM/XML/XMLWriter.h"
#include "support/velm/VelmControlsPart.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kControls = 20000;

struct ControlsModel {
    CXEKResourcePart res{nullptr, L"/Doc_0/DocumentRes.xml"};
    CXEKResourceCluster* controls = nullptr;
    // What the engine writes, parsed once: the elements and attribute
    // texts libxml2 writes again.
    pugi::xml_document written;
    bool ok = false;

    ControlsModel()
    {
        const std::string part =
            VelmResPartXml(VelmControlsResources() + VelmControlsCluster(kControls, 100, 20));
        CXEKDiagLog log;
        CXEKSaxHandler handler(CXEKSchemaSet::Get(0x102, 16)->GetResSchema(), &res, &log);
        CXEKExpatPartParser parser;
        parser.SetHandler(&handler);
        if (parser.ParseBuffer(part.data(), int64_t(part.size())) != 0 || res.cluster == nullptr)
            return;
        for (CXEKResourceCluster* cluster : *res.cluster)
            if (cluster->GetKind() == kXEKKindFormControl)
                controls = cluster;
        if (controls == nullptr || controls->items == nullptr || controls->items->size() != size_t(kControls))
            return;
        // The caption objects find their text unit, as a page placing the
        // controls has them do.
        for (CXEKNode* node : *controls->items) {
            auto* control = static_cast<CXEKFormControl*>(node);
            if (control->caption.textObj != nullptr)
                for (CXEKPageObject* object : *control->caption.textObj)
                    object->ResolveBaseRef(&res, 0);
        }
        CEosDynamicMemoryStream stream;
        if (Write(stream) != 0)
            return;
        if (!stream.IsOpen() && stream.Open(kEosOpenRead) != 0)
            return;
        unsigned char* bytes = nullptr;
        int64_t length = 0;
        if (LoadStream(&stream, &bytes, &length) != 0)
            return;
        ok = bool(written.load_buffer(bytes, size_t(length)));
        delete[] bytes;
    }

    int Write(CEosDynamicMemoryStream& stream)
    {
        std::unique_ptr<CXMLWriter> writer(CreateXMLWriter(&stream, nullptr));
        writer->WriteDeclaration(nullptr);
        const int result = controls->EnsureElement()->Write(writer.get(), 16, 0x102);
        writer->Close();
        return result;
    }
};

ControlsModel& Model()
{
    static ControlsModel model;
    return model;
}

void VelmControlsWriteOurs(benchmark::State& state)
{
    ControlsModel& model = Model();
    if (!model.ok) {
        state.SkipWithError("controls not bound or not written");
        return;
    }
    int64_t bytes = 0;
    for (auto _ : state) {
        CEosDynamicMemoryStream stream;
        if (model.Write(stream) != 0) {
            state.SkipWithError("writing failed");
            return;
        }
        bytes = stream.GetSize();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["MiB"] = double(bytes) / (1 << 20);
}

void WriteNode(xmlTextWriterPtr w, const pugi::xml_node& node)
{
    xmlTextWriterStartElement(w, BAD_CAST node.name());
    for (const pugi::xml_attribute& attribute : node.attributes())
        xmlTextWriterWriteAttribute(w, BAD_CAST attribute.name(), BAD_CAST attribute.value());
    for (const pugi::xml_node& child : node.children()) {
        if (child.type() == pugi::node_element)
            WriteNode(w, child);
        else if (child.type() == pugi::node_pcdata)
            xmlTextWriterWriteString(w, BAD_CAST child.value());
    }
    xmlTextWriterEndElement(w);
}

void VelmControlsWriteRef(benchmark::State& state)
{
    ControlsModel& model = Model();
    if (!model.ok) {
        state.SkipWithError("controls not bound or not written");
        return;
    }
    int64_t bytes = 0;
    for (auto _ : state) {
        xmlBufferPtr buffer = xmlBufferCreate();
        xmlTextWriterPtr w = xmlNewTextWriterMemory(buffer, 0);
        xmlTextWriterStartDocument(w, "1.0", "UTF-8", "no");
        WriteNode(w, model.written.document_element());
        xmlTextWriterEndDocument(w);
        xmlFreeTextWriter(w);
        bytes = xmlBufferLength(buffer);
        benchmark::DoNotOptimize(bytes);
        xmlBufferFree(buffer);
    }
    state.counters["MiB"] = double(bytes) / (1 << 20);
}

} // namespace

BENCHMARK(VelmControlsWriteOurs)->Name("VelmControlsWrite/ours")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(VelmControlsWriteRef)->Name("VelmControlsWrite/ref")->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace ORVIA_UNITY_ID
