/*
 * Gives audio and video units their shared behaviour and their own: checking and resolving after
 * load, the interfaces other code asks for, edits, and writing back as XML. Each FinishLoad mends
 * sizes, makes part paths absolute against the resource part's folder and registers the ID last. A
 * unit holds the data, while its companion element, made on demand by EnsureElement, edits that
 * data through setters that mark it modified and writes it in Save. A new companion also fetches
 * the folder that SetFilePath needs to name a new part, so the unit must already sit in its
 * cluster by then.
 */
#include "Engine/VELM/PageContent/Units/MediaUnit.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <memory>
#include <new>

#include "Engine/Base/BracketList.h"
#include "Engine/Base/FilePath.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/IDMap.h"
#include "Engine/VELM/Binding/PartNamer.h"
#include "Engine/VELM/Diag/IXEKDiagLog.h"
#include "Engine/VELM/PageContent/Resources/ColorSpace.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "Engine/VELM/PageContent/Units/ImageUnit.h"
#include "Engine/VELM/XML/XMLWriter.h"

namespace {

// With this tolerance a size of 1.00005 counts as the default and is left out, while 1.0002 is
// written.
constexpr double kUnitSizeTolerance = 0.0001;

// A unit size that is not positive becomes 1.0, logged with code.
void MendUnitSize(const CXEKIdObject* unit, double* value, int code)
{
    // The test is written as "greater than zero" so that a NaN fails it as well and is mended,
    // which a test for "zero or less" would let through.
    if (*value > 0)
        return;
    XEKReportModelError(unit, code, nullptr, unit->id, kXEKDiagWarning);
    *value = 1.0;
}

// The resource part holding the cluster, where a unit's paths start.
CXEKResourcePart* PartOf(CXEKResourceCluster* collection)
{
    return collection != nullptr ? collection->GetResourcePart() : nullptr;
}

// The calls are chained, so the first failing step stops the rest and the caller gets one yes or
// no to turn into its own location code.
bool WriteReal(CXMLWriter* writer, const wchar_t* name, double value)
{
    return writer->StartAttribute(name) == 0 && writer->WriteReal(value) == 0 && writer->EndAttribute() == 0;
}

// Unit sizes are written from 1.1 on, only when they are not the default.
bool IsWrittenUnitSize(double value) { return value > 0 && std::fabs(value - 1.0) > kUnitSizeTolerance; }

} // namespace

// --- the media base ---------------------------------------------------------

bool CXEKMediaUnit::ComputeBounds(const CXEKDrawParam*, double* out)
{
    // The bounds are left, top, right and bottom in unit space. They start at the origin and use
    // the unit sizes, not the pixel sizes; the draw parameters play no part.
    if (out == nullptr)
        return false;
    out[0] = 0;
    out[1] = 0;
    out[2] = unitWidth;
    out[3] = unitHeight;
    return true;
}

// Appends to the list without clearing it, so one list can gather the strings of several units. An
// empty path is left out.
void CXEKMediaUnit::CollectStrings(std::vector<CWideString>& strings) const
{
    CollectAnnotText(strings);
    if (!file.GetPath().IsEmpty())
        strings.push_back(file.GetPath());
}

// Copies the extension of the media path into the caller's buffer, terminated even when it is cut.
// With a size of 3 and the extension "mpeg", min(4, 3 - 1) gives 2 characters, so the buffer ends
// up as "mp" and a zero. The result is kOk in that case too, so a caller can't tell from it that
// the text was cut.
int CXEKMediaUnit::GetFileExtension(wchar_t* buffer, int size) const
{
    // A size below 1 has to be turned away here: cast to size_t further down, a zero minus one
    // would wrap to a huge count.
    if (buffer == nullptr || size <= 0)
        return kNoBuffer;
    CWideString extension;
    ::GetFileExtension(file.GetPath(), extension);
    // The caller's buffer holds size characters with the terminating zero:
    // a longer extension is cut, never written past it.
    const size_t count = std::min<size_t>(extension.GetLength(), static_cast<size_t>(size) - 1);
    if (count > 0)
        std::wmemcpy(buffer, extension.GetString(), count);
    buffer[count] = L'\0';
    return EngineResult::kOk;
}

