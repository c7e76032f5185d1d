// The writer of a document's root part: common data, the page map, the
// outline and the references to the document's other parts.
#include <cmath>
#include <memory>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FileSystem.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/Outline.h"
#include "Engine/VELM/Document/PageMap.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/Structure/FileData.h"
#include "Engine/VELM/XML/XMLWriter.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

constexpr int kFile = EngineResult::LocationFile::kXEKDocWrite;
constexpr int kNoContext = Location(kFile, 1836);
constexpr int kNoWriter = Location(kFile, 1839);
constexpr int kDeclaration = Location(kFile, 1840);
constexpr int kDocumentStart = Location(kFile, 1842);
constexpr int kNoCommonData = Location(kFile, 1845);
constexpr int kCommonStart = Location(kFile, 1846);
constexpr int kDefaultUnit = Location(kFile, 1850);
constexpr int kMaxUnitID = Location(kFile, 1862);
constexpr int kAreaStart = Location(kFile, 1870);
constexpr int kNoPhysicalBox = Location(kFile, 1876);
constexpr int kPhysicalBox = Location(kFile, 1877);
constexpr int kApplicationBox = Location(kFile, 1880);
constexpr int kContentBox = Location(kFile, 1884);
constexpr int kBleedBox = Location(kFile, 1888);
constexpr int kAreaEnd = Location(kFile, 1890);
constexpr int kPublicRes = Location(kFile, 1900);
constexpr int kTemplateStart = Location(kFile, 1910);
constexpr int kTemplateID = Location(kFile, 1911);
constexpr int kTemplateBaseLoc = Location(kFile, 1912);
constexpr int kTemplateName = Location(kFile, 1913);
constexpr int kTemplateZOrder = Location(kFile, 1914);
constexpr int kTemplateEnd = Location(kFile, 1915);
constexpr int kDefaultCS = Location(kFile, 1920);
constexpr int kReadingStart = Location(kFile, 1930);
constexpr int kReadingDefault = Location(kFile, 1931);
constexpr int kReadingEntryStart = Location(kFile, 1932);
constexpr int kReadingScreen = Location(kFile, 1933);
constexpr int kReadingType = Location(kFile, 1934);
constexpr int kReadingEntryEnd = Location(kFile, 1935);
constexpr int kReadingEnd = Location(kFile, 1936);
constexpr int kCommonEnd = Location(kFile, 1940);
constexpr int kPagesStart = Location(kFile, 1950);
constexpr int kPagesContent = Location(kFile, 1951);
constexpr int kPagesEnd = Location(kFile, 1952);
constexpr int kOutlinesStart = Location(kFile, 1960);
constexpr int kOutlinesContent = Location(kFile, 1961);
constexpr int kOutlinesEnd = Location(kFile, 1962);
constexpr int kForms = Location(kFile, 1990);
constexpr int kActionsStart = Location(kFile, 1995);
constexpr int kActions = Location(kFile, 1996);
constexpr int kActionsEnd = Location(kFile, 1997);
constexpr int kStructureRoot = Location(kFile, 2040);
constexpr int kNoStructureRoot = Location(kFile, 2047);
constexpr int kCustomTags = Location(kFile, 2050);
constexpr int kExtensionStart = Location(kFile, 2060);
constexpr int kExtPartStart = Location(kFile, 2061);
constexpr int kExtPartAttribute = Location(kFile, 2062);
constexpr int kExtPartData = Location(kFile, 2063);
constexpr int kExtPartEnd = Location(kFile, 2064);
constexpr int kExtensionEnd = Location(kFile, 2065);
constexpr int kDocumentEnd = Location(kFile, 2070);
constexpr int kClose = Location(kFile, 2071);
constexpr int kSaveStream = Location(kFile, 2401);
constexpr int kSaveWrite = Location(kFile, 2404);
constexpr int kSaveNoContext = Location(kFile, 2407);
constexpr int kSaveStore = Location(kFile, 2408);

constexpr int32_t kProfileA = 1;
constexpr int32_t kProfileM = 8;

