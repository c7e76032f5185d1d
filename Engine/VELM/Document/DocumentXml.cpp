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
#include "Engine/VELM/PageContent/Resources/FileData.h"
#include "Engine/VELM/XML/XMLWriter.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

// Writes a document's root part as XML from the objects in memory and stores it in the package.
// SaveDocumentXml makes a stream, has WriteDocumentXml fill it, and hands it to the context only
// when the writing succeeded. WriteDocumentXml sends its elements through one CStep, which keeps
// the first failure and turns later writes into no-ops, so the code reads as a straight list in
// element order. Profile and format version decide which elements appear. Writing also changes the
// document: temporary unit IDs are merged and the stored ID counter is raised.
constexpr int kDocumentXmlFile = EngineResult::LocationFile::kXEKDocWrite;
// The location numbers rise in the order the elements are written, so a failure's number shows how
// far the writing got. A new element needs numbers of its own.
constexpr int kNoContext = Location(kDocumentXmlFile, 1836);
constexpr int kNoWriter = Location(kDocumentXmlFile, 1839);
constexpr int kDocumentXmlDeclaration = Location(kDocumentXmlFile, 1840);
constexpr int kDocumentStart = Location(kDocumentXmlFile, 1842);
constexpr int kNoCommonData = Location(kDocumentXmlFile, 1845);
constexpr int kCommonStart = Location(kDocumentXmlFile, 1846);
constexpr int kDocumentXmlDefaultUnit = Location(kDocumentXmlFile, 1850);
constexpr int kMaxUnitID = Location(kDocumentXmlFile, 1862);
constexpr int kAreaStart = Location(kDocumentXmlFile, 1870);
constexpr int kNoPhysicalBox = Location(kDocumentXmlFile, 1876);
constexpr int kPhysicalBox = Location(kDocumentXmlFile, 1877);
constexpr int kApplicationBox = Location(kDocumentXmlFile, 1880);
constexpr int kContentBox = Location(kDocumentXmlFile, 1884);
constexpr int kBleedBox = Location(kDocumentXmlFile, 1888);
constexpr int kAreaEnd = Location(kDocumentXmlFile, 1890);
constexpr int kPublicRes = Location(kDocumentXmlFile, 1900);
constexpr int kTemplateStart = Location(kDocumentXmlFile, 1910);
constexpr int kTemplateID = Location(kDocumentXmlFile, 1911);
constexpr int kTemplateBaseLoc = Location(kDocumentXmlFile, 1912);
constexpr int kDocumentXmlTemplateName = Location(kDocumentXmlFile, 1913);
constexpr int kTemplateZOrder = Location(kDocumentXmlFile, 1914);
constexpr int kTemplateEnd = Location(kDocumentXmlFile, 1915);
constexpr int kDefaultCS = Location(kDocumentXmlFile, 1920);
constexpr int kReadingStart = Location(kDocumentXmlFile, 1930);
constexpr int kReadingDefault = Location(kDocumentXmlFile, 1931);
constexpr int kReadingEntryStart = Location(kDocumentXmlFile, 1932);
constexpr int kReadingScreen = Location(kDocumentXmlFile, 1933);
constexpr int kReadingType = Location(kDocumentXmlFile, 1934);
constexpr int kReadingEntryEnd = Location(kDocumentXmlFile, 1935);
constexpr int kReadingEnd = Location(kDocumentXmlFile, 1936);
constexpr int kCommonEnd = Location(kDocumentXmlFile, 1940);
constexpr int kPagesStart = Location(kDocumentXmlFile, 1950);
constexpr int kPagesContent = Location(kDocumentXmlFile, 1951);
constexpr int kPagesEnd = Location(kDocumentXmlFile, 1952);
constexpr int kOutlinesStart = Location(kDocumentXmlFile, 1960);
constexpr int kOutlinesContent = Location(kDocumentXmlFile, 1961);
constexpr int kOutlinesEnd = Location(kDocumentXmlFile, 1962);
constexpr int kForms = Location(kDocumentXmlFile, 1990);
constexpr int kActionsStart = Location(kDocumentXmlFile, 1995);
constexpr int kActions = Location(kDocumentXmlFile, 1996);
constexpr int kActionsEnd = Location(kDocumentXmlFile, 1997);
constexpr int kStructureRoot = Location(kDocumentXmlFile, 2040);
constexpr int kNoStructureRoot = Location(kDocumentXmlFile, 2047);
constexpr int kCustomTags = Location(kDocumentXmlFile, 2050);
constexpr int kExtensionStart = Location(kDocumentXmlFile, 2060);
constexpr int kExtPartStart = Location(kDocumentXmlFile, 2061);
constexpr int kExtPartAttribute = Location(kDocumentXmlFile, 2062);
constexpr int kExtPartData = Location(kDocumentXmlFile, 2063);
constexpr int kExtPartEnd = Location(kDocumentXmlFile, 2064);
constexpr int kExtensionEnd = Location(kDocumentXmlFile, 2065);
constexpr int kDocumentEnd = Location(kDocumentXmlFile, 2070);
constexpr int kClose = Location(kDocumentXmlFile, 2071);
// These codes belong to SaveDocumentXml: making the stream, writing into it, finding the context
// and storing the part.
constexpr int kSaveStream = Location(kDocumentXmlFile, 2401);
constexpr int kSaveWrite = Location(kDocumentXmlFile, 2404);
constexpr int kDocumentXmlSaveNoContext = Location(kDocumentXmlFile, 2407);
constexpr int kDocumentXmlSaveStore = Location(kDocumentXmlFile, 2408);