// Reads the bytes of one of the unit's parts. The key comes from the document context and is a
// default one when the unit has no context; the part reference then decides what can be read. The
// file type is taken from the part's path, and only after a successful read.
int CXEKMediaUnit::ReadPartOf(CXEKPartRef& part, XEKFileData* out)
{
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKDocContext* context = GetContext();
    const CXEKPartKey key = context != nullptr
                                ? context->GetPartKey(partSegment, part.GetPath().GetString(), partSegment)
                                : CXEKPartKey();
    const int result = part.ReadPart(key, out);
    if (result == EngineResult::kOk)
        out->SetFileTypeFromPath(part.GetPath());
    return result;
}

int CXEKMediaUnit::ReadFile(XEKFileData* out) { return ReadPartOf(file, out); }

// Builds the key just as ReadPartOf does, so the stream and the bytes from ReadFile are looked up
// under the same part.
int CXEKMediaUnit::OpenFileStream(IXEKStream** out)
{
    CXEKDocContext* context = GetContext();
    const CXEKPartKey key = context != nullptr
                                ? context->GetPartKey(partSegment, file.GetPath().GetString(), partSegment)
                                : CXEKPartKey();
    return file.CreatePartStream(key, out);
}

void CXEKMediaUnit::FreeFileData(XEKFileData* data)
{
    if (data != nullptr)
        data->Release();
}

// Makes a file of the file system the new content of the unit's media part. Two paths are in play:
// the part's name inside the package and the source file the content comes from. A unit without a
// part name gets one from the namer, built from folder, the source's extension and the unit's ID;
// a unit that has one keeps it, and only the content source changes.
int CXEKMediaUnit::SetFilePath(const wchar_t* path)
{
    if (path == nullptr || *path == L'\0')
        return kEmptyPath;
    const CWideString source(path);
    if (file.GetPath().IsEmpty()) {
        CXEKDocContext* context = GetContext();
        CXEKPartNamer* namer = context != nullptr ? context->GetPartNamer() : nullptr;
        // Without a context there is no namer, so a unit that has no part name yet can't take a
        // file until it belongs to a document.
        if (namer == nullptr)
            return kNameFailed;
        CWideString extension;
        ::GetFileExtension(source, extension);
        CWideString idText;
        idText.Format(L"%d", id);
        CWideString name;
        if (namer->NewMediaPartName(folder, extension, idText, name) != EngineResult::kOk)
            return kNameFailed;
        file.SetPath(name.GetString());
    }
    // The source path goes to the reference's companion and not to the reference itself, whose own
    // path stays the part name.
    CXEKPartRefData* data = file.EnsureElement();
    if (data == nullptr)
        return EngineResult::kOutOfMemory;
    return EngineResult::Propagate(data->SetPath(source), kEmptyPath);
}

// Walks two steps up the tree, from the unit to its cluster and on to the resource part. If either
// is absent, or the upper node is of another type, folder keeps its former value.
void CXEKMediaUnit::TakeFolderFromResourcePart()
{
    CXEKNode* cluster = GetParent();
    auto* part = dynamic_cast<CXEKResourcePart*>(cluster != nullptr ? cluster->GetParent() : nullptr);
    if (part != nullptr)
        folder = part->GetPartFolder();
}

void CXEKMediaUnitElement::SetType(const wchar_t* value)
{
    // Null is stored as an empty string. WriteType later replaces an empty type with its default,
    // so the file still gets one.
    Media().type = value != nullptr ? value : L"";
    SetModified();
}

void CXEKMediaUnitElement::SetTitle(const wchar_t* value)
{
    Media().title = value != nullptr ? value : L"";
    SetModified();
}

void CXEKMediaUnitElement::SetUnitWidth(double value)
{
    Media().unitWidth = value;
    SetModified();
}

void CXEKMediaUnitElement::SetUnitHeight(double value)
{
    Media().unitHeight = value;
    SetModified();
}

int CXEKMediaUnitElement::SetFile(const wchar_t* path)
{
    // A failed change returns before the notification and the modified mark, so listeners hear
    // only of a file that was really taken.
    const int result = Media().SetFilePath(path);
    if (result != EngineResult::kOk)
        return result;
    NotifyChange(0);
    SetModified();
    return EngineResult::kOk;
}