// Runs the steps in order until one fails.
class CStep {
public:
    explicit CStep(CXMLWriter& writer) : m_writer(writer) {}
    bool Ok() const { return m_result == EngineResult::kOk; }
    int Result() const { return m_result; }
    void Fail(int code)
    {
        if (Ok())
            m_result = code;
    }
    void Start(const wchar_t* name, int location)
    {
        if (Ok())
            m_result = Propagate(m_writer.StartElement(name), location);
    }
    void End(const wchar_t* name, int location)
    {
        if (Ok())
            m_result = Propagate(m_writer.EndElement(name), location);
    }
    void Text(const wchar_t* name, const CWideString& text, int location)
    {
        if (Ok())
            m_result = Propagate(WriteTextElement(m_writer, name, text), location);
    }
    CWideString Relative(const CWideString& path)
    {
        CWideString relative = path;
        m_writer.MakeRelative(relative);
        return relative;
    }
    void Path(const wchar_t* name, const CWideString& path, int location) { Text(name, Relative(path), location); }
    void Attribute(const wchar_t* name, const CWideString& value, int location)
    {
        if (Ok())
            m_result = Propagate(WriteTextAttribute(m_writer, name, value), location);
    }
    void IntAttribute(const wchar_t* name, int32_t value, int location)
    {
        if (Ok())
            m_result = Propagate(WriteIntAttribute(m_writer, name, value), location);
    }
    void Box(const wchar_t* name, const CDoubleRect& box, int location)
    {
        Start(name, location);
        if (Ok())
            m_result = Propagate(m_writer.WriteRect(&box), location);
        End(name, location);
    }
    void Call(int result, int location)
    {
        if (Ok())
            m_result = Propagate(result, location);
    }

private:
    CXMLWriter& m_writer;
    int m_result = EngineResult::kOk;
};

CWideString IntText(int32_t value)
{
    CWideString text;
    text.Format(L"%d", value);
    return text;
}

void WriteCommonData(CStep& step, CXEKDocContext& context, XEKCommonData& common, int32_t profile, int32_t version)
{
    step.Start(L"CommonData", kCommonStart);
    if (std::fabs(common.defaultUnit - 0.1) > 0.0001) {
        char text[64];
        const size_t length = CXMLWriter::FormatReal(common.defaultUnit, 5, text, sizeof(text) - 1);
        text[length] = 0;
        step.Text(L"DefaultUnit", CWideString(text, 0), kDefaultUnit);
    }
    // Temporary IDs are written as the counter plus their number, so the
    // stored counter must count them, or a later edit hands them out again.
    int32_t maxUnitID = context.GetMaxUnitID();
    const int32_t temporary = context.GetTempUnitIDCount();
    if (temporary > 0)
        maxUnitID += temporary;
    context.MergeTempUnitIDs();
    context.SetMaxUnitID(maxUnitID);
    common.maxUnitID = maxUnitID;
    step.Text(L"MaxUnitID", IntText(maxUnitID), kMaxUnitID);

    const XEKPageArea& area = common.pageArea;
    step.Start(L"PageArea", kAreaStart);
    if (area.physicalBox == nullptr)
        step.Fail(kNoPhysicalBox);
    if (step.Ok()) {
        step.Box(L"PhysicalBox", *area.physicalBox, kPhysicalBox);
        step.Box(L"ApplicationBox", area.applicationBox != nullptr ? *area.applicationBox : *area.physicalBox,
                 kApplicationBox);
        if (version >= kXEKFormat12) {
            if (area.contentBox != nullptr)
                step.Box(L"ContentBox", *area.contentBox, kContentBox);
        } else {
            step.Box(L"ContentBox", area.contentBox != nullptr ? *area.contentBox : *area.physicalBox, kContentBox);
        }
        if (area.bleedBox != nullptr)
            step.Box(L"BleedBox", *area.bleedBox, kBleedBox);
    }
    step.End(L"PageArea", kAreaEnd);

    if (common.publicRes != nullptr) {
        for (const CWideString& path : *common.publicRes)
            step.Path(L"PublicRes", path, kPublicRes);
    }
    if (version >= kXEKFormat11 && common.templatePage != nullptr) {
        for (const CXEKTemplatePage* item : *common.templatePage) {
            step.Start(L"TemplatePage", kTemplateStart);
            step.IntAttribute(L"ID", item->id, kTemplateID);
            step.Attribute(L"BaseLoc", step.Relative(item->baseLoc), kTemplateBaseLoc);
            if (!item->name.IsEmpty())
                step.Attribute(L"Name", item->name, kTemplateName);
            step.Attribute(L"ZOrderType", item->zOrderType == 1 ? L"Background" : L"Foreground", kTemplateZOrder);
            step.End(L"TemplatePage", kTemplateEnd);
        }
    }
    if (common.defaultCS != 0)
        step.Text(L"DefaultCS", IntText(common.defaultCS), kDefaultCS);
    const XEKPreferredReadingMode* reading = common.preferredReadingMode;
    if (reading != nullptr && profile != kProfileA && version >= kXEKFormat12) {
        step.Start(L"PreferredReadingMode", kReadingStart);
        step.Attribute(L"DefaultType", reading->defaultType == 1 ? L"Reflow" : L"Fixed", kReadingDefault);
        if (reading->readingMode != nullptr) {
            for (const XEKReadingMode& mode : *reading->readingMode) {
                step.Start(L"ReadingMode", kReadingEntryStart);
                step.Attribute(L"ScreenSize",
                               mode.screenSize == 0   ? L"Small"
                               : mode.screenSize == 1 ? L"Medium"
                                                      : L"Large",
                               kReadingScreen);
                step.Attribute(L"Type", mode.type == 1 ? L"Reflow" : L"Fixed", kReadingType);
                step.End(L"ReadingMode", kReadingEntryEnd);
            }
        }
        step.End(L"PreferredReadingMode", kReadingEnd);
    }
    step.End(L"CommonData", kCommonEnd);
}

} // namespace

