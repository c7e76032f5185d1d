// The VELM part schemas over hostile parts: the first byte picks the format
// version (bits 0-1: 1.0, 1.1, 1.2, 1.2) and the part type (bits 2-3, with
// bits 5-6 above them: 0 the root header, 1 the package root, 2 a Document,
// 3 a Page, 4 a Res part, 5 Forms, 6 StyleTable, 7 a story, 8 a signature, 9 Security,
// 10 a Controls cluster on its own); the rest is the part, bound through
// the real schemas onto fresh model objects, which are then destroyed.
// Bit 4 turns the diagnostics log off.
//
// After a Page or a Res part is bound, every Actions set found (the page's,
// the units') is written under each profile and version, and what is
// written binds again; then the sets are relocated with ranges taken from
// the input (gotos of a page range removed, later pages moved) and copied
// into a second set, and both sets are released. A Page part is also
// written back whole through its companion under each profile and version,
// and what is written binds again; so is every Controls cluster of a Res
// part, once its controls have run their checks after loading.
//
// Hostile parts get diagnostics and codes, never a crash, a leak or
// unbounded recursion: objects made while binding are all handed on or
// destroyed, and every log entry is a known code with a message.
#include <memory>
#include <string>

#include "Engine/Base/Stream/DynamicMemoryStream.h"
#include "Engine/VELM/Binding/DiagLog.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/ExpatPartParser.h"
#include "Engine/VELM/Binding/SaxHandler.h"
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/PackageRoot.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/PageElement.h"
#include "Engine/VELM/Interactive/Actions.h"
#include "Engine/VELM/Interactive/FormControl.h"
#include "Engine/VELM/Interactive/Forms.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "Engine/VELM/PageContent/Units/GraphicUnit.h"
#include "Engine/VELM/Schemas/SchemaBuilders.h"
#include "Engine/VELM/Security/SecurityPart.h"
#include "Engine/VELM/Security/Signature.h"
#include "Engine/VELM/Structure/StructureDoc.h"
#include "Engine/VELM/Structure/StyleTable.h"
#include "Engine/VELM/XML/XMLWriter.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/VelmLogCheck.h"
#include "fuzz/VelmWriteBackAnnot.h"

namespace ORVIA_UNITY_ID {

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
    if (result == 0)
        FuzzGatePassed();
}

template <class Object>
void Bind(const CXEKElementDesc* root, CXEKDocContext& context, const uint8_t* data, size_t size)
{
    auto object = std::make_unique<Object>();
    object->SetContext(&context);
    BindOnto(object.get(), root, context, data, size);
}

// The XML of the set under the profile and version; empty when writing
// failed, which must be a status or location code.
std::string WriteActions(CXEKActions& actions, int32_t profile, int32_t version)
{
    CEosDynamicMemoryStream stream;
    std::unique_ptr<CXMLWriter> writer(CreateXMLWriter(&stream, nullptr));
    FUZZ_CHECK(writer != nullptr);
    XMLWriterSettings settings;
    settings.noByteOrderMark = 1;
    settings.noDeclaration = 1;
    FUZZ_CHECK(writer->WriteDeclaration(&settings) == 0);
    FUZZ_CHECK(writer->StartElement(L"Page") == 0);
    const int result = XEKWriteActionsChild(writer.get(), &actions, profile, version, 1, 1, 1);
    FUZZ_CHECK(result >= 0);
    if (result != 0)
        return std::string();
    FUZZ_CHECK(writer->EndElement(L"Page") == 0);
    FUZZ_CHECK(writer->Close() == 0);
    writer.reset();
    FUZZ_CHECK(stream.Open(kEosOpenRead) == 0);
    std::string text(static_cast<size_t>(stream.GetSize()), '\0');
    int64_t read = 0;
    FUZZ_CHECK(stream.Read(text.data(), int64_t(text.size()), &read) == 0 && read == int64_t(text.size()));
    return text;
}

// Written actions bind again under the newest format, with a log of their
// own.
std::unique_ptr<CXEKDocContext> MakeRebindContext()
{
    auto context = std::make_unique<CXEKDocContext>(L"/tmp");
    context->SetFormat(0x102, 16);
    context->GetDiagLog().enabled = false;
    return context;
}

