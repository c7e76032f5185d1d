// The flat records through which the reading kit reads the graphic units of
// a page: one per text unit, text run, path unit and image unit, chained into
// lists the page owns. Each starts with the placement of its page object.
#pragma once

#include <cstdint>

#include "Engine/Base/EngineResult.h"

#include "Engine/VELM/PageContent/Resources/FileData.h"
#include "Engine/VELM/PageContent/Units/PathUnit.h"

// A record list asked of a page without units of its kind.
namespace XEKPageRecordCodes {
constexpr int kFile = EngineResult::LocationFile::kXEKPageRecords;
constexpr int kNoTextUnits = EngineResult::Location(kFile, 922);
constexpr int kNoTextRuns = EngineResult::Location(kFile, 967);
constexpr int kNoPathUnits = EngineResult::Location(kFile, 1005);
constexpr int kNoImageUnits = EngineResult::Location(kFile, 1042);
} // namespace XEKPageRecordCodes

// Where a page object puts its unit: the unit's ID (the page object's for
// images), the object's boundary and clip box in page space (left, top,
// right, bottom) and its matrix.
struct XEKUnitPlacement {
    int32_t id = 0;
    double boundary[4] = {0, 0, 0, 0};
    float ctm[6] = {1, 0, 0, 1, 0, 0};
    double clipBox[4] = {0, 0, 0, 0};
};

// The font of a text unit as the kit reads it: the font resource ID, the
// realisation key, style bits and italic angle, one spare word; then the
// weight, the size, whether the font is embedded and has a program, and the
// encoding.
struct XEKFontBlock {
    int32_t ident[5] = {0, 0, 0, 0, 0};
    int32_t weight = 400;
    double size = 0.0;
    uint8_t flags[2] = {0, 1};
    uint8_t fill[2] = {0, 0};
    int32_t encoding = 1;
};

struct XEKTextUnitInfo {
    XEKUnitPlacement placement;
    XEKFontBlock font;
    double size = 0.0;
    uint8_t stroke = 0;
    uint8_t fill = 0;
    // Packed 0xAARRGGBB colours of the object's draw parameter chain; the
    // stroke comes first here, unlike in path records.
    uint32_t strokeColor = 0;
    uint32_t fillColor = 0;
    int32_t readDirection = 0;
    int32_t charDirection = 0;
    XEKTextUnitInfo* next = nullptr;
};

struct XEKTextRunInfo {
    double x = 0.0;
    double y = 0.0;
    // Into the run: valid while the page is loaded.
    const wchar_t* text = nullptr;
    uint8_t hasCharDistance = 0;
    double charDistance = 0.0;
    double charSpace = 0.0;
    double wordSpace = 0.0;
    uint8_t underLine = 0;
    uint8_t deleteLine = 0;
    double box[4] = {0, 0, 0, 0};
    // One x position per character (new[], owned by the record); null when
    // the run has none.
    double* positions = nullptr;
    XEKTextRunInfo* next = nullptr;
};

using XEKPathOpInfo = CXEKPathOpRecord;

struct XEKPathUnitInfo {
    XEKUnitPlacement placement;
    double lineWidth = 1.0;
    uint8_t fill = 0;
    uint8_t stroke = 1;
    // Fill before stroke, unlike in text records.
    uint32_t fillColor = 0;
    uint32_t strokeColor = 0;
    int32_t join = 0;
    int32_t cap = 0;
    // 1 non-zero winding (the path's default rule), 2 even-odd.
    int32_t fillRule = 1;
    // new[], owned by the record.
    XEKPathOpInfo* ops = nullptr;
    int32_t opCount = 0;
    XEKPathUnitInfo* next = nullptr;
};

struct XEKImageUnitInfo {
    XEKUnitPlacement placement;
    double unitWidth = 0.0;
    double unitHeight = 0.0;
    // 0 for a picture drawn from a file outside the package.
    uint8_t embedded = 1;
    // The picture's file ("bmp" for an in-memory bitmap); stays empty when
    // the unit cannot deliver it. Owned by the record.
    XEKFileData data;
    XEKImageUnitInfo* next = nullptr;
};

// Free a whole list with what its records own; null is nothing.
void XEKFreeTextUnitInfos(XEKTextUnitInfo* head);
void XEKFreeTextRunInfos(XEKTextRunInfo* head);
void XEKFreePathUnitInfos(XEKPathUnitInfo* head);
void XEKFreeImageUnitInfos(XEKImageUnitInfo* head);
