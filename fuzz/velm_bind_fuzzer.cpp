// The VELM binding road over hostile parts: the input is bound into the toy
// schema of the test support (every functor role and both hook forms) as an
// XML part through the Expat adapter, once straight from memory and once
// through a document context from a deflated part of a package, or as a
// binary XML part through the binary part parser against the toy's binary
// schema. A drive byte comes first: bit 0 the diagnostics log on, bit 1 the
// toy items' start hook refuses, bit 2 the package road, bit 3 the binary
// form (instead of the XML roads); the rest is the part.
//
// Malformed or hostile parts end with a code, never a crash or a leak: the
// objects made while binding are all handed on or destroyed, the log holds
// only the loader's and the handler's codes, and every message can be made.
#include <memory>
#include <string>

#include "Engine/VELM/Binding/BinaryPartParser.h"
#include "Engine/VELM/Binding/DiagLog.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/ExpatPartParser.h"
#include "Engine/VELM/Binding/SaxHandler.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/VelmLogCheck.h"
#include "fuzz/VelmMemoryPackage.h"
#include "support/velm/BindToy.h"
#include "support/velm/BindToySchema.h"

namespace ORVIA_UNITY_ID {

namespace {

const ToyBindTree& Tree()
{
    static const ToyBindTree tree;
    return tree;
}

// The part from memory through the parser into the toy tree.
void BindWith(IXEKPartParser& parser, const uint8_t* data, size_t size, bool logOn, bool refuse)
{
    CXEKDiagLog log;
    log.enabled = logOn;
    {
        ToyNode root;
        root.refuseItems = refuse;
        CXEKSaxHandler handler(Tree().Root(), &root, &log);
        parser.SetHandler(&handler);
        const int result = parser.ParseBuffer(data, int64_t(size));
        parser.SetHandler(nullptr);
        FUZZ_CHECK(result == 0 || result == 5 || result == 8 || result > 10000);
        if (result == 0)
            FuzzGatePassed();
        FUZZ_CHECK(handler.GetDepth() <= kXEKMaxElementDepth);
    }
    FUZZ_CHECK(ToyLiveObjects() == 0);
    CheckVelmLog(log, logOn, 1024);
}

CVPKPackage* Package()
{
    static const std::wstring parent = WidePath(FuzzScratchPath("bindwork"));
    return VelmFuzzPackage(parent.c_str());
}

void BindFromPackage(const uint8_t* data, size_t size, bool logOn)
{
    CXEKDocContext context(L"/tmp");
    FUZZ_CHECK(context.SetPackage(Package()) == 0);
    context.GetDiagLog().enabled = logOn;
    const int written =
        context.WritePartFromBuffer(L"/Doc_0/Part.xml", data, int64_t(size), CXEKPartKey(), kXEKFilterDeflate);
    if (written != 0) {
        FUZZ_CHECK(size == 0);
        return;
    }
    {
        ToyNode root;
        context.GetDiagLog().SetLocation(L"/Doc_0/Part.xml");
        CXEKSaxHandler handler(Tree().Root(), &root, &context.GetDiagLog());
        const int result = context.ParsePartDefault(L"/Doc_0/Part.xml", &handler, nullptr);
        FUZZ_CHECK(result == 0 || result == 8 || result > 10000);
        if (result != 0 && logOn)
            FUZZ_CHECK(context.GetDiagLog().GetCount() > 0);
    }
    FUZZ_CHECK(ToyLiveObjects() == 0);
    CheckVelmLog(context.GetDiagLog(), logOn, 1024);
}

// One parser holding the toy's binary schema for the whole process.
CXEKBinaryPartParser& BinaryParser()
{
    static std::unique_ptr<CXEKBinaryPartParser> parser = [] {
        const std::string path = FuzzScratchPath("toy.bsg");
        const SxcBytes schema = ToyBookSchema().Bytes();
        FUZZ_CHECK(WriteFuzzFile(path, schema.data(), schema.size()));
        std::unique_ptr<CXEKBinaryPartParser> made(CXEKBinaryPartParser::CreateFromPath(WidePath(path).c_str()));
        FUZZ_CHECK(made != nullptr && made->GetSchemaRecord() != nullptr);
        return made;
    }();
    return *parser;
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const uint8_t drive = input.Byte();
    const bool logOn = (drive & 1) != 0;
    if ((drive & 8) != 0) {
        BindWith(BinaryParser(), input.Rest(), input.Left(), logOn, (drive & 2) != 0);
        return 0;
    }
    CXEKExpatPartParser parser;
    BindWith(parser, input.Rest(), input.Left(), logOn, (drive & 2) != 0);
    if ((drive & 4) != 0)
        BindFromPackage(input.Rest(), input.Left(), logOn);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
