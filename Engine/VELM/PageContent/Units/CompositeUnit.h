// A composite unit: page content of its own in a box, with an optional
// mask, thumbnail and substitute. It draws its content clipped to the box,
// or, with a calculation Function or a Mask, through an offscreen bitmap of
// about one pixel per unit to which the Function and the Mask are applied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Engine/Base/DoubleVector.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/Resources/PartRef.h"
#include "Engine/VELM/PageContent/Units/GraphicUnit.h"

class CDrawBitmap;
class CXEKFunction;
class CXEKImageUnit;
class CXEKPageObject;
class CXEKPageObjectIterator;
class CXEKPartNamer;
class CXEKResourceContainer;
class CXEKResourcePart;
class CXEKCompositeUnitElement;
struct XEKFileData;

struct XEKAlphaArray {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerChannel = 0;
    CXEKPartRef data;
};

struct XEKMaskRecord {
    XEKMaskRecord() = default;
    ~XEKMaskRecord() { delete alphaArray; }
    XEKMaskRecord(const XEKMaskRecord&) = delete;
    XEKMaskRecord& operator=(const XEKMaskRecord&) = delete;

    XEKAlphaArray* alphaArray = nullptr;
    int32_t image = 0;
    // The image unit the ID resolved to; not owned.
    CXEKImageUnit* imageUnit = nullptr;
};

// What the bitmap's pixel callback gets: the Function, the colour kind its
// values are in and the kind of transfer (1 alpha array, 2 mask bitmap, 3
// the pixels alone), which fixes the columns.
struct XEKCompositeTransfer {
    CXEKFunction* function = nullptr;
    int colorKind = 3;
    int transferKind = 3;
};

class CXEKCompositeUnit final : public CXEKGraphicUnit {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKCompositeUnit;
    static constexpr int kBadSize = 1110;
    static constexpr int kBadMask = 1111;
    static constexpr int kBadFunction = 1112;
    static constexpr int kNoThumbnail = EngineResult::Location(kFile, 114);
    static constexpr int kThumbnailRead = EngineResult::Location(kFile, 115);
    static constexpr int kNoSubstitution = EngineResult::Location(kFile, 127);
    static constexpr int kSubstitutionRead = EngineResult::Location(kFile, 128);
    static constexpr int kNoContainer = EngineResult::Location(kFile, 157);
    static constexpr int kNoContent = EngineResult::Location(kFile, 163);
    static constexpr int kOwnResourcesFailed = EngineResult::Location(kFile, 196);
    static constexpr int kContentResolveFailed = EngineResult::Location(kFile, 199);
    static constexpr int kArgumentCount = EngineResult::Location(kFile, 538);
    static constexpr int kEvaluateFailed = EngineResult::Location(kFile, 550);
    // A bitmap of at most this many pixels stays with the unit for the next
    // draw.
    static constexpr int64_t kMaxCachedPixels = 1024;
    // The offscreen bitmap never holds more pixels than this; a larger unit
    // is rendered smaller and scaled back when the bitmap is drawn.
    static constexpr int64_t kMaxBitmapPixels = int64_t(1) << 24;

