// Audio and video units: a media part with its title, icon or poster, and
// the size the unit takes on the page. They draw nothing: playing the media
// is the application's, which reads the part through the unit.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/ColorValue.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/Resources/ColorEntry.h"
#include "Engine/VELM/PageContent/Resources/PartRef.h"
#include "Engine/VELM/PageContent/Units/GraphicUnit.h"
#include "Engine/VELM/PageContent/Units/IXEKMedia.h"
#include "Engine/VELM/PageContent/XEKInterfaceObject.h"

class CXEKImageUnit;
class CXEKResourceCluster;
class IXEKStream;
struct CXEKPartKey;

// What audio and video share: the MIME type, the title, the media part and
// the unit size.
class CXEKMediaUnit : public CXEKGraphicUnit {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKMediaUnit;
    static constexpr int kNoBuffer = EngineResult::Location(kFile, 1);
    static constexpr int kEmptyPath = EngineResult::Location(kFile, 2);
    static constexpr int kNameFailed = EngineResult::Location(kFile, 3);
    static constexpr int kNoContainer = EngineResult::Location(kFile, 4);
    static constexpr int kRegisterFailed = EngineResult::Location(kFile, 5);

    // (0, 0, unit width, unit height): true.
    bool ComputeBounds(const CXEKDrawParam* drawParam, double* out) override;
    // The annotation's texts, then the parts the unit names.
    virtual void CollectStrings(std::vector<CWideString>& strings) const;

    // Null when empty.
    const wchar_t* GetType() const { return type.GetStringOrNull(); }
    const wchar_t* GetTitle() const { return title.GetStringOrNull(); }
    double GetUnitWidth() const { return unitWidth; }
    double GetUnitHeight() const { return unitHeight; }
    // The media part's extension (no dot), cut to the size of the buffer
    // (in characters, with the terminating zero): the location code without
    // a buffer or room.
    int GetFileExtension(wchar_t* buffer, int size) const;
    // The media part's bytes, released with FreeFileData.
    int ReadFile(XEKFileData* out);
    // A stream over the media part, kept until CloseFileStream or the
    // unit's end.
    int OpenFileStream(IXEKStream** out);
    static void FreeFileData(XEKFileData* data);
    void CloseFileStream(IXEKStream* stream) { file.RemoveChild(stream); }

    // Names a new media part in the unit's folder when the unit has none
    // and takes the file at path as its content when the package is saved.
    int SetFilePath(const wchar_t* path);

    CWideString type;
    CWideString title;
    CXEKPartRef file;
    // Where new media parts of the unit are named.
    CWideString folder;
    double unitWidth = 1.0;
    double unitHeight = 1.0;

protected:
    // The key the part at path is read with under the unit's segment.
    int ReadPartOf(CXEKPartRef& part, XEKFileData* out);
    // The folder of the resource part that holds the unit, once its
    // companion is made.
    void TakeFolderFromResourcePart();
};

// The companion both media units share: the setters of the common fields.
class CXEKMediaUnitElement : public CXEKGraphicUnitElement {
public:
    using CXEKGraphicUnitElement::CXEKGraphicUnitElement;

    void SetType(const wchar_t* value);
    void SetTitle(const wchar_t* value);
    void SetUnitWidth(double value);
    void SetUnitHeight(double value);
    int SetFile(const wchar_t* path);

protected:
    CXEKMediaUnit& Media() const { return *static_cast<CXEKMediaUnit*>(m_owner); }
    // "Type", "Title" and the unit sizes as both elements write them.
    int WriteType(CXMLWriter* writer, int32_t version, int location);
    int WriteUnitSize(CXMLWriter* writer, int32_t version, int location);
    int WriteFileChild(CXMLWriter* writer, int location);
};

// The editor both media companions are: the setters of the common fields
// as the editing interface names them.
template <class Editor>
class CXEKMediaEditor : public CXEKMediaUnitElement, public Editor {
public:
    using CXEKMediaUnitElement::CXEKMediaUnitElement;

    void SetType(const wchar_t* value) override { CXEKMediaUnitElement::SetType(value); }
    void SetTitle(const wchar_t* value) override { CXEKMediaUnitElement::SetTitle(value); }
    void SetUnitWidth(double value) override { CXEKMediaUnitElement::SetUnitWidth(value); }
    void SetUnitHeight(double value) override { CXEKMediaUnitElement::SetUnitHeight(value); }
    int SetFile(const wchar_t* path) override { return CXEKMediaUnitElement::SetFile(path); }
};

class CXEKAudioUnit;
class CXEKAudioUnitElement;
class CXEKVideoUnit;

// What the audio and the video interface share: the media base's own
// operations.
template <class Interface, class Unit>
class CXEKMediaInterface : public CXEKInterfaceObject<Interface, Unit> {
public:
    using CXEKInterfaceObject<Interface, Unit>::CXEKInterfaceObject;