// Writes nothing below format 1.2. From there on the attribute is always written, with a general
// binary type standing in for an empty one. The caller passes the location code to answer on
// failure, since audio and video share this method but report their own codes.
int CXEKMediaUnitElement::WriteType(CXMLWriter* writer, int32_t version, int location)
{
    if (version < kXEKFormat12)
        return EngineResult::kOk;
    const CWideString& type = Media().type;
    const CWideString value = type.IsEmpty() ? CWideString(L"application/octet-stream") : type;
    return WriteTextAttribute(*writer, L"Type", value) == EngineResult::kOk ? EngineResult::kOk : location;
}

// Each size is judged by itself: with 1.0 by 2.5 only UnitHeight is written. Zero and negative
// sizes are left out too.
int CXEKMediaUnitElement::WriteUnitSize(CXMLWriter* writer, int32_t version, int location)
{
    if (version < kXEKFormat11)
        return EngineResult::kOk;
    const CXEKMediaUnit& unit = Media();
    if (IsWrittenUnitSize(unit.unitWidth) && !WriteReal(writer, L"UnitWidth", unit.unitWidth))
        return location;
    if (IsWrittenUnitSize(unit.unitHeight) && !WriteReal(writer, L"UnitHeight", unit.unitHeight))
        return location;
    return EngineResult::kOk;
}

// Works on a copy of the path, because MakeRelative changes its argument and the unit must keep
// its absolute path.
int CXEKMediaUnitElement::WriteFileChild(CXMLWriter* writer, int location)
{
    CWideString path = Media().file.GetPath();
    writer->MakeRelative(path);
    return WriteTextElement(*writer, L"File", path) == EngineResult::kOk ? EngineResult::kOk : location;
}

// --- audio ------------------------------------------------------------------

CXEKElement* CXEKAudioUnit::GetElement() { return EnsureElement(); }

CXEKAudioUnitElement* CXEKAudioUnit::EnsureElement()
{
    // This has to be asked before EnsureCompanion makes the companion. It is true when one already
    // existed, and then folder is left alone, so the folder is fetched only by the call that
    // creates the companion.
    const bool made = HasElement();
    CXEKAudioUnitElement* element = EnsureCompanion<CXEKAudioUnitElement>();
    if (!made && element != nullptr)
        TakeFolderFromResourcePart();
    return element;
}

// Each answer is cast to the exact base before it becomes a void pointer. With several bases their
// addresses can differ, and a caller casting the void pointer back to the interface would
// otherwise land on the wrong one.
void* CXEKAudioUnit::QueryInterface(int interfaceId)
{
    switch (interfaceId) {
    case IXEKAudio::kInterfaceId:
        return static_cast<IXEKAudio*>(&m_audioInterface);
    case kXEKUnitInterfaceId:
        return static_cast<CXEKGraphicUnit*>(this);
    case IXEKAudioEditor::kInterfaceId: {
        CXEKAudioUnitElement* element = EnsureElement();
        return element != nullptr ? static_cast<IXEKAudioEditor*>(element) : nullptr;
    }
    default:
        return CXEKGraphicUnit::QueryInterface(interfaceId);
    }
}

int CXEKAudioInterface::GetIconType() const { return m_owner.GetIconType(); }

int CXEKAudioInterface::ReadCustomFace(XEKFileData* out) { return m_owner.ReadCustomFace(out); }

// Replaces the base's list rather than extending it, so that the custom face comes before the
// media file.
void CXEKAudioUnit::CollectStrings(std::vector<CWideString>& strings) const
{
    CollectAnnotText(strings);
    if (!customFace.GetPath().IsEmpty())
        strings.push_back(customFace.GetPath());
    if (!file.GetPath().IsEmpty())
        strings.push_back(file.GetPath());
}

// Checks and completes the unit once its attributes and children are read. Parents are set on both
// part references before their paths are resolved. A missing media file is an error that ends the
// load before RegisterId, so such a unit can't be found by its ID; a missing custom face is
// accepted.
int CXEKAudioUnit::FinishLoad(CXEKResourceCluster* collection)
{
    CXEKResourcePart* part = PartOf(collection);
    if (part == nullptr)
        return EngineResult::kFailed;
    MendUnitSize(this, &unitWidth, kBadSize);
    MendUnitSize(this, &unitHeight, kBadSize);
    XEKSetParentEmbedding(this, GetParent(), {&file, &customFace});
    const CWideString& partFolder = part->GetPartFolder();
    if (!customFace.GetPath().IsEmpty())
        customFace.ResolvePath(partFolder);
    if (file.GetPath().IsEmpty()) {
        XEKReportModelError(this, kNoFile, nullptr, id, kXEKDiagError);
        return kNoFile;
    }
    file.ResolvePath(partFolder);
    return RegisterId(collection);
}