    ~CXEKCompositeUnit() override;
    int GetResourceKind() const override { return kXEKKindComposite; }
    CXEKElement* GetElement() override;
    CXEKCompositeUnitElement* EnsureElement();
    // 28 the unit, 108 the companion (made on demand); others as the unit.
    void* QueryInterface(int interfaceId) override;
    // Always the box (0, 0, Width, Height); true.
    bool ComputeBounds(const CXEKDrawParam* drawParam, double* bounds) override;
    // The content finds its units, the Mask its image and the unit its
    // Function, once, in the own resources or else the container.
    void ResolveResources(CXEKResourceContainer* container) override;
    void Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKDrawParam* drawParam) override;
    void SetSegment(int32_t value) override { segment = value; }
    // The parts the unit keeps in the package: its own resource part's
    // files and name, then the thumbnail, substitution and alpha-array
    // parts that are named.
    void CollectFilePaths(std::vector<CWideString>& paths) const override;
    // The key segment the part holding the unit is written under, handed on
    // to the own resource part; nothing without one.
    void PropagateToResources(int32_t value);

    // End hook: 5 without a collection; 1110 for a size that is not
    // positive and 1111 for a bad alpha array (both reported, and the unit
    // is emptied so it draws nothing); the part paths are made absolute;
    // then the ID is registered.
    int FinishLoad(CXEKResourceCluster* collection);
    // The content, made when missing, with its first layer; the parent
    // resources are stored. 0, 8 or a location code.
    int InitContent(CXEKResourceContainer* parentResources);
    // The same checks and lookups as the end hook and the first
    // ResolveResources, for a unit made or changed by editing.
    int Resolve(CXEKResourceContainer* container);

    double GetWidth() const { return width; }
    double GetHeight() const { return height; }
    CXEKResourcePart* GetRes() const { return ownResources; }
    CXEKPageContent* GetContent() const { return content; }
    CXEKFunction* GetFunction() const { return functionResource; }
    // The bytes of the thumbnail or substitution part into buffer (freed
    // with FreeBuffer).
    int GetThumbnail(XEKFileData* buffer);
    int GetSubstitution(XEKFileData* buffer);
    static int FreeBuffer(XEKFileData* buffer);
    // A new iterator over every page object of the content (or of one
    // kind), or null without content. The caller owns it.
    CXEKPageObjectIterator* GetIterator();
    CXEKPageObjectIterator* CreateIterator(int kind);
    // Whether a bitmap from an earlier draw is kept.
    bool HasCachedBitmap() const { return m_cached != nullptr; }
    // The number of values one pixel gives the Function: by colour kind (1
    // gray, 5 and 6 CMYK, anything else RGB) with or without a Mask image.
    static int ExpectedArgumentCount(int colorKind, bool maskImage);
    // The pixel callback of the bitmap: the values of count pixels, in the
    // device's channels, run through the Function. 0, or a code.
    static int EvaluateFunction(void* transfer, int mode, double** columns, int count);

    double width = 0.0;
    double height = 0.0;
    CWideString res;
    CXEKPartRef* thumbnail = nullptr;
    CXEKPartRef* substitution = nullptr;
    int32_t function = 0;
    XEKMaskRecord* mask = nullptr;
    CXEKPageContent* content = nullptr;
    CXEKResourcePart* ownResources = nullptr;
    // The container the unit was found in; not owned.
    CXEKResourceContainer* parentResources = nullptr;
    int32_t segment = 0;

private:
    friend class CXEKCompositeUnitElement;
    // The Mask's image looked up along the container's chain; without one
    // the alpha array is checked (1111) and its Data path made absolute.
    int ResolveMask(CXEKResourceContainer* container);
    // The defaults of the alpha array's size, its depth and its Data path:
    // 0, or 1111 (reported).
    int CheckAlphaArray();
    // Own resources, part paths, the content's units, the Mask and the
    // Function found in the container's chain.
    int ResolveLinks(CXEKResourceContainer* container);
    int LoadOwnResources(CXEKResourceContainer* container);
    void Empty();
    void DropCache();
    CXEKResourceContainer* LookupContainer() const;
    CXEKResourcePart* HoldingPart(CXEKResourceContainer* container) const;
    void DrawThroughBitmap(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKDrawParam* drawParam);
    CDrawBitmap* RenderBitmap(IDrawDevice* device, int w, int h, const CXEKDrawParam* drawParam);
    // The alpha array's bytes, read once.
    const std::vector<uint8_t>* AlphaBytes();
    int ReadPartOf(CXEKPartRef* part, int missing, int failed, XEKFileData* out);

    CXEKFunction* functionResource = nullptr;
    CDrawBitmap* m_cached = nullptr;
    std::vector<uint8_t> m_alphaBytes;
    bool m_alphaRead = false;
    bool m_resolved = false;
};