    const wchar_t* GetType() const override { return this->m_owner.GetType(); }
    const wchar_t* GetTitle() const override { return this->m_owner.GetTitle(); }
    double GetUnitWidth() const override { return this->m_owner.GetUnitWidth(); }
    double GetUnitHeight() const override { return this->m_owner.GetUnitHeight(); }
    int ReadFile(XEKFileData* out) override { return this->m_owner.ReadFile(out); }
    int OpenFileStream(IXEKStream** out) override { return this->m_owner.OpenFileStream(out); }
    int FreeFileData(XEKFileData* data) override
    {
        CXEKMediaUnit::FreeFileData(data);
        return EngineResult::kOk;
    }
    void CloseFileStream(IXEKStream* stream) override { this->m_owner.CloseFileStream(stream); }
};

// The audio interface of a unit: each operation is the unit's own.
class CXEKAudioInterface final : public CXEKMediaInterface<IXEKAudio, CXEKAudioUnit> {
public:
    using CXEKMediaInterface::CXEKMediaInterface;

    int GetIconType() const override;
    int ReadCustomFace(XEKFileData* out) override;
};

// The video interface of a unit: each operation is the unit's own; the
// poster comes out as its image interface.
class CXEKVideoInterface final : public CXEKMediaInterface<IXEKVideo, CXEKVideoUnit> {
public:
    using CXEKMediaInterface::CXEKMediaInterface;

    int GetWidth() const override;
    int GetHeight() const override;
    int GetRotate() const override;
    int GetFileExtension(wchar_t* buffer, int size) const override;
    int GetPosterKind() const override;
    IXEKImage* GetPosterImage() const override;
    int GetBorder(XEKBorderInfo* out) const override;
};

class CXEKAudioUnit final : public CXEKMediaUnit {
public:
    static constexpr int kBadSize = 1240;
    static constexpr int kNoFile = 1241;

    // The media file and the face picture join the unit's tree and context.
    int SetParent(CXEKNode* parent) override { return XEKSetParentEmbedding(this, parent, {&customFace, &file}); }
    CXEKElement* GetElement() override;
    CXEKAudioUnitElement* EnsureElement();
    // 20 the audio interface, 100 the companion's audio editor (the
    // companion made on demand), 44 the unit; others as a graphic unit.
    void* QueryInterface(int interfaceId) override;
    IXEKAudio* GetAudioInterface() { return &m_audioInterface; }
    int GetResourceKind() const override { return kXEKKindAudio; }
    void CollectStrings(std::vector<CWideString>& strings) const override;
    // End hook: 1 without a collection or its resource part; unit sizes
    // that are not positive become 1.0 (1240); both parts are resolved
    // against the resource part's folder; 1241 without a file; then the ID
    // is registered.
    int FinishLoad(CXEKResourceCluster* collection);

    int GetIconType() const { return iconType; }
    int ReadCustomFace(XEKFileData* out) { return ReadPartOf(customFace, out); }

    int32_t iconType = 1;
    CXEKPartRef customFace;

private:
    CXEKAudioInterface m_audioInterface{*this};
};

// A video's poster: an image unit, or a frame of the video itself.
struct XEKVideoPoster {
    int32_t imageId = 0;
    bool local = true;
    // Resolved when the element ends; not owned.
    CXEKImageUnit* image = nullptr;
};

struct XEKVideoRecord {
    XEKVideoRecord() = default;
    ~XEKVideoRecord();
    XEKVideoRecord(const XEKVideoRecord&) = delete;
    XEKVideoRecord& operator=(const XEKVideoRecord&) = delete;

    double numbers[3] = {0, 0, 0};
    double dashPhase = 0;
    std::vector<double> dashes;
    CColorValue color;
    // "BS" and "BC" as read, consumed when the element ends.
    CWideString* bs = nullptr;
    int32_t bcs = 0;
    XEKColorEntry* bc = nullptr;
};

class CXEKVideoUnitElement;

class CXEKVideoUnit final : public CXEKMediaUnit {
public:
    static constexpr int kBadBorder = 1100;
    static constexpr int kBadPoster = 1101;
    static constexpr int kBadUnitSize = 1102;
    static constexpr int kBadSize = 1103;
    static constexpr int kNoFile = 1104;

    int SetParent(CXEKNode* parent) override { return XEKSetParentEmbedding(this, parent, {&file}); }
    ~CXEKVideoUnit() override;
    CXEKElement* GetElement() override;
    CXEKVideoUnitElement* EnsureElement();
    // 81 the video interface, 158 the companion's video editor (the
    // companion made on demand), 44 the unit; others as a graphic unit.
    void* QueryInterface(int interfaceId) override;
    IXEKVideo* GetVideoInterface() { return &m_videoInterface; }
    int GetResourceKind() const override { return kXEKKindVideo; }
    // End hook: the location code without a collection or its resource
    // part; negative pixel sizes become 0 (1103) and unit sizes that are
    // not positive 1.0 (1102); 1104 without a file; a poster image that
    // cannot be found is dropped (1101); a "BS" that is not a list of three
    // numbers and an optional dash list drops the border style (1100); the
    // border colour is resolved in its colour space; then the ID is
    // registered.
    int FinishLoad(CXEKResourceCluster* collection);

    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    int GetRotate() const { return rotate; }
    // 0 without a poster, 2 for a resolved image, 1 for a frame of the
    // video, else 0.
    int GetPosterKind() const;
    CXEKImageUnit* GetPosterImage() const { return GetPosterKind() == 2 ? poster->image : nullptr; }
    // 1 without a border; else the record (the dashes are the unit's own)
    // and 0.
    int GetBorder(XEKBorderInfo* out) const;