void* CXEKAudioUnitElement::QueryInterface(int interfaceId)
{
    switch (interfaceId) {
    case IXEKAudio::kInterfaceId:
        return Audio().QueryInterface(interfaceId);
    case IXEKAudioEditor::kInterfaceId:
        return static_cast<IXEKAudioEditor*>(this);
    case kXEKUnitElementInterfaceId:
        return static_cast<CXEKGraphicUnitElement*>(this);
    default:
        return CXEKGraphicUnitElement::QueryInterface(interfaceId);
    }
}

// Hands both part references to the new document before the base class follows. They are parented
// to the unit again first, so that they hang under this unit when their companions receive the
// context.
void CXEKAudioUnitElement::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    CXEKAudioUnit& unit = Audio();
    for (CXEKPartRef* part : {&unit.customFace, &unit.file}) {
        part->SetParent(&unit);
        if (CXEKElement* element = part->GetElement())
            element->SetContext(context, copy);
    }
    CXEKGraphicUnitElement::SetContext(context, copy);
}

// Writes the unit in a fixed order: the attributes first, then the child elements, because an XML
// start tag can take no attribute once a child has begun. The first failure ends the writing and
// its code names the step.
int CXEKAudioUnitElement::Save(CXMLWriter* writer, int32_t profile, int32_t version)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    const CXEKAudioUnit& unit = Audio();
    if (const int result = WriteCommonAttributes(writer, profile, version); result != EngineResult::kOk)
        return result;
    if (const int result = WriteType(writer, version, kWriteType); result != EngineResult::kOk)
        return result;
    // Only 1 and 2 have a name in the file. Any other value ends the save with kBadIconType,
    // whereas SetIconType stores whatever it is given.
    const wchar_t* icon = unit.iconType == 1 ? L"Speaker" : unit.iconType == 2 ? L"Song" : nullptr;
    if (icon == nullptr)
        return kBadIconType;
    if (WriteTextAttribute(*writer, L"IconType", CWideString(icon)) != EngineResult::kOk)
        return kWriteIconType;
    if (!unit.title.IsEmpty() && WriteTextAttribute(*writer, L"Title", unit.title) != EngineResult::kOk)
        return kWriteTitle;
    if (!unit.customFace.GetPath().IsEmpty()) {
        CWideString face = unit.customFace.GetPath();
        writer->MakeRelative(face);
        if (WriteTextAttribute(*writer, L"CustomFace", face) != EngineResult::kOk)
            return kWriteCustomFace;
    }
    if (const int result = WriteUnitSize(writer, version, kWriteUnitSize); result != EngineResult::kOk)
        return result;
    if (const int result = WriteCommonChildren(writer, profile, version); result != EngineResult::kOk)
        return result;
    if (unit.file.GetPath().IsEmpty())
        return CXEKAudioUnit::kNoFile;
    return WriteFileChild(writer, kWriteFile);
}

void CXEKAudioUnitElement::SetIconType(int value)
{
    Audio().iconType = value;
    SetModified();
}

// --- video ------------------------------------------------------------------

XEKVideoRecord::~XEKVideoRecord()
{
    // These are the raw forms of style and colour as read. FinishLoad normally consumes both and
    // sets them to null, so there is something to delete here only when that step was not reached.
    delete bs;
    delete bc;
}

CXEKVideoUnit::~CXEKVideoUnit()
{
    delete poster;
    delete border;
}

CXEKElement* CXEKVideoUnit::GetElement() { return EnsureElement(); }

CXEKVideoUnitElement* CXEKVideoUnit::EnsureElement()
{
    // As for audio, asked before the companion is made, so that only a new companion fetches the
    // folder.
    const bool made = HasElement();
    CXEKVideoUnitElement* element = EnsureCompanion<CXEKVideoUnitElement>();
    if (!made && element != nullptr)
        TakeFolderFromResourcePart();
    return element;
}