// Writes the set every way, binds what was written into a page again, then
// relocates and copies it and releases the copy.
void WriteBackActions(CXEKActions& actions, CXEKDocContext& rebind, const uint8_t* data, size_t size)
{
    static const int32_t kProfiles[] = {1, 2, 8, 16};
    for (int32_t version = 0x100; version <= 0x102; ++version) {
        for (int32_t profile : kProfiles) {
            const std::string text = WriteActions(actions, profile, version);
            if (text.empty())
                continue;
            CXEKPage page;
            page.SetContext(&rebind);
            CXEKSaxHandler handler(rebind.GetSchemaSet()->GetPageSchema(), &page, &rebind.GetDiagLog());
            CXEKExpatPartParser parser;
            parser.SetHandler(&handler);
            FUZZ_CHECK(parser.ParseBuffer(reinterpret_cast<const uint8_t*>(text.data()), int64_t(text.size())) == 0);
            parser.SetHandler(nullptr);
        }
    }
    const auto pick = [&](size_t at) { return size > 0 ? data[(at * 7919) % size] : uint8_t(0); };
    const int32_t first = pick(1) % 8;
    CXEKActionsElement* element = actions.EnsureElement();
    FUZZ_CHECK(element != nullptr);
    FUZZ_CHECK(element->RemoveGotosInRange(first, first + pick(2) % 8) == 0);
    FUZZ_CHECK(element->RemapGotos(pick(3) % 8, int32_t(pick(4) % 9) - 4, (pick(5) & 1) != 0 ? 0.5 : 2.0) == 0);
    const XEKPageRelocation pages{pick(6) % 8, pick(7) % 8, pick(8) % 8};
    XEKPartCopyInfo copy;
    copy.pages = (pick(9) & 1) != 0 ? &pages : nullptr;
    auto other = std::make_unique<CXEKActions>();
    other->SetContext(actions.GetContext());
    FUZZ_CHECK(other->EnsureElement()->AppendCopies(&actions, &copy) == 0);
    WriteActions(*other, 16, 0x102);
}

// The whole page part written every way: a status or location code, or XML
// that binds again onto a new page.
void WriteBackPage(CXEKPage& page, CXEKDocContext& rebind)
{
    static const int32_t kProfiles[] = {1, 2, 8, 16};
    CXEKPageElement* element = page.EnsureElement();
    FUZZ_CHECK(element != nullptr);
    for (int32_t version = 0x100; version <= 0x102; ++version) {
        for (int32_t profile : kProfiles) {
            CEosDynamicMemoryStream stream;
            const int result = element->WritePage(&stream, profile, version);
            FUZZ_CHECK(result >= 0);
            if (result != 0)
                continue;
            FUZZ_CHECK(stream.Open(kEosOpenRead) == 0);
            std::string text(static_cast<size_t>(stream.GetSize()), '\0');
            int64_t read = 0;
            FUZZ_CHECK(stream.Read(text.data(), int64_t(text.size()), &read) == 0 && read == int64_t(text.size()));
            CXEKPage again;
            again.SetContext(&rebind);
            CXEKSaxHandler handler(rebind.GetSchemaSet()->GetPageSchema(), &again, &rebind.GetDiagLog());
            CXEKExpatPartParser parser;
            parser.SetHandler(&handler);
            FUZZ_CHECK(parser.ParseBuffer(reinterpret_cast<const uint8_t*>(text.data()), int64_t(text.size())) == 0);
            parser.SetHandler(nullptr);
        }
    }
}

