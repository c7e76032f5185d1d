// A colour space resource: its type, depth, an optional ICC profile part and
// an optional palette of indexed colours, and the one route from a colour
// reference (a value or a palette index) to a colour.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/ColorValue.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/PageContent/IdObject.h"
#include "Engine/VELM/PageContent/Resources/PartRef.h"

class CXEKColorSpace;
class CXEKColorSpaceElement;
struct XEKColorEntry;

struct XEKPalette {
    XEKPalette() = default;
    ~XEKPalette();
    XEKPalette(const XEKPalette&) = delete;
    XEKPalette& operator=(const XEKPalette&) = delete;
    // End hook: an empty palette (1040) is dropped with a count of 0; a
    // count above the colours given (1041) comes down to them, one below
    // them (1041) leaves the colours past it unused. Both are warnings.
    int FinishLoad(CXEKColorSpace* space);
    // The colours an index may reach: the count, never past the entries.
    int32_t GetUsableCount() const;

    int32_t count = 0;
    std::vector<CColorValue*>* cv = nullptr;
};

class CXEKColorSpace final : public CXEKIdObject {
public:
    static constexpr int kEmptyPalette = 1040;
    static constexpr int kPaletteCountMismatch = 1041;
    static constexpr int kBadDepth = 1210;
    static constexpr int kDefaultDepth = 1211;

    ~CXEKColorSpace() override;
    int GetResourceKind() const override { return kXEKKindColorSpace; }
    CXEKElement* GetElement() override;
    CXEKColorSpaceElement* EnsureElement();
    // 22 and 27 the space, 102 and 107 the companion; others as the ID
    // object.
    void* QueryInterface(int interfaceId) override;
    // End hook: for the integer types (gray, RGB, ARGB) a depth of 0 becomes
    // 8 (1211); 1, 8, 24 and 32 are taken, any other depth fails with 1210.
    // The palette's cached colours are made again at the depth taken; then
    // the ID is registered.
    int FinishLoad(CXEKResourceCluster* collection);

    int GetPaletteCount() const { return palette.GetUsableCount(); }
    // A, R, G, B of the entry at 8 bits per component: 0, or 1 when the
    // index is not below the count (argb untouched).
    int GetPaletteColor(int index, int argb[4]) const;
    // The bits per integer component colours are read with: the depth for
    // the integer types, 0 for the others.
    int GetEffectiveBits() const { return effectiveBits; }

    int32_t type = 0;
    // As read: 0 when the attribute is absent, so that the end hook can
    // tell a missing depth (taken as 8, with a warning) from a given one.
    int32_t bitsPerComponent = 0;
    int32_t effectiveBits = 8;
    CXEKPartRef* profile = nullptr;
    XEKPalette palette;
};

// The companion of a colour space: its ColorSpace element.
class CXEKColorSpaceElement final : public CXEKIdObjectElement {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKColorSpace;
    static constexpr int kWriteId = EngineResult::Location(kFile, 50);
    static constexpr int kWriteGrayType = EngineResult::Location(kFile, 56);
    static constexpr int kWriteGrayBits = EngineResult::Location(kFile, 59);
    static constexpr int kWriteRGBType = EngineResult::Location(kFile, 62);
    static constexpr int kWriteRGBBits = EngineResult::Location(kFile, 65);
    static constexpr int kWriteARGBType = EngineResult::Location(kFile, 68);
    static constexpr int kWriteARGBBits = EngineResult::Location(kFile, 71);
    static constexpr int kWriteSCRGBType = EngineResult::Location(kFile, 74);
    static constexpr int kWriteCMYKType = EngineResult::Location(kFile, 77);
    static constexpr int kWriteACMYKType = EngineResult::Location(kFile, 80);
    static constexpr int kWriteBadType = EngineResult::Location(kFile, 84);
    static constexpr int kWriteProfile = EngineResult::Location(kFile, 93);
    static constexpr int kWritePalette = EngineResult::Location(kFile, 100);

    using CXEKIdObjectElement::CXEKIdObjectElement;

    // The profile's companion joins first.
    void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy) override;
    void* QueryInterface(int interfaceId) override;
    int WriteContent(CXMLWriter* writer, int32_t, int32_t) override { return Save(writer); }
    // The attributes and the Palette child of the ColorSpace element: 5
    // without a writer, 1210 for a depth the type cannot have.
    int Save(CXMLWriter* writer);

private:
    CXEKColorSpace& Space() const { return *static_cast<CXEKColorSpace*>(m_owner); }
};

// The colour a reference stands for: a value given directly (its cached
// colour made again at the space's depth when that is not 8), or the
// palette entry of an index. Nothing is written for a null reference, an
// index without a space or an index past the palette.
void XEKResolveIndexedColor(const XEKColorEntry* reference, CColorValue* out, const CXEKColorSpace* space);

// The text a colour is written as: its own text form where it has one, else
// its cached colour as ARGB, so a colour of a kind without a text form (a
// gray from a palette, the empty colour of a missing index) is not lost.
void XEKColorText(const CColorValue& color, CWideString& out);
