// An image unit: its pixel and unit sizes, an optional substitute part and
// its picture, a part of the package (any format the device decodes) or a
// block of pixel rows of an image file cluster. The picture is fetched on
// the first draw, never at load time.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/Render/Image/DIBHeader.h"
#include "Engine/VELM/PageContent/Resources/PartRef.h"
#include "Engine/VELM/PageContent/Units/GraphicUnit.h"
#include "Engine/VELM/PageContent/Units/IXEKImage.h"
#include "Engine/VELM/PageContent/XEKInterfaceObject.h"

class CXEKColorSpace;
class CXEKImageFileCluster;
class CXEKImageUnit;
class CXEKResourcePart;
class IEosStream;

// What the two picture sources share.
class CXEKImageSource : public CXEKNode {
public:
    static constexpr int kKindFile = 1;
    static constexpr int kKindRecord = 2;

    int GetTypeCode() const override { return 0; }
    virtual int GetKind() const = 0;
    // Resolves what the source refers to once its unit has been read: 0, or
    // a location code.
    virtual int Attach(CXEKResourcePart* part, CXEKImageUnit* unit) = 0;
    // A whole BMP file (new[]) of an inline picture; a part picture leaves
    // the outputs alone and answers 0.
    virtual int BuildBmpFile(uint8_t** bytes, int64_t* length)
    {
        (void)bytes;
        (void)length;
        return EngineResult::kOk;
    }
};

// A picture stored as a part of the package.
class CXEKImageFile final : public CXEKImageSource {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKImageUnit;
    static constexpr int kEmptyPath = EngineResult::Location(kFile, 2);

    int SetParent(CXEKNode* parent) override { return XEKSetParentEmbedding(this, parent, {&path}); }
    int GetKind() const override { return kKindFile; }
    // The path becomes absolute against the resource part's folder; the
    // part reference joins the unit and its context.
    int Attach(CXEKResourcePart* part, CXEKImageUnit* unit) override;

    CXEKPartRef path;
};

// A picture stored as a block of pixel rows of an image file cluster, its
// depth given by a colour space.
class CXEKImageRecord final : public CXEKImageSource {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKImageUnit;
    static constexpr int kNoCluster = EngineResult::Location(kFile, 41);
    static constexpr int kNoColorSpace = EngineResult::Location(kFile, 42);
    static constexpr int kSizeMismatch = EngineResult::Location(kFile, 50);
    static constexpr int kBadDepth = EngineResult::Location(kFile, 51);
    static constexpr int kBadBlockSize = EngineResult::Location(kFile, 52);
    static constexpr int kBlockFailed = EngineResult::Location(kFile, 53);
    static constexpr int kNoBitmap = EngineResult::Location(kFile, 60);

    // Pictures beyond this many pixels are refused (8) whatever the block
    // holds: the device could not hold them either.
    static constexpr int64_t kMaxPixels = int64_t(1) << 26;

    int GetKind() const override { return kKindRecord; }
    // Finds the cluster (kind 15) and the colour space (kind 7) through the
    // resource chain: 0 when both are found, else the cluster's code first.
    int Attach(CXEKResourcePart* part, CXEKImageUnit* unit) override;
    // The bitmap header (with its grey palette for 1 and 8 bits, built once)
    // and the block's rows: 0, or a location code.
    int GetBitmap(const DIBInfoHeader** header, const uint8_t** bits);
    int BuildBmpFile(uint8_t** bytes, int64_t* length) override;

    int32_t baseRef = 0;
    int32_t index = 0;
    // The colour space's ID.
    int32_t colorSpace = 0;
    CXEKImageFileCluster* cluster = nullptr;
    const CXEKColorSpace* colorSpaceObject = nullptr;

private:
    // Header and palette; empty until the first GetBitmap.
    std::vector<uint8_t> m_bitmapInfo;
};

// The row length of a bottom-up bitmap, padded to 4 bytes; -1 for a width
// or depth below 1 or beyond what a row can hold.
int64_t XEKBitmapRowBytes(int64_t width, int bitCount);