// Every Controls cluster of the part, its caption objects resolved as a
// page placing the controls resolves them, written inside a Res element
// under each profile and version: a status or location code, or XML that
// binds again onto a new part.
void WriteBackControls(CXEKResourcePart& res, CXEKDocContext& rebind)
{
    static const int32_t kProfiles[] = {1, 2, 8, 16};
    if (res.cluster == nullptr)
        return;
    for (CXEKResourceCluster* cluster : *res.cluster) {
        if (cluster == nullptr || cluster->GetKind() != kXEKKindFormControl || cluster->items == nullptr)
            continue;
        for (CXEKNode* node : *cluster->items) {
            auto* control = dynamic_cast<CXEKFormControl*>(node);
            FUZZ_CHECK(control != nullptr);
            std::vector<CXEKFormControl*> all{control};
            if (auto* group = dynamic_cast<CXEKRadioGroup*>(control); group != nullptr && group->radio != nullptr)
                all.insert(all.end(), group->radio->begin(), group->radio->end());
            for (CXEKFormControl* each : all)
                if (each->caption.textObj != nullptr)
                    for (CXEKPageObject* object : *each->caption.textObj)
                        object->ResolveBaseRef(&res, 0);
        }
        CXEKResourceClusterElement* element = cluster->EnsureElement();
        FUZZ_CHECK(element != nullptr);
        for (int32_t version = 0x100; version <= 0x102; ++version) {
            for (int32_t profile : kProfiles) {
                CEosDynamicMemoryStream stream;
                {
                    std::unique_ptr<CXMLWriter> writer(CreateXMLWriter(&stream, nullptr));
                    FUZZ_CHECK(writer != nullptr);
                    FUZZ_CHECK(writer->WriteDeclaration(nullptr) == 0);
                    FUZZ_CHECK(writer->StartElement(L"Res") == 0);
                    FUZZ_CHECK(WriteTextAttribute(*writer, L"BaseLoc", CWideString(L"Res")) == 0);
                    const int result = element->Write(writer.get(), profile, version);
                    FUZZ_CHECK(result >= 0);
                    if (result != 0)
                        continue;
                    FUZZ_CHECK(writer->EndElement(L"Res") == 0);
                    FUZZ_CHECK(writer->Close() == 0);
                }
                FUZZ_CHECK(stream.Open(kEosOpenRead) == 0);
                std::string text(static_cast<size_t>(stream.GetSize()), '\0');
                int64_t read = 0;
                FUZZ_CHECK(stream.Read(text.data(), int64_t(text.size()), &read) == 0 &&
                           read == int64_t(text.size()));
                CXEKResourcePart again(nullptr, L"/Doc_0/Res2.xml");
                again.SetContext(&rebind);
                CXEKSaxHandler handler(rebind.GetSchemaSet()->GetResSchema(), &again, &rebind.GetDiagLog());
                CXEKExpatPartParser parser;
                parser.SetHandler(&handler);
                FUZZ_CHECK(parser.ParseBuffer(reinterpret_cast<const uint8_t*>(text.data()), int64_t(text.size())) ==
                           0);
                parser.SetHandler(nullptr);
            }
        }
    }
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
        std::unique_ptr<CXEKDocContext> rebind;
        for (int n = 0; n < res.GetResourceCount(); ++n) {
            CXEKIdObject* resource = res.GetResourceAt(n);
            if (resource == nullptr || !resource->IsGraphicUnit())
                continue;
            CXEKActions* actions = static_cast<CXEKGraphicUnit*>(resource)->actions;
            if (actions == nullptr)
                continue;
            if (rebind == nullptr)
                rebind = MakeRebindContext();
            WriteBackActions(*actions, *rebind, data, size);
        }
        VelmWriteBackAnnot(res);
        if (rebind == nullptr)
            rebind = MakeRebindContext();
        WriteBackControls(res, *rebind);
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

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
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
        CheckVelmLog(context.GetDiagLog(), (drive & 16) == 0, 3085);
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
    case 3: {
        auto page = std::make_unique<CXEKPage>();
        page->SetContext(&context);
        page->SetPath(L"/Doc_0/Pages/Page_0/Content.xml");
        BindOnto(page.get(), set->GetPageSchema(), context, input.Rest(), input.Left());
        std::unique_ptr<CXEKDocContext> rebind = MakeRebindContext();
        WriteBackPage(*page, *rebind);
        if (page->actions != nullptr)
            WriteBackActions(*page->actions, *rebind, input.Rest(), input.Left());
        break;
    }
    default:
        break;
    }
    CheckVelmLog(context.GetDiagLog(), (drive & 16) == 0, 1261);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