    int32_t width = 0;
    int32_t height = 0;
    int32_t rotate = 0;
    XEKVideoPoster* poster = nullptr;
    XEKVideoRecord* border = nullptr;

private:
    void ParseBorderStyle();
    void ResolveBorderColor(const CXEKResourceContainer* container);

    CXEKVideoInterface m_videoInterface{*this};
};

// The companion of an audio unit; it is the unit's audio editor.
class CXEKAudioUnitElement final : public CXEKMediaEditor<IXEKAudioEditor> {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKMediaUnit;
    static constexpr int kWriteType = EngineResult::Location(kFile, 20);
    static constexpr int kBadIconType = EngineResult::Location(kFile, 21);
    static constexpr int kWriteIconType = EngineResult::Location(kFile, 22);
    static constexpr int kWriteTitle = EngineResult::Location(kFile, 23);
    static constexpr int kWriteCustomFace = EngineResult::Location(kFile, 24);
    static constexpr int kWriteUnitSize = EngineResult::Location(kFile, 25);
    static constexpr int kWriteFile = EngineResult::Location(kFile, 26);

    using CXEKMediaEditor::CXEKMediaEditor;

    // 20 the owner's audio interface, 100 the audio editor, 122 the
    // graphic-unit companion.
    void* QueryInterface(int interfaceId) override;
    // The face and the file move into the new document first.
    void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy) override;
    int WriteContent(CXMLWriter* writer, int32_t profile, int32_t version) override
    {
        return Save(writer, profile, version);
    }
    // The attributes and children of the "Audio" element: 5 without a
    // writer, the location code for an icon type other than 1 and 2, 1241
    // without a file.
    int Save(CXMLWriter* writer, int32_t profile, int32_t version);

    void SetIconType(int value) override;
    // A face picture cannot be given: always 3.
    int SetCustomFace(const wchar_t*) override { return 3; }

private:
    CXEKAudioUnit& Audio() const { return *static_cast<CXEKAudioUnit*>(m_owner); }
};

// The companion of a video unit; it is the unit's video editor.
class CXEKVideoUnitElement final : public CXEKMediaEditor<IXEKVideoEditor> {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKMediaUnit;
    static constexpr int kWriteType = EngineResult::Location(kFile, 40);
    static constexpr int kWriteTitle = EngineResult::Location(kFile, 41);
    static constexpr int kWriteSize = EngineResult::Location(kFile, 42);
    static constexpr int kWriteUnitSize = EngineResult::Location(kFile, 43);
    static constexpr int kWriteRotate = EngineResult::Location(kFile, 44);
    static constexpr int kWriteFile = EngineResult::Location(kFile, 45);
    static constexpr int kWritePoster = EngineResult::Location(kFile, 46);
    static constexpr int kWriteBorder = EngineResult::Location(kFile, 47);
    static constexpr int kNotAnImage = EngineResult::Location(kFile, 48);

    using CXEKMediaEditor::CXEKMediaEditor;

    // 44 the owner, 81 the owner's video interface, 158 the video editor.
    void* QueryInterface(int interfaceId) override;
    // The poster's image ID is renumbered and the file moves into the new
    // document.
    void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy) override;
    int WriteContent(CXMLWriter* writer, int32_t profile, int32_t version) override
    {
        return Save(writer, profile, version);
    }
    // The attributes and children of the "Video" element: 5 without a
    // writer, 1104 without a file.
    int Save(CXMLWriter* writer, int32_t profile, int32_t version);

    void SetWidth(int value) override;
    void SetHeight(int value) override;
    void SetRotate(int value) override;
    // 1 a frame of the video, 0 none; other values change nothing.
    void SetPosterLocal(int value) override;
    // The image (null for none) becomes the poster: 0, 8 without memory.
    int SetPosterImage(CXEKImageUnit* image);
    // The image unit behind the interface: kNotAnImage when there is none
    // (nothing changes).
    int SetPosterImage(IXEKImage* image) override;
    // 5 without a record, 8 without memory.
    int SetBorder(const XEKBorderInfo* info) override;
    int SetBorderRecord(const XEKVideoRecord& record);

private:
    CXEKVideoUnit& Video() const { return *static_cast<CXEKVideoUnit*>(m_owner); }
    int WriteBorder(CXMLWriter* writer) const;
};