void* CXEKVideoUnit::QueryInterface(int interfaceId)
{
    switch (interfaceId) {
    case IXEKVideo::kInterfaceId:
        return static_cast<IXEKVideo*>(&m_videoInterface);
    case kXEKUnitInterfaceId:
        return static_cast<CXEKGraphicUnit*>(this);
    case IXEKVideoEditor::kInterfaceId: {
        CXEKVideoUnitElement* element = EnsureElement();
        return element != nullptr ? static_cast<IXEKVideoEditor*>(element) : nullptr;
    }
    default:
        return CXEKGraphicUnit::QueryInterface(interfaceId);
    }
}

int CXEKVideoInterface::GetWidth() const { return m_owner.GetWidth(); }

int CXEKVideoInterface::GetHeight() const { return m_owner.GetHeight(); }

int CXEKVideoInterface::GetRotate() const { return m_owner.GetRotate(); }

int CXEKVideoInterface::GetFileExtension(wchar_t* buffer, int size) const
{
    return m_owner.GetFileExtension(buffer, size);
}

int CXEKVideoInterface::GetPosterKind() const { return m_owner.GetPosterKind(); }

IXEKImage* CXEKVideoInterface::GetPosterImage() const
{
    // Hands out the image unit's own interface object, which lives inside that unit; the pointer
    // is good only as long as the image unit is.
    CXEKImageUnit* image = m_owner.GetPosterImage();
    return image != nullptr ? image->GetImageInterface() : nullptr;
}

int CXEKVideoInterface::GetBorder(XEKBorderInfo* out) const { return m_owner.GetBorder(out); }

// Answers 2 for a poster that is an image unit, 1 for a frame of the video itself and 0 for none.
// The image wins over the local flag. The test uses the resolved pointer and not imageId, so an ID
// counts only once FinishLoad or a setter has supplied the image.
int CXEKVideoUnit::GetPosterKind() const
{
    if (poster == nullptr)
        return 0;
    if (poster->image != nullptr)
        return 2;
    return poster->local ? 1 : 0;
}

int CXEKVideoUnit::GetBorder(XEKBorderInfo* out) const
{
    if (border == nullptr || out == nullptr)
        return EngineResult::kFailed;
    std::copy(std::begin(border->numbers), std::end(border->numbers), out->numbers);
    // The dashes are lent, not copied: the pointer leads into the border's own vector and goes
    // stale when the border is changed or the unit destroyed.
    out->dashes = border->dashes.empty() ? nullptr : border->dashes.data();
    out->dashCount = static_cast<int32_t>(border->dashes.size());
    out->color = border->color.GetColorWord();
    return EngineResult::kOk;
}

// Turns the raw style text into three numbers and an optional dash list. For "[0 0 1 [3 2]]" the
// numbers become 0, 0 and 1 and the dashes 3 and 2. The caller makes sure that the text exists.
void CXEKVideoUnit::ParseBorderStyle()
{
    // Takes the text over and clears the member, so it is freed on every way out and the record's
    // destructor does not free it again.
    std::unique_ptr<CWideString> text(border->bs);
    border->bs = nullptr;
    CBracketList list;
    bool good = ParseBracketList(text->GetString(), &list) != nullptr && list.GetCount() >= 3;
    // The numbers are gathered here first and reach the border only when all three are good, so a
    // bad text leaves the border's values untouched.
    double numbers[3] = {0, 0, 0};
    for (int i = 0; good && i < 3; ++i) {
        const wchar_t* item = list.GetItem(i).GetText();
        wchar_t* end = nullptr;
        numbers[i] = item != nullptr ? std::wcstod(item, &end) : 0;
        // The whole item must be a number: "1.5" passes, but for "1.5x" the conversion stops at
        // the x and the style is refused.
        good = item != nullptr && end != item && *end == L'\0';
    }
    if (!good) {
        XEKReportModelError(this, kBadBorder, nullptr, id, kXEKDiagError);
        return;
    }
    std::copy(std::begin(numbers), std::end(numbers), border->numbers);
    // A fourth item that is plain text, or a list that does not convert, is passed over without an
    // error; the three numbers already stored remain.
    if (list.GetCount() >= 4 && list.GetItem(3).GetKind() != CBracketList::kText) {
        BracketNumberArray dashes;
        if (list.GetItem(3).ToNumberArray(&dashes) != nullptr) {
            border->dashPhase = dashes.offset;
            border->dashes = std::move(dashes.values);
        }
    }
}

