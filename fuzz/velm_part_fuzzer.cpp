// The VELM part schemas over hostile parts: the first byte picks the format
// version (bits 0-1: 1.0, 1.1, 1.2, 1.2) and the part type (bits 2-3, with
// bits 5-6 above them: 0 the root header, 1 the package root, 2 a Document,
// 3 a Page, 4 a Res part); the rest is the part,
// bound through the real schemas onto fresh model objects, which are then
// destroyed. Bit 4 turns the diagnostics log off.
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
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/PackageRoot.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/ResourcePart.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/VelmLogCheck.h"

namespace {

template <class Object>
void Bind(const CXEKElementDesc* root, CXEKDocContext& context, const uint8_t* data, size_t size,
          std::unique_ptr<Object> object = std::make_unique<Object>())
{
    FUZZ_CHECK(root != nullptr);
    object->SetContext(&context);
    CXEKSaxHandler handler(root, object.get(), &context.GetDiagLog());
    CXEKExpatPartParser parser;
    parser.SetHandler(&handler);
    const int result = parser.ParseBuffer(data, int64_t(size));
    parser.SetHandler(nullptr);
    FUZZ_CHECK(result == 0 || result == 5 || result == 8 || result > 10000);
    FUZZ_CHECK(handler.GetDepth() <= kXEKMaxElementDepth);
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
    switch (((drive >> 2) & 3) | ((drive >> 3) & 12)) {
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
    case 4:
        Bind<CXEKResourcePart>(set->GetResSchema(), context, input.Rest(), input.Left(),
                               std::make_unique<CXEKResourcePart>(nullptr, L"/Doc_0/Res.xml"));
        break;
    default:
        break;
    }
    CheckVelmLog(context.GetDiagLog(), (drive & 16) == 0, 1261);
    return 0;
}