// The companion: the editing of the unit and the body of its
// "CompositeGraphicUnit" element.
class CXEKCompositeUnitElement final : public CXEKGraphicUnitElement {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKCompositeUnitElement;
    static constexpr int kInitContent = EngineResult::Location(kFile, 58);
    // The unit and its companion share this header, and a number is used
    // once in it: the unit already has 127.
    static constexpr int kShiftGotos = EngineResult::Location(kFile, 126);
    static constexpr int kShiftOwnGotos = EngineResult::Location(kFile, 131);
    static constexpr int kRemoveGotos = EngineResult::Location(kFile, 139);
    static constexpr int kRemoveOwnGotos = EngineResult::Location(kFile, 143);
    static constexpr int kWriteWidth = EngineResult::Location(kFile, 158);
    static constexpr int kWriteHeight = EngineResult::Location(kFile, 159);
    static constexpr int kWriteRes = EngineResult::Location(kFile, 168);
    static constexpr int kWriteThumbnail = EngineResult::Location(kFile, 176);
    static constexpr int kWriteSubstitution = EngineResult::Location(kFile, 184);
    static constexpr int kWriteFunction = EngineResult::Location(kFile, 192);
    static constexpr int kWriteMaskImage = EngineResult::Location(kFile, 200);
    static constexpr int kWriteMaskArray = EngineResult::Location(kFile, 206);
    static constexpr int kWriteNoContent = EngineResult::Location(kFile, 241);
    static constexpr int kWriteContent = EngineResult::Location(kFile, 243);
    static constexpr int kCopyOwnResources = EngineResult::Location(kFile, 267);
    static constexpr int kCopyAlphaData = EngineResult::Location(kFile, 253);
    static constexpr int kCopyThumbnail = EngineResult::Location(kFile, 256);
    static constexpr int kCopySubstitution = EngineResult::Location(kFile, 259);
    static constexpr int kThumbnailBadBuffer = EngineResult::Location(kFile, 371);
    static constexpr int kThumbnailFailed = EngineResult::Location(kFile, 372);
    static constexpr int kSubstitutionBadBuffer = EngineResult::Location(kFile, 385);
    static constexpr int kSubstitutionFailed = EngineResult::Location(kFile, 386);
    static constexpr int kNoContext = EngineResult::Location(kFile, 401);
    static constexpr int kNoPartNamer = EngineResult::Location(kFile, 415);
    static constexpr int kNameFolder = EngineResult::Location(kFile, 418);
    static constexpr int kNamePart = EngineResult::Location(kFile, 420);
    static constexpr int kWritePart = EngineResult::Location(kFile, 423);

    using CXEKGraphicUnitElement::CXEKGraphicUnitElement;

    // The content's companion joins the context too; the Function and Mask
    // image IDs follow the copy's ID map.
    void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy) override;
    // The attributes and children of the element; 1110 for a size that is
    // not positive, 1111 for an alpha array that cannot be written.
    int WriteContent(CXMLWriter* writer, int32_t profile, int32_t version) override;

    // The unit's Actions first, then every unit of the own resources.
    int RemapGotos(int32_t first, int32_t offset, double factor) override;
    int RemoveGotosInRange(int32_t first, int32_t last) override;

    void SetWidth(double value);
    void SetHeight(double value);
    // The own resource part, made when missing in a new folder of the unit
    // beside the part that holds it (which stays the next link of the
    // lookup chain); null without a document context or part namer.
    CXEKResourcePart* EnsureOwnResources();
    // The box fitted around every page object of the content: the objects
    // move so that the union of their boundaries starts at 0, 0, and the
    // size becomes the union's. The union's former origin, or 0, 0 without
    // objects.
    CDoubleVector FitToContent();
    // The object joins the content's body layer (the content is made when
    // missing); the unit then owns it. 0, 5 for null, or a code.
    int ApplyToBodyLayer(CXEKPageObject* object);
    // The thumbnail or substitution image from the buffer's bytes, in a new
    // part; the old part is removed only once the new one is written.
    int SetThumbnail(const XEKFileData* buffer);
    int SetSubstitution(const XEKFileData* buffer);
    // The own resources' parts and the alpha-array, thumbnail and
    // substitution parts copied into the target's package. 0 or a code.
    int CopyTo(CXEKDocContext* target);

private:
    CXEKCompositeUnit& Composite() const { return *static_cast<CXEKCompositeUnit*>(m_owner); }
    int SetImagePart(CXEKPartRef*& part, const XEKFileData* buffer, const wchar_t* suffix, int badBuffer, int failed);
    // The unit's own folder ("CGU_" and its ID) beside the part holding it.
    int NewUnitFolder(CXEKPartNamer& namer, CWideString& folder) const;
};