int CXEKDoc::WriteDocumentXml(IEosStream* stream, int32_t profile, int32_t version)
{
    if (stream == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKDocContext* context = GetContext();
    if (context == nullptr)
        return kNoContext;
    std::unique_ptr<CXMLWriter> writer(CreateXMLWriter(stream, &GetRootPartPath()));
    if (writer == nullptr)
        return kNoWriter;
    CStep step(*writer);
    step.Call(writer->WriteDeclaration(nullptr), kDeclaration);
    step.Start(L"Document", kDocumentStart);
    if (commonData == nullptr)
        step.Fail(kNoCommonData);
    if (step.Ok())
        WriteCommonData(step, *context, *commonData, profile, version);
    if (pages != nullptr) {
        step.Start(L"Pages", kPagesStart);
        if (step.Ok())
            step.Call(pages->Write(writer.get(), profile, version), kPagesContent);
        step.End(L"Pages", kPagesEnd);
    }
    if (outlines != nullptr && outlines->HasContent()) {
        CXEKOutlineElement* element = outlines->EnsureElement();
        if (element == nullptr)
            step.Fail(EngineResult::kOutOfMemory);
        step.Start(L"Outlines", kOutlinesStart);
        if (step.Ok())
            step.Call(element->WriteChildren(writer.get(), profile, version), kOutlinesContent);
        step.End(L"Outlines", kOutlinesEnd);
    }
    if (profile != kProfileA) {
        // The forms part is named while its loader is not built, so the
        // reference survives a save.
        if (profile == kXEKProfileFull && version >= kXEKFormat11 && !forms.IsEmpty())
            step.Path(L"Forms", forms, kForms);
    }
    // The document's own actions come after the forms in every profile.
    if (step.Ok())
        step.Call(XEKWriteActionsChild(writer.get(), actions, profile, version, kActionsStart, kActions, kActionsEnd),
                  kActions);
    if (profile != kProfileA) {
        if (version >= kXEKFormat11) {
            if (!structureRoot.IsEmpty())
                step.Path(L"StructureRoot", structureRoot, kStructureRoot);
            else if (profile == kProfileM)
                step.Fail(kNoStructureRoot);
        }
        // Custom tags are read and kept: written back as they came.
        if (!customTags.IsEmpty())
            step.Text(L"CustomTags", customTags, kCustomTags);
        if (extension != nullptr && extension->extPart != nullptr) {
            step.Start(L"Extension", kExtensionStart);
            for (const CXEKExtension* part : *extension->extPart) {
                step.Start(L"ExtPart", kExtPartStart);
                step.Attribute(L"PartID", part->partID, kExtPartAttribute);
                step.Attribute(L"Name", part->name, kExtPartAttribute);
                step.Attribute(L"Version", part->version, kExtPartAttribute);
                step.Attribute(L"Author", part->author, kExtPartAttribute);
                step.Attribute(L"Company", part->company, kExtPartAttribute);
                step.Path(L"Data", part->data.GetPath(), kExtPartData);
                step.End(L"ExtPart", kExtPartEnd);
            }
            step.End(L"Extension", kExtensionEnd);
        }
    }
    step.End(L"Document", kDocumentEnd);
    step.Call(writer->Close(), kClose);
    return step.Result();
}

int CXEKDoc::SaveDocumentXml(int32_t profile, int32_t version)
{
    IEosStream* made = nullptr;
    int result = CreateStream(&made, 3, nullptr, 0);
    if (result != EngineResult::kOk || made == nullptr)
        return Propagate(result == EngineResult::kOk ? EngineResult::kFailed : result, kSaveStream);
    XEKStreamPtr stream(made);
    result = WriteDocumentXml(stream.get(), profile, version);
    if (result != EngineResult::kOk)
        return Propagate(result, kSaveWrite);
    CXEKDocContext* context = GetContext();
    if (context == nullptr)
        return kSaveNoContext;
    result = context->WritePartFromStream(GetRootPartPath().GetString(), stream.get(), context->GetBaseKeyIfActive(),
                                          context->GetXmlPartFilter(profile));
    return Propagate(result, kSaveStore);
}