// Consumes the raw colour as ParseBorderStyle does the text. The colour space is looked up along
// the resource chain only when bcs is set; with no bcs, or an ID that leads to no colour space,
// the colour is resolved with a null space.
void CXEKVideoUnit::ResolveBorderColor(const CXEKResourceContainer* container)
{
    std::unique_ptr<XEKColorEntry> raw(border->bc);
    border->bc = nullptr;
    const auto* space =
        border->bcs != 0 ? dynamic_cast<const CXEKColorSpace*>(FindResourceInChain(container, border->bcs, kXEKKindColorSpace))
                         : nullptr;
    XEKResolveIndexedColor(raw.get(), &border->color, space);
}

// Completes a video after reading. Bad sizes are mended with a warning, and a bad poster or border
// style is reported without ending the load; only a missing resource part, a missing file or a
// failed registration makes it fail. The poster is looked up by ID here, so its image unit must
// already be reachable through the resource chain.
int CXEKVideoUnit::FinishLoad(CXEKResourceCluster* collection)
{
    CXEKResourcePart* part = PartOf(collection);
    if (part == nullptr)
        return kNoContainer;
    for (int32_t* size : {&width, &height}) {
        if (*size < 0) {
            XEKReportModelError(this, kBadSize, nullptr, id, kXEKDiagWarning);
            *size = 0;
        }
    }
    MendUnitSize(this, &unitWidth, kBadUnitSize);
    MendUnitSize(this, &unitHeight, kBadUnitSize);
    XEKSetParentEmbedding(this, GetParent(), {&file});
    if (file.GetPath().IsEmpty()) {
        XEKReportModelError(this, kNoFile, nullptr, id, kXEKDiagError);
        return kNoFile;
    }
    file.ResolvePath(part->GetPartFolder());
    if (poster != nullptr && poster->imageId != 0) {
        poster->image = dynamic_cast<CXEKImageUnit*>(FindResourceInChain(part, poster->imageId, kXEKKindImage));
        if (poster->image == nullptr) {
            XEKReportModelError(this, kBadPoster, nullptr, id, kXEKDiagError);
            // Clearing the ID makes a later save write the Local form instead of a reference to an
            // image that was not found.
            poster->imageId = 0;
        }
    }
    if (border != nullptr && border->bs != nullptr)
        ParseBorderStyle();
    if (border != nullptr && border->bc != nullptr)
        ResolveBorderColor(part);
    return EngineResult::Propagate(RegisterId(collection), kRegisterFailed);
}

void* CXEKVideoUnitElement::QueryInterface(int interfaceId)
{
    switch (interfaceId) {
    case kXEKUnitInterfaceId:
    case IXEKVideo::kInterfaceId:
        return Video().QueryInterface(interfaceId);
    case IXEKVideoEditor::kInterfaceId:
        return static_cast<IXEKVideoEditor*>(this);
    default:
        return CXEKGraphicUnitElement::QueryInterface(interfaceId);
    }
}

void CXEKVideoUnitElement::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    CXEKVideoUnit& unit = Video();
    // IDs can change when a unit moves to another document, so the poster's reference is
    // translated with the context's map. Without a context or map the ID stays as it is.
    if (unit.poster != nullptr && unit.poster->imageId != 0 && context != nullptr &&
        context->GetIDMap() != nullptr)
        unit.poster->imageId = context->GetIDMap()->Translate(unit.poster->imageId);
    unit.file.SetParent(&unit);
    if (CXEKElement* element = unit.file.GetElement())
        element->SetContext(context, copy);
    CXEKGraphicUnitElement::SetContext(context, copy);
}

