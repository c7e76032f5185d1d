// The VELM part schemas over hostile parts: the first byte picks the format
// version (bits 0-1: 1.0, 1.1, 1.2, 1.2) and the part type (bits 2-3, with
// bits 5-6 above them: 0 the root header, 1 the package root, 2 a Document,
// 3 a Page, 4 a Res part, 5 Forms, 6 StyleTable, 7 a story, 8 a signature, 9 Security,
// 10 a Controls cluster on its own); the rest is the part, bound through
// the real schemas onto fresh model objects, which are then destroyed.
// Bit 4 turns the diagnostics log off.
//
// Hostile parts get diagnostics and codes, never a crash, a leak or
// unbounded recursion: objects made while binding are all handed on or
// destroyed, and every log entry is a known code with a message.
#include <memory>
#include <string>

#include "Engine/VELM/Binding/DiagLog.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/ExpatPartParser.h"
#include "Engine/VELM/Binding/SaxHandler.h"
#include "Engine/VELM/Binding/Schemas/SchemaBuilders.h"
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/PackageRoot.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/ResourcePart.h"
#include "Engine/VELM/Interactive/Forms.h"
#include "Engine/VELM/Structure/SecurityPart.h"
#include "Engine/VELM/Structure/Signature.h"
#include "Engine/VELM/Structure/StructureDoc.h"
#include "Engine/VELM/Structure/StyleTable.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/VelmLogCheck.h"
#include "fuzz/VelmWriteBackAnnot.h"

namespace {

template <class Object>
void BindOnto(Object* object, const CXEKElementDesc* root, CXEKDocContext& context, const uint8_t* data, size_t size)
{
    FUZZ_CHECK(root != nullptr);
    CXEKSaxHandler handler(root, object, &context.GetDiagLog());
    CXEKExpatPartParser parser;
    parser.SetHandler(&handler);
    const int result = parser.ParseBuffer(data, int64_t(size));
    parser.SetHandler(nullptr);
    FUZZ_CHECK(result == 0 || result == 5 || result == 8 || result > 10000);
    FUZZ_CHECK(handler.GetDepth() <= kXEKMaxElementDepth);
}

template <class Object>
void Bind(const CXEKElementDesc* root, CXEKDocContext& context, const uint8_t* data, size_t size)
{
    auto object = std::make_unique<Object>();
    object->SetContext(&context);
    BindOnto(object.get(), root, context, data, size);
}

// A resource cluster of controls, as a resource part holds one.
class ControlCluster final : public CXEKNode {
public:
    int GetTypeCode() const override { return 7; }
    ~ControlCluster() override { XEKDeleteOwnedList(units); }
    std::vector<CXEKNode*>* units = nullptr;
};

// The parts whose objects are made for a part path or stand alone.
bool BindNewerPart(int type, CXEKSchemaSet* set, CXEKDocContext& context, const uint8_t* data, size_t size)
{
    switch (type) {
    case 4: {
        CXEKResourcePart res(nullptr, L"/Doc_0/Res.xml");
        res.SetContext(&context);
        BindOnto(&res, set->GetResSchema(), context, data, size);
        VelmWriteBackAnnot(res);
        return true;
    }
    case 5: {
        CXEKForms forms(nullptr, L"/Doc_0/Forms.xml");
        forms.SetContext(&context);
        BindOnto(&forms, set->GetFormsSchema(), context, data, size);
        return true;
    }
    case 6: {
        CXEKStyleTable table(nullptr, L"/Doc_0/StyleTable.xml");
        table.SetContext(&context);
        BindOnto(&table, set->GetStyleTableSchema(), context, data, size);
        return true;
    }
    case 7: {
        CXEKStructureDoc doc;
        doc.SetContext(&context);
        context.SetStructureDoc(&doc);
        BindOnto(&doc, set->GetStorySchema(), context, data, size);
        context.SetStructureDoc(nullptr);
        return true;
    }
    case 8: {
        CXEKSignatureData signature;
        BindOnto(&signature, set->GetSignatureSchema(), context, data, size);
        return true;
    }
    case 9:
        // Signature entries try to read their parts from a context without
        // a package, which they survive as failed entries.
        Bind<CXEKSecurityPart>(set->GetSecuritySchema(), context, data, size);
        return true;
    case 10: {
        CXEKElementDesc* root =
            XEKAddControlElements(set, XEKElement(set, L"Controls", kXEKUseRequired), &ControlCluster::units);
        root->AddRef();
        Bind<ControlCluster>(root, context, data, size);
        root->Release();
        return true;
    }
    default:
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const uint8_t drive = input.Byte();
    static const int32_t kVersions[] = {0x100, 0x101, 0x102, 0x102};
    CXEKDocContext context(L"/tmp");
    context.SetFormat(kVersions[drive & 3], 16);
    context.GetDiagLog().enabled = (drive & 16) == 0;
    context.GetDiagLog().SetLocation(L"/Doc_0/Part.xml");
    CXEKSchemaSet* set = context.GetSchemaSet();
    FUZZ_CHECK(set != nullptr);
    const int type = ((drive >> 2) & 3) | ((drive >> 3) & 12);
    if (BindNewerPart(type, set, context, input.Rest(), input.Left())) {
        CheckVelmLog(context.GetDiagLog(), (drive & 16) == 0, 3054);
        return 0;
    }
    switch (type) {
    case 0:
        Bind<CXEKPackageRoot>(CXEKSchemaSet::GetMainHeaderSchema(), context, input.Rest(), input.Left());
        break;
    case 1:
        Bind<CXEKPackageRoot>(set->GetMainSchema(), context, input.Rest(), input.Left());
        break;
    case 2:
        Bind<CXEKDoc>(set->GetDocumentSchema(), context, input.Rest(), input.Left());
        break;
    case 3:
        Bind<CXEKPage>(set->GetPageSchema(), context, input.Rest(), input.Left());
        break;
    default:
        break;
    }
    CheckVelmLog(context.GetDiagLog(), (drive & 16) == 0, 1261);
    return 0;
}
