/*
 * Settles a colour space after reading, looks colours up in its palette and writes the space back
 * as XML. The end hook fixes effectiveBits and brings the cached colours of the palette to that
 * depth; resolving a colour reference and saving both build on that value. Palette lookups go
 * through the usable count, so an index cannot run past the entries. The companion element shares
 * the space's data through its owner pointer and holds no copy.
 */
#include "Engine/VELM/PageContent/Resources/ColorSpace.h"

#include <algorithm>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/Binding/Converters.h"
#include "Engine/VELM/Diag/IXEKDiagLog.h"
#include "Engine/VELM/PageContent/Resources/ColorEntry.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "Engine/VELM/XML/XMLWriter.h"

using EngineResult::Propagate;

namespace {

constexpr int kTypeGray = 1;
constexpr int kTypeARGB = 3;
constexpr int kTypeACMYK = 6;
constexpr int kInterfaceId = 27;
constexpr int kEditorInterfaceId = 107;

// Relies on the integer types being numbered without a gap from gray (1) to ARGB (3).
bool IsIntegerType(int32_t type) { return type >= kTypeGray && type <= kTypeARGB; }

bool IsTakenDepth(int32_t bits) { return bits == 1 || bits == 8 || bits == 24 || bits == 32; }

// The failure codes of the Type and BitsPerComponent steps by type.
struct XEKTypeCodes {
    int type;
    int bits;
};
// Indexed by type - 1, so the rows must stay in the order of the type numbers. A bits code of 0
// marks a type that writes no depth.
constexpr XEKTypeCodes kTypeCodes[] = {
    {CXEKColorSpaceElement::kWriteGrayType, CXEKColorSpaceElement::kWriteGrayBits},
    {CXEKColorSpaceElement::kWriteRGBType, CXEKColorSpaceElement::kWriteRGBBits},
    {CXEKColorSpaceElement::kWriteARGBType, CXEKColorSpaceElement::kWriteARGBBits},
    {CXEKColorSpaceElement::kWriteSCRGBType, 0},
    {CXEKColorSpaceElement::kWriteCMYKType, 0},
    {CXEKColorSpaceElement::kWriteACMYKType, 0}};

// A palette entry as the reader takes it back: the kind's letter and the
// components as stored, so an entry of a 1-bit space stays 1 and not the
// 255 its cached colour shows.
void FormatPaletteEntry(const CColorValue& color, CWideString& out)
{
    // Indexed by kind, so the order must follow the kinds' numbers; a kind outside the range
    // leaves the text empty. An ARGB entry stored as 255, 0, 128, 64 becomes "AR 255 0 128 64".
    static const wchar_t* const kLetters[] = {L"", L"G", L"R", L"AR", L"S", L"C", L"AC"};
    const int kind = color.GetKind();
    out.Clear();
    if (kind < CColorValue::kGray || kind > CColorValue::kAlphaCMYK)
        return;
    out = kLetters[kind];
    CWideString number;
    if (kind <= CColorValue::kARGB) {
        for (const int value : color.GetIntComponents()) {
            number.Format(L" %d", value);
            out.Append(number);
        }
    } else {
        for (const double value : color.GetRealComponents()) {
            number.Format(L" %g", value);
            out.Append(number);
        }
    }
}

} // namespace

XEKPalette::~XEKPalette() { XEKDeleteOwnedList(cv); }

int XEKPalette::FinishLoad(CXEKColorSpace* space)
{
    const int32_t given = cv != nullptr ? static_cast<int32_t>(cv->size()) : 0;
    const int32_t id = space != nullptr ? space->id : 0;
    if (given == 0) {
        count = 0;
        XEKDeleteOwnedList(cv);
        XEKReportModelError(space, CXEKColorSpace::kEmptyPalette, nullptr, id, kXEKDiagWarning);
    } else if (given != count) {
        // With 3 colours given, a count of 5 becomes 3 while a count of 2 stays 2. Nothing is
        // removed from the list, so the third colour is still there to be written back.
        count = std::min(count, given);
        XEKReportModelError(space, CXEKColorSpace::kPaletteCountMismatch, nullptr, id, kXEKDiagWarning);
    }
    return EngineResult::kOk;
}

