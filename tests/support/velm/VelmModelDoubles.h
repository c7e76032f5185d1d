// Small model objects for the tests of the VELM model: a resource of any
// kind and item type with the ID object's companion, and the XML that a
// companion writes.
#pragma once

#include <memory>
#include <string>

#include "Engine/Base/Stream/DynamicMemoryStream.h"
#include "Engine/VELM/PageContent/IdObject.h"
#include "Engine/VELM/XML/XMLWriter.h"
#include "support/bytes/StreamFixtures.h"

class CTestResource final : public CXEKIdObject {
public:
    CTestResource(int kind, int32_t unitId, int type = 0) : m_kind(kind), m_type(type) { id = unitId; }
    int GetResourceKind() const override { return m_kind; }
    int GetItemType() const override { return m_type; }
    CXEKElement* GetElement() override { return EnsureCompanion<CXEKIdObjectElement>(); }

private:
    int m_kind;
    int m_type;
};

// Runs write on a writer over a growable stream without byte-order mark or
// declaration; the text written and write's answer.
template <class Write>
std::string XEKWrittenXml(Write write, int* result)
{
    CEosDynamicMemoryStream stream;
    std::unique_ptr<CXMLWriter> writer(CreateXMLWriter(&stream, nullptr));
    XMLWriterSettings settings;
    settings.noByteOrderMark = 1;
    settings.noDeclaration = 1;
    if (writer == nullptr || writer->WriteDeclaration(&settings) != 0)
        return "(no writer)";
    *result = write(writer.get());
    writer->Close();
    const Bytes bytes = ContentOf(&stream);
    return std::string(bytes.begin(), bytes.end());
}