// Writes attributes before children, as for audio. Pixel sizes are written only above zero. The
// rotation test lets through multiples of 90 beyond one turn and negative ones, so 450 and -90 are
// written unchanged while 45 is left out.
int CXEKVideoUnitElement::Save(CXMLWriter* writer, int32_t profile, int32_t version)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    const CXEKVideoUnit& unit = Video();
    if (const int result = WriteCommonAttributes(writer, profile, version); result != EngineResult::kOk)
        return result;
    if (const int result = WriteType(writer, version, kWriteType); result != EngineResult::kOk)
        return result;
    if (!unit.title.IsEmpty() && WriteTextAttribute(*writer, L"Title", unit.title) != EngineResult::kOk)
        return kWriteTitle;
    if (unit.width > 0 && WriteIntAttribute(*writer, L"Width", unit.width) != EngineResult::kOk)
        return kWriteSize;
    if (unit.height > 0 && WriteIntAttribute(*writer, L"Height", unit.height) != EngineResult::kOk)
        return kWriteSize;
    if (const int result = WriteUnitSize(writer, version, kWriteUnitSize); result != EngineResult::kOk)
        return result;
    // Only quarter turns are stored; any other rotation stays in memory.
    if (unit.rotate != 0 && unit.rotate % 90 == 0 &&
        WriteIntAttribute(*writer, L"Rotate", unit.rotate) != EngineResult::kOk)
        return kWriteRotate;
    if (const int result = WriteCommonChildren(writer, profile, version); result != EngineResult::kOk)
        return result;
    if (unit.file.GetPath().IsEmpty())
        return CXEKVideoUnit::kNoFile;
    if (const int result = WriteFileChild(writer, kWriteFile); result != EngineResult::kOk)
        return result;
    if (unit.poster != nullptr) {
        const XEKVideoPoster& poster = *unit.poster;
        CWideString image;
        // The ID alone decides the form: 12 gives a Poster with an Image child holding "12", and 0
        // gives a Local child holding true or false.
        image.Format(L"%d", poster.imageId);
        if (writer->StartElement(L"Poster") != EngineResult::kOk ||
            (poster.imageId == 0
                 ? WriteTextElement(*writer, L"Local", CWideString(poster.local ? L"true" : L"false"))
                 : WriteTextElement(*writer, L"Image", image)) != EngineResult::kOk ||
            writer->EndElement(L"Poster") != EngineResult::kOk)
            return kWritePoster;
    }
    if (unit.border != nullptr && WriteBorder(writer) != EngineResult::kOk)
        return kWriteBorder;
    return EngineResult::kOk;
}

// Writes up to three children: BS for the style, BCS for the colour space and BC for the colour.
// The caller has checked that the border exists.
int CXEKVideoUnitElement::WriteBorder(CXMLWriter* writer) const
{
    const XEKVideoRecord& border = *Video().border;
    if (writer->StartElement(L"Border") != EngineResult::kOk)
        return EngineResult::kFailed;
    const double* numbers = border.numbers;
    const int dashCount = static_cast<int>(border.dashes.size());
    // With no positive number and no dashes there is no style to store, so BS is left out.
    if (numbers[0] > 0 || numbers[1] > 0 || numbers[2] > 0 || dashCount >= 1) {
        CWideString text;
        // Negative numbers are written as zero: -1, 0 and 2.5 give "[0.000 0.000 2.500 ". The
        // closing space keeps a following dash list apart from the third number.
        text.Format(L"[%.3f %.3f %.3f ", std::max(numbers[0], 0.0), std::max(numbers[1], 0.0),
                    std::max(numbers[2], 0.0));
        if (dashCount >= 1) {
            CWideString dashes;
            FormatDoubleList(0, border.dashes.data(), dashCount, dashes);
            text.Append(dashes);
        }
        text.AppendChar(L']');
        if (WriteTextElement(*writer, L"BS", text) != EngineResult::kOk)
            return EngineResult::kFailed;
    }
    if (border.bcs != 0) {
        CWideString space;
        space.Format(L"%d", border.bcs);
        if (WriteTextElement(*writer, L"BCS", space) != EngineResult::kOk)
            return EngineResult::kFailed;
    }
    CWideString color;
    border.color.ToString(color);
    // A border read without a colour has none to write: an empty value
    // would not read back.
    if (!color.IsEmpty() && (writer->StartElement(L"BC") != EngineResult::kOk ||
        WriteTextAttribute(*writer, L"Value", color) != EngineResult::kOk ||
        writer->EndElement(L"BC") != EngineResult::kOk))
        return EngineResult::kFailed;
    return writer->EndElement(L"Border");
}