int32_t XEKPalette::GetUsableCount() const
{
    const int32_t given = cv != nullptr ? static_cast<int32_t>(cv->size()) : 0;
    // Clamped again because count and cv are public and may be read before the end hook has run; a
    // negative count gives 0.
    return std::clamp(count, 0, given);
}

CXEKColorSpace::~CXEKColorSpace() { delete profile; }

CXEKElement* CXEKColorSpace::GetElement() { return EnsureElement(); }

CXEKColorSpaceElement* CXEKColorSpace::EnsureElement() { return EnsureCompanion<CXEKColorSpaceElement>(); }

void* CXEKColorSpace::QueryInterface(int interfaceId)
{
    if (interfaceId == kXEKResourceInterfaceId || interfaceId == kInterfaceId)
        return this;
    if (interfaceId == kEditorInterfaceId)
        return EnsureElement();
    return CXEKIdObject::QueryInterface(interfaceId);
}

int CXEKColorSpace::FinishLoad(CXEKResourceCluster* collection)
{
    // Replaces the initial 8, so the types without an integer depth end at 0. A refused depth also
    // leaves 0 behind, which Save relies on.
    effectiveBits = 0;
    if (IsIntegerType(type)) {
        if (bitsPerComponent == 0) {
            XEKReportModelError(this, kDefaultDepth, nullptr, id, kXEKDiagWarning);
            bitsPerComponent = 8;
        }
        if (!IsTakenDepth(bitsPerComponent)) {
            XEKReportModelError(this, kBadDepth, nullptr, id, kXEKDiagError);
            return kBadDepth;
        }
        effectiveBits = bitsPerComponent;
    }
    // The binding read the entries at 8 bits; a palette of another depth
    // scales its components by that depth instead.
    if (effectiveBits != 8 && palette.cv != nullptr)
        for (CColorValue* entry : *palette.cv)
            entry->UpdateRGB(effectiveBits);
    if (profile != nullptr)
        profile->SetParent(this);
    return RegisterId(collection);
}

int CXEKColorSpace::GetPaletteColor(int index, int argb[4]) const
{
    if (index < 0 || index >= GetPaletteCount())
        return EngineResult::kFailed;
    // Works on a copy: the stored entry must keep its cached colour at the space's own depth,
    // which XEKResolveIndexedColor hands out unchanged.
    CColorValue entry = *(*palette.cv)[static_cast<size_t>(index)];
    entry.UpdateRGB(8);
    entry.GetARGB(&argb[0], &argb[1], &argb[2], &argb[3]);
    return EngineResult::kOk;
}

void CXEKColorSpaceElement::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    if (Space().profile != nullptr)
        if (CXEKElement* element = Space().profile->GetElement())
            element->SetContext(context, copy);
    CXEKIdObjectElement::SetContext(context, copy);
}

void* CXEKColorSpaceElement::QueryInterface(int interfaceId)
{
    // The space and its companion answer for each other: 27 asked here leads to the space, and 107
    // asked of the space leads here.
    if (interfaceId == kInterfaceId)
        return m_owner;
    if (interfaceId == kXEKIdElementInterfaceId || interfaceId == kEditorInterfaceId)
        return this;
    return CXEKIdObjectElement::QueryInterface(interfaceId);
}