// This profile gets the fewest elements: the reading mode, forms, structure root, custom tags and
// extensions are left out, but the document's actions are still written.
constexpr int32_t kDocumentXmlProfileA = 1;
// The profile that cannot do without a structure root: from kXEKFormat11 on, writing fails when
// the path is empty.
constexpr int32_t kProfileM = 8;

// Runs the steps in order until one fails.
class CStep {
public:
    // Holds a reference, so the writer must outlive the step object. WriteDocumentXml declares the
    // writer first for that reason, as locals are destroyed in reverse order.
    explicit CStep(CXMLWriter& writer) : m_writer(writer) {}
    bool Ok() const { return m_result == EngineResult::kOk; }
    int Result() const { return m_result; }
    void Fail(int code)
    {
        // The first code stays. With no physical box, for example, kNoPhysicalBox is set, the
        // closing PageArea call does nothing, and the caller still gets kNoPhysicalBox.
        if (Ok())
            m_result = code;
    }
    void Start(const wchar_t* name, int location)
    {
        // Propagate has to give back kOk for a kOk result, because the next step runs only while
        // m_result equals kOk.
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
        // MakeRelative changes its argument, so it works on a copy and the document's own path
        // stays as it was. This runs even after a failure, since it writes nothing to the stream.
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
        // Start and End check for failure themselves, but WriteRect is called on the writer
        // directly and needs its own check. A failed start thus leaves out both the numbers and
        // the end tag.
        Start(name, location);
        if (Ok())
            m_result = Propagate(m_writer.WriteRect(&box), location);
        End(name, location);
    }
    // The result is an argument, so the call that produces it has already run by the time Ok is
    // tested here. Callers that must not write after a failure test step.Ok() themselves before
    // making the call.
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

// The caller makes sure the context and the common data exist. The common data is not const
// because its maxUnitID is updated here. The profile matters only for the preferred reading mode;
// the other conditions depend on the version.
void WriteCommonData(CStep& step, CXEKDocContext& context, XEKCommonData& common, int32_t profile, int32_t version)
{
    step.Start(L"CommonData", kCommonStart);
    // 0.1 counts as the default and is left out. The tolerance absorbs rounding: 0.10005 differs
    // by 0.00005 and is omitted, while 0.05 differs by 0.05 and is written.
    if (std::fabs(common.defaultUnit - 0.1) > 0.0001) {
        char text[64];
        // One byte is held back from the size passed on, so that the terminating zero still fits
        // at text[length] when the number fills the buffer.
        const size_t length = CXMLWriter::FormatReal(common.defaultUnit, 5, text, sizeof(text) - 1);
        text[length] = 0;
        step.Text(L"DefaultUnit", CWideString(text, 0), kDocumentXmlDefaultUnit);
    }
    // Temporary IDs are written as the counter plus their number, so the
    // stored counter must count them, or a later edit hands them out again.
    int32_t maxUnitID = context.GetMaxUnitID();
    // Both counters are read before the merge, and the sum is set after it. With a counter of 100
    // and 3 temporary IDs, 103 goes into the context, the common data and the XML. A count of zero
    // or less leaves the counter alone. This happens even if an earlier step failed.
    const int32_t temporary = context.GetTempUnitIDCount();
    if (temporary > 0)
        maxUnitID += temporary;
    context.MergeTempUnitIDs();
    context.SetMaxUnitID(maxUnitID);
    common.maxUnitID = maxUnitID;
    step.Text(L"MaxUnitID", IntText(maxUnitID), kMaxUnitID);

    const XEKPageArea& area = common.pageArea;
    step.Start(L"PageArea", kAreaStart);
    // The physical box is the one box that must exist, as it also stands in for others. Failing
    // here makes the following check skip the block that dereferences it.
    if (area.physicalBox == nullptr)
        step.Fail(kNoPhysicalBox);
    if (step.Ok()) {
        step.Box(L"PhysicalBox", *area.physicalBox, kPhysicalBox);
        // Without an application box the physical box is written in its place, so the element is
        // present in every version.
        step.Box(L"ApplicationBox", area.applicationBox != nullptr ? *area.applicationBox : *area.physicalBox,
                 kApplicationBox);
        // From kXEKFormat12 on, a missing content box is simply left out. Earlier formats get the
        // physical box under that name instead.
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

    // One PublicRes element is written per path, in list order; a missing list writes none.
    if (common.publicRes != nullptr) {
        for (const CWideString& path : *common.publicRes)
            step.Path(L"PublicRes", path, kPublicRes);
    }
    // Template pages are dropped without an error when the target format is older than
    // kXEKFormat11.
    if (version >= kXEKFormat11 && common.templatePage != nullptr) {
        for (const CXEKTemplatePage* item : *common.templatePage) {
            step.Start(L"TemplatePage", kTemplateStart);
            step.IntAttribute(L"ID", item->id, kTemplateID);
            step.Attribute(L"BaseLoc", step.Relative(item->baseLoc), kTemplateBaseLoc);
            if (!item->name.IsEmpty())
                step.Attribute(L"Name", item->name, kDocumentXmlTemplateName);
            // Only 1 gives Background; every other value, 0 included, is written as Foreground.
            step.Attribute(L"ZOrderType", item->zOrderType == 1 ? L"Background" : L"Foreground", kTemplateZOrder);
            step.End(L"TemplatePage", kTemplateEnd);
        }
    }
    // 0 stands for no default colour space, so no element is written for it.
    if (common.defaultCS != 0)
        step.Text(L"DefaultCS", IntText(common.defaultCS), kDefaultCS);
    const XEKPreferredReadingMode* reading = common.preferredReadingMode;
    // Needs both a profile other than kDocumentXmlProfileA and at least kXEKFormat12; otherwise
    // the setting is left out and the save goes on.
    if (reading != nullptr && profile != kDocumentXmlProfileA && version >= kXEKFormat12) {
        step.Start(L"PreferredReadingMode", kReadingStart);
        step.Attribute(L"DefaultType", reading->defaultType == 1 ? L"Reflow" : L"Fixed", kReadingDefault);
        if (reading->readingMode != nullptr) {
            for (const XEKReadingMode& mode : *reading->readingMode) {
                step.Start(L"ReadingMode", kReadingEntryStart);
                // 0 is Small and 1 is Medium; every other value is written as Large, so an
                // unexpected number does not fail the save.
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

// Fills the stream but stores nothing in the package. The elements come in a fixed order: common
// data, pages, outline, forms, actions, structure root, custom tags, extensions. The result is kOk
// or the first failure, and after a failure the stream can hold part of the XML.
int CXEKDoc::WriteDocumentXml(IEosStream* stream, int32_t profile, int32_t version)
{
    // Runs before the argument check, so the page list is made ready even when the call then
    // returns for a null stream.
    EnsurePageList();
    if (stream == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKDocContext* context = GetContext();
    if (context == nullptr)
        return kNoContext;
    // The writer is given the root part's own path along with the stream, as the part paths below
    // are written relative through it.
    std::unique_ptr<CXMLWriter> writer(CreateXMLWriter(stream, &GetRootPartPath()));
    if (writer == nullptr)
        return kNoWriter;
    CStep step(*writer);
    step.Call(writer->WriteDeclaration(nullptr), kDocumentXmlDeclaration);
    step.Start(L"Document", kDocumentStart);
    // A document without common data cannot be written. The failure is recorded rather than
    // returned, so control still reaches Close at the end.
    if (commonData == nullptr)
        step.Fail(kNoCommonData);
    if (step.Ok())
        WriteCommonData(step, *context, *commonData, profile, version);
    if (pages != nullptr) {
        step.Start(L"Pages", kPagesStart);
        // The check comes before the call because pages->Write would otherwise run, and write to
        // the stream, before Call could see the earlier failure.
        if (step.Ok())
            step.Call(pages->Write(writer.get(), profile, version), kPagesContent);
        step.End(L"Pages", kPagesEnd);
    }
    // An outline not read yet is read now: the part is written anew.
    if (CXEKOutline* outline = BoundOutline(); outline != nullptr && outline->HasContent()) {
        // A null element is recorded as out of memory; the step.Ok() test below then keeps
        // WriteChildren from being called on it.
        CXEKOutlineElement* element = outline->EnsureElement();
        if (element == nullptr)
            step.Fail(EngineResult::kOutOfMemory);
        step.Start(L"Outlines", kOutlinesStart);
        if (step.Ok())
            step.Call(element->WriteChildren(writer.get(), profile, version), kOutlinesContent);
        step.End(L"Outlines", kOutlinesEnd);
    }
    if (profile != kDocumentXmlProfileA) {
        // The forms part is named while its loader is not built, so the
        // reference survives a save.
        if (profile == kXEKProfileFull && version >= kXEKFormat11 && !forms.IsEmpty())
            step.Path(L"Forms", forms, kForms);
    }
    // The document's own actions come after the forms in every profile.
    if (step.Ok())
        step.Call(XEKWriteActionsChild(writer.get(), actions, profile, version, kActionsStart, kActions, kActionsEnd),
                  kActions);
    if (profile != kDocumentXmlProfileA) {
        // Formats before kXEKFormat11 neither write the structure root nor miss it, so even
        // kProfileM passes there without one.
        if (version >= kXEKFormat11) {
            if (!structureRoot.IsEmpty())
                step.Path(L"StructureRoot", structureRoot, kStructureRoot);
            else if (profile == kProfileM)
                step.Fail(kNoStructureRoot);
        }
        // Custom tags are read and kept: written back as they came.
        if (!customTags.IsEmpty())
            step.Text(L"CustomTags", customTags, kCustomTags);
        // Only the entry's strings and the path of its data part are written; the bytes of that
        // part are not touched here. A list that exists but is empty still gives an empty
        // Extension element.
        if (extension != nullptr && extension->extPart != nullptr) {
            step.Start(L"Extension", kExtensionStart);
            for (const CXEKExtension* part : *extension->extPart) {
                step.Start(L"ExtPart", kExtPartStart);
                // The five attributes share one location, so a failure code does not tell which of
                // them failed.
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
    // Close runs even after a failure, since it is evaluated as an argument. Its own result counts
    // only when everything before it succeeded.
    step.Call(writer->Close(), kClose);
    return step.Result();
}

// Writes the whole part into a separate stream before the package is touched. If WriteDocumentXml
// fails, the function returns before WritePartFromStream, so unfinished XML is not handed over.
int CXEKDoc::SaveDocumentXml(int32_t profile, int32_t version)
{
    IEosStream* made = nullptr;
    int result = CreateStream(&made, 3, nullptr, 0);
    // A success code with a null stream is turned into kFailed; otherwise the caller would get kOk
    // although nothing was saved.
    if (result != EngineResult::kOk || made == nullptr)
        return Propagate(result == EngineResult::kOk ? EngineResult::kFailed : result, kSaveStream);
    // From here the smart pointer holds the stream, so each return below lets go of it.
    XEKStreamPtr stream(made);
    result = WriteDocumentXml(stream.get(), profile, version);
    if (result != EngineResult::kOk)
        return Propagate(result, kSaveWrite);
    CXEKDocContext* context = GetContext();
    if (context == nullptr)
        return kDocumentXmlSaveNoContext;
    // The part is stored under the root part's path with the context's base key, if one is active,
    // and the XML filter chosen for this profile.
    result = context->WritePartFromStream(GetRootPartPath().GetString(), stream.get(), context->GetBaseKeyIfActive(),
                                          context->GetXmlPartFilter(profile));
    return Propagate(result, kDocumentXmlSaveStore);
}
