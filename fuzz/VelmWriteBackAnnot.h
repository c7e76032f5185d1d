// The write-back stage of the VELM part fuzz target for annotations and
// custom objects: every unit of a bound Res part that carries them has
// them written under each profile and version, the written unit is bound
// again through the unit schema of that format, and what came back writes
// the same bytes once more. A writer answers only its documented refusals.
#pragma once

#include <memory>
#include <string>

#include "Engine/Base/Stream/DynamicMemoryStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/ExpatPartParser.h"
#include "Engine/VELM/Binding/SaxHandler.h"
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"
#include "Engine/VELM/Interactive/Annot.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "Engine/VELM/PageContent/Units/GraphicUnit.h"
#include "Engine/VELM/Schemas/SchemaBuilders.h"
#include "Engine/VELM/XML/XMLWriter.h"
#include "fuzz/FuzzTarget.h"

namespace velm_write_back_annot {

// The unit's annotation and custom objects inside a "Unit" element; the
// bytes, or an empty text when the annotation or an object refused (with
// its own code: checked here).
inline std::string WriteUnit(const CXEKGraphicUnit& unit, int32_t profile, int32_t version)
{
    CEosDynamicMemoryStream stream;
    const CWideString path(L"/Doc_0/Res.xml");
    std::unique_ptr<CXMLWriter> writer(CreateXMLWriter(&stream, &path));
    FUZZ_CHECK(writer != nullptr);
    XMLWriterSettings settings;
    settings.noDeclaration = 1;
    FUZZ_CHECK(writer->WriteDeclaration(&settings) == 0);
    FUZZ_CHECK(writer->StartElement(L"Unit") == 0);
    FUZZ_CHECK(WriteIntAttribute(*writer, L"ID", 1) == 0);
    if (unit.annot != nullptr) {
        FUZZ_CHECK(writer->StartElement(L"Annot") == 0);
        const int result = unit.annot->EnsureElement()->Write(writer.get(), profile, version);
        if (result != 0) {
            FUZZ_CHECK(result == CXEKAnnot::kNoCreator || result == CXEKAnnot::kNoModDate ||
                       result == CXEKAnnotElement::kNoTypeWord);
            return std::string();
        }
        FUZZ_CHECK(writer->EndElement(L"Annot") == 0);
    }
    if (unit.customObject != nullptr && version > kXEKFormat10 && profile != 1) {
        for (const CXEKCustomObject* object : *unit.customObject) {
            FUZZ_CHECK(writer->StartElement(L"CustomObject") == 0);
            const int result = object->Write(writer.get());
            if (result != 0) {
                FUZZ_CHECK(result == CXEKCustomObject::kWriteNoProperties);
                return std::string();
            }
            FUZZ_CHECK(writer->EndElement(L"CustomObject") == 0);
        }
    }
    FUZZ_CHECK(writer->EndElement(L"Unit") == 0);
    FUZZ_CHECK(writer->Close() == 0);
    writer.reset();
    if (!stream.IsOpen())
        FUZZ_CHECK(stream.Open(kEosOpenRead) == 0);
    unsigned char* bytes = nullptr;
    int64_t length = 0;
    FUZZ_CHECK(LoadStream(&stream, &bytes, &length) == 0);
    std::string text(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
    delete[] bytes;
    return text;
}

// The written unit bound again: it must bind, with its annotation.
inline std::unique_ptr<CXEKGraphicUnit> BindUnit(const std::string& xml, const CXEKGraphicUnit& written,
                                                 CXEKDocContext& context, int32_t profile, int32_t version)
{
    context.SetFormat(version, profile);
    CXEKSchemaSet* set = CXEKSchemaSet::Get(version, profile);
    FUZZ_CHECK(set != nullptr);
    CXEKElementDesc* root = XEKAddGraphicUnitCommon<CXEKGraphicUnit>(set, XEKElement(set, L"Unit", kXEKUseRequired));
    root->AddRef();
    auto unit = std::make_unique<CXEKGraphicUnit>();
    unit->SetContext(&context);
    int result = -1;
    {
        CXEKSaxHandler handler(root, unit.get(), &context.GetDiagLog());
        CXEKExpatPartParser parser;
        parser.SetHandler(&handler);
        result = parser.ParseBuffer(xml.data(), static_cast<int64_t>(xml.size()));
        parser.SetHandler(nullptr);
    }
    root->Release();
    FUZZ_CHECK(result == 0);
    FUZZ_CHECK((unit->annot != nullptr) == (written.annot != nullptr));
    if (unit->annot != nullptr) {
        FUZZ_CHECK(unit->annot->type == written.annot->type);
        FUZZ_CHECK(unit->annot->flag == written.annot->flag);
    }
    return unit;
}

} // namespace velm_write_back_annot

// Every unit of the part with an annotation or custom objects, under every
// profile and version.
inline void VelmWriteBackAnnot(const CXEKResourceContainer& part)
{
    using namespace velm_write_back_annot;
    CXEKDocContext context(L"/tmp");
    context.GetDiagLog().enabled = false;
    for (int i = 0; i < part.GetResourceCount(); ++i) {
        const auto* unit = dynamic_cast<const CXEKGraphicUnit*>(part.GetResourceAt(i));
        if (unit == nullptr || (unit->annot == nullptr && unit->customObject == nullptr))
            continue;
        for (const int32_t profile : {1, 2, 4, 8, 16}) {
            for (const int32_t version : {kXEKFormat10, kXEKFormat11, kXEKFormat12}) {
                const std::string first = WriteUnit(*unit, profile, version);
                if (first.empty())
                    continue;
                const auto bound = BindUnit(first, *unit, context, profile, version);
                // What came back writes the same once more.
                const std::string second = WriteUnit(*bound, profile, version);
                FUZZ_CHECK(!second.empty());
                const auto again = BindUnit(second, *bound, context, profile, version);
                FUZZ_CHECK(WriteUnit(*again, profile, version) == second);
            }
        }
    }
}