void CXEKVideoUnitElement::SetWidth(int value)
{
    Video().width = value;
    SetModified();
}

void CXEKVideoUnitElement::SetHeight(int value)
{
    Video().height = value;
    SetModified();
}

void CXEKVideoUnitElement::SetRotate(int value)
{
    Video().rotate = value;
    SetModified();
}

void CXEKVideoUnitElement::SetPosterLocal(int value)
{
    // Any value but 0 and 1 is ignored without changing the unit.
    if (value != 0 && value != 1)
        return;
    CXEKVideoUnit& unit = Video();
    if (unit.poster == nullptr) {
        // A poster made here starts as a frame of the video.
        unit.poster = new (std::nothrow) XEKVideoPoster();
        if (unit.poster == nullptr)
            return;
    }
    // The three fields change together. A leftover image would still win in GetPosterKind, and a
    // leftover ID would still be written by Save.
    unit.poster->imageId = 0;
    unit.poster->local = value == 1;
    unit.poster->image = nullptr;
    SetModified();
}

int CXEKVideoUnitElement::SetPosterImage(CXEKImageUnit* image)
{
    CXEKVideoUnit& unit = Video();
    if (unit.poster == nullptr) {
        unit.poster = new (std::nothrow) XEKVideoPoster();
        if (unit.poster == nullptr)
            return EngineResult::kOutOfMemory;
    }
    // A null image leaves a poster with no ID and local false: GetPosterKind then answers 0, and
    // Save writes Local as false.
    unit.poster->imageId = image != nullptr ? image->id : 0;
    unit.poster->local = false;
    unit.poster->image = image;
    SetModified();
    return EngineResult::kOk;
}

int CXEKVideoUnitElement::SetPosterImage(IXEKImage* image)
{
    // The cast picks the overload for image units; a bare nullptr would fit both overloads and be
    // ambiguous.
    if (image == nullptr)
        return SetPosterImage(static_cast<CXEKImageUnit*>(nullptr));
    // An interface of some other object must not become a poster the video
    // would later read as an image unit.
    auto* unit = dynamic_cast<CXEKImageUnit*>(static_cast<CXEKNode*>(image->QueryInterface(kXEKInterfaceObject)));
    if (unit == nullptr)
        return kNotAnImage;
    return SetPosterImage(unit);
}

int CXEKVideoUnitElement::SetBorder(const XEKBorderInfo* info)
{
    if (info == nullptr)
        return EngineResult::kInvalidArgument;
    // The values are gathered in a local record first, so running out of memory while copying the
    // caller's dashes leaves the unit's border as it was.
    XEKVideoRecord record;
    std::copy(std::begin(info->numbers), std::end(info->numbers), record.numbers);
    try {
        if (info->dashCount >= 1 && info->dashes != nullptr)
            record.dashes.assign(info->dashes, info->dashes + info->dashCount);
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    // The colour word holds alpha in the top byte, then red, green and blue: 0xFF102030 gives 255,
    // 16, 32 and 48.
    const uint32_t argb = info->color;
    record.color.SetARGB(static_cast<int>(argb >> 24), static_cast<int>((argb >> 16) & 0xFF),
                         static_cast<int>((argb >> 8) & 0xFF), static_cast<int>(argb & 0xFF));
    return SetBorderRecord(record);
}

// Copies the numbers, the dashes with their phase and the colour into the unit's border, making
// one when there is none. The raw pointers bs and bc are left out on purpose: each record deletes
// its own, so copying them would free the same memory twice. The border also keeps its bcs.
int CXEKVideoUnitElement::SetBorderRecord(const XEKVideoRecord& record)
{
    CXEKVideoUnit& unit = Video();
    if (unit.border == nullptr) {
        unit.border = new (std::nothrow) XEKVideoRecord();
        if (unit.border == nullptr)
            return EngineResult::kOutOfMemory;
        unit.border->color.SetRGB(0, 0, 0);
    }
    std::copy(std::begin(record.numbers), std::end(record.numbers), unit.border->numbers);
    unit.border->dashPhase = record.dashPhase;
    try {
        unit.border->dashes = record.dashes;
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    unit.border->color = record.color;
    SetModified();
    return EngineResult::kOk;
}