// Where an image's data is: a CXEKImageFile, a CXEKImageRecord or nothing.
// One slot for both forms; a second form replaces (and destroys) the first.
struct XEKImageData {
    XEKImageData() = default;
    ~XEKImageData() { delete file; }
    XEKImageData(const XEKImageData&) = delete;
    XEKImageData& operator=(const XEKImageData&) = delete;

    CXEKNode* file = nullptr;
};

// The companion of an image unit: writes its element in every format
// version and edits it; it is the unit's image editor.
class CXEKImageUnitElement final : public CXEKGraphicUnitElement, public IXEKImageEditor {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKImageUnit;
    static constexpr int kWriteWidth = EngineResult::Location(kFile, 101);
    static constexpr int kWriteHeight = EngineResult::Location(kFile, 102);
    static constexpr int kWriteUnitWidth = EngineResult::Location(kFile, 103);
    static constexpr int kWriteUnitHeight = EngineResult::Location(kFile, 104);
    static constexpr int kWriteSubstitution = EngineResult::Location(kFile, 105);
    static constexpr int kWriteDataStart = EngineResult::Location(kFile, 110);
    static constexpr int kWriteDataEnd = EngineResult::Location(kFile, 111);
    static constexpr int kNoSource = EngineResult::Location(kFile, 112);
    static constexpr int kEmptyPath = EngineResult::Location(kFile, 113);
    static constexpr int kWriteFile = EngineResult::Location(kFile, 114);
    static constexpr int kBadRecord = EngineResult::Location(kFile, 115);
    static constexpr int kWriteRecord = EngineResult::Location(kFile, 116);
    static constexpr int kUnknownSource = EngineResult::Location(kFile, 117);
    static constexpr int kConvertName = EngineResult::Location(kFile, 120);
    static constexpr int kConvertBitmap = EngineResult::Location(kFile, 121);
    static constexpr int kConvertStore = EngineResult::Location(kFile, 122);
    static constexpr int kSubstitutionBad = EngineResult::Location(kFile, 130);
    static constexpr int kSubstitutionName = EngineResult::Location(kFile, 131);
    static constexpr int kSubstitutionStore = EngineResult::Location(kFile, 132);

    explicit CXEKImageUnitElement(CXEKNode* owner);
    ~CXEKImageUnitElement() override;

    // 45 the unit's image interface, 122 the graphic-unit companion, 123
    // the image editor; others as the graphic-unit companion.
    void* QueryInterface(int interfaceId) override;
    int WriteContent(CXMLWriter* writer, int32_t profile, int32_t version) override;
    // The file and cluster references follow the unit into the new
    // document, then the base's.
    void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy) override;

    // A file of the file system becomes the picture (drawn from that file
    // until the document is saved): 0, or 8.
    int SetImage(const wchar_t* path, float unitWidth, float unitHeight) override;
    int SetImageFile(const wchar_t* path) override;
    void SetWidth(int32_t value) override;
    void SetHeight(int32_t value) override;
    void SetUnitWidth(double value) override;
    void SetUnitHeight(double value) override;
    // Stores the bytes as the unit's substitution picture,
    // "Image_<id>_Substitution.<type>" in the unit's folder.
    int SetSubstitution(const XEKFileData* data) override;

    // A part picture as the source when the unit has none: 0, or 8.
    int EnsureImageFile();
    // Names the part of a part picture ("Image_<id>.<ext>" in the unit's
    // folder when it has none yet) and takes the file as its new content.
    void SetImageFilePath(const wchar_t* path);

    // The folder of the resource part holding the unit, for new part names.
    CWideString folder;
    // The part picture an inline picture becomes when it is written at 1.2.
    CXEKImageFile* convertedFile = nullptr;

private:
    CXEKImageUnit& Image() const;
    int WriteConverted(CXMLWriter* writer);
};

// The image interface of a unit: each operation is the unit's own.
class CXEKImageInterface final : public CXEKInterfaceObject<IXEKImage, CXEKImageUnit> {
public:
    using CXEKInterfaceObject::CXEKInterfaceObject;