// Writes into an element the caller has already opened. The attributes have to come before the
// Palette child, since XML takes no attribute once content has begun.
int CXEKColorSpaceElement::Save(CXMLWriter* writer)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    const CXEKColorSpace& space = Space();
    if (const int result = WriteId(writer); result != EngineResult::kOk)
        return Propagate(result, kWriteId);
    // Must come before the table lookup: a type of 0 or 7 would index outside kTypeCodes.
    if (space.type < kTypeGray || space.type > kTypeACMYK)
        return kWriteBadType;
    const XEKTypeCodes& codes = kTypeCodes[space.type - 1];
    const wchar_t* word = XEKEnumWordOf(space.type, XEKWords::kColorSpaceType);
    if (WriteTextAttribute(*writer, L"Type", CWideString(word)) != EngineResult::kOk)
        return codes.type;
    if (IsIntegerType(space.type)) {
        // The depth settled by the end hook wins. When that is 0, as after a refused depth, the
        // raw attribute is tested instead: a BitsPerComponent of 16 leaves effectiveBits at 0, so
        // 16 is checked here and kBadDepth is returned.
        const int32_t bits = space.effectiveBits != 0 ? space.effectiveBits : space.bitsPerComponent;
        if (!IsTakenDepth(bits))
            return CXEKColorSpace::kBadDepth;
        if (WriteIntAttribute(*writer, L"BitsPerComponent", bits) != EngineResult::kOk)
            return codes.bits;
    }
    if (space.profile != nullptr && !space.profile->GetPath().IsEmpty()) {
        // The path is made relative on a copy; the profile keeps the one it reads its part by.
        CWideString path = space.profile->GetPath();
        writer->MakeRelative(path);
        if (WriteTextAttribute(*writer, L"Profile", path) != EngineResult::kOk)
            return kWriteProfile;
    }
    // The palette goes back as it was read: pages that name colours by index
    // would otherwise lose them at the next reading.
    if (space.palette.cv == nullptr || space.palette.cv->empty())
        return EngineResult::kOk;
    // Count is the usable number, yet the loop below writes all the entries. A palette of 3
    // colours with a count of 2 therefore goes out as Count 2 with three CV children and reads
    // back the same. Once a step fails, ok stops those after it and a single code covers the whole
    // palette.
    bool ok = writer->StartElement(L"Palette") == EngineResult::kOk &&
              WriteIntAttribute(*writer, L"Count", space.palette.GetUsableCount()) == EngineResult::kOk;
    CWideString text;
    for (size_t i = 0; ok && i < space.palette.cv->size(); ++i) {
        FormatPaletteEntry(*(*space.palette.cv)[i], text);
        ok = WriteTextElement(*writer, L"CV", text) == EngineResult::kOk;
    }
    ok = ok && writer->EndElement(L"Palette") == EngineResult::kOk;
    return ok ? EngineResult::kOk : kWritePalette;
}

void XEKResolveIndexedColor(const XEKColorEntry* reference, CColorValue* out, const CXEKColorSpace* space)
{
    if (reference == nullptr || out == nullptr)
        return;
    // A direct value wins even if an index is set as well. Without a space its cached colour is
    // taken over as it stands.
    if (reference->value != nullptr) {
        *out = *reference->value;
        if (space != nullptr && space->GetEffectiveBits() != 8)
            out->UpdateRGB(space->GetEffectiveBits());
        return;
    }
    // The entries were brought to the space's depth by the end hook, so a plain copy is enough.
    // When the index cannot be resolved, out keeps whatever the caller put there.
    if (space == nullptr || reference->index < 0 || reference->index >= space->GetPaletteCount())
        return;
    *out = *(*space->palette.cv)[static_cast<size_t>(reference->index)];
}

void XEKColorText(const CColorValue& color, CWideString& out)
{
    color.ToString(out);
    if (!out.IsEmpty())
        return;
    // The fallback builds a fresh value from the cached colour, as color itself is const and has
    // no text for its kind.
    int argb[4];
    color.GetARGB(&argb[0], &argb[1], &argb[2], &argb[3]);
    CColorValue copy;
    copy.SetARGB(argb[0], argb[1], argb[2], argb[3]);
    copy.ToString(out);
}