    int GetWidth() const override;
    int GetHeight() const override;
    double GetUnitWidth() const override;
    double GetUnitHeight() const override;
    int GetImageData(XEKFileData* out) override;
    int FreeFileData(XEKFileData* data) override;
    int GetSubstitutionData(XEKFileData* out) override;
};

class CXEKImageUnit final : public CXEKGraphicUnit {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKImageUnit;
    static constexpr int kBadData = 1122;
    static constexpr int kBadSize = 1123;
    static constexpr int kBadUnitSize = 1124;
    static constexpr int kNoResourcePart = EngineResult::Location(kFile, 1);
    static constexpr int kNoSource = EngineResult::Location(kFile, 10);
    static constexpr int kNoBitmapFile = EngineResult::Location(kFile, 11);
    static constexpr int kEmptyPath = EngineResult::Location(kFile, 12);
    static constexpr int kReadFailed = EngineResult::Location(kFile, 13);
    static constexpr int kUnknownSource = EngineResult::Location(kFile, 14);
    static constexpr int kNoSubstitution = EngineResult::Location(kFile, 20);
    static constexpr int kSubstitutionRead = EngineResult::Location(kFile, 21);
    static constexpr int kRegisterFailed = EngineResult::Location(kFile, 30);

    // Part pictures up to this size stay in memory between draws; larger
    // ones are read again at each draw.
    static constexpr int64_t kCachedStreamLimit = 1024;

    ~CXEKImageUnit() override;
    int GetResourceKind() const override { return kXEKKindImage; }
    CXEKElement* GetElement() override { return EnsureElement(); }
    CXEKImageUnitElement* EnsureElement() { return EnsureCompanion<CXEKImageUnitElement>(); }
    // 45 the image interface, 44 the unit, 123 the companion's image editor
    // (the companion made on demand); others as the graphic unit.
    void* QueryInterface(int interfaceId) override;
    IXEKImage* GetImageInterface() { return &m_imageInterface; }
    // The substitution picture's part, then a part picture's own.
    void CollectFilePaths(std::vector<CWideString>& paths) const override;
    // What the unit names: its annotation's parts, then the parts of
    // CollectFilePaths.
    void CollectStrings(std::vector<CWideString>& strings) const;
    // (0, 0) to the unit sizes.
    bool ComputeBounds(const CXEKDrawParam* drawParam, double* bounds) override;
    // The picture stretched over the unit rectangle; nothing when it cannot
    // be had.
    void Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKDrawParam* drawParam) override;

    // End hook: 5 without a collection; 1123 for a negative pixel size; unit
    // sizes that are not positive become 1.0 (1124); 1122 without a source
    // or when it cannot attach; then the ID is registered.
    int FinishLoad(CXEKResourceCluster* collection);

    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    double GetUnitWidth() const { return unitWidth; }
    double GetUnitHeight() const { return unitHeight; }
    // The picture's bytes: a part picture's file as stored, an inline one as
    // a BMP file ("bmp"). Freed with FreeFileData.
    int GetImageData(XEKFileData* out);
    int GetSubstitutionData(XEKFileData* out);
    static int FreeFileData(XEKFileData* data);

    CXEKImageSource* GetSource() const { return dynamic_cast<CXEKImageSource*>(data.file); }
    // Drops what the unit keeps of its picture between draws (the stored
    // bytes and the decoded pixels): when it goes or its picture changes.
    void ForgetDrawnPicture();
    CXEKResourcePart* GetResourcePart() const { return resourcePart; }

    int32_t width = 0;
    int32_t height = 0;
    double unitWidth = 1.0;
    double unitHeight = 1.0;
    CXEKPartRef* substitution = nullptr;
    XEKImageData data;
    // A file of the file system the picture is drawn from (an edited unit).
    CWideString filePath;

private:
    void ReleaseCachedStream();
    // The part picture's stream opened for reading, or null; *copied when
    // it is a memory copy the unit may keep.
    IEosStream* OpenPartPicture(CXEKImageFile* file, bool* copied);

    CXEKResourcePart* resourcePart = nullptr;
    IEosStream* cachedStream = nullptr;
    CXEKImageInterface m_imageInterface{*this};
};
