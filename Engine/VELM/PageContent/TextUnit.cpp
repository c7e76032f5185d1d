/*
 * Joins the pieces of a loaded text code into one string, counts its glyphs, scales sizes given in
 * thousandths of the em, and frees what the unit and its text codes own. A text code reaches its
 * unit through two hooks: InheritPosition copies the origin of the last code in the unit's list,
 * and FinishLoad rebuilds the text from the items. QueryInterface on the unit leads to its
 * companion and the companion's leads back, while writing is handed down to the graphic unit's
 * companion.
 */
#include "Engine/VELM/PageContent/TextUnit.h"

#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Document/ResourcePart.h"

CXEKCGTransform::~CXEKCGTransform()
{
    delete glyphs;
    XEKDeleteOwnedList(advancedPosition);
}

CXEKTextCode::~CXEKTextCode()
{
    delete charDistance;
    XEKDeleteOwnedList(transforms);
    delete[] glyphTable;
    delete[] charEdges;
    delete positionEntries;
    XEKDeleteOwnedList(items);
}

void CXEKTextCode::DropLayout()
{
    // The pointer is cleared because the destructor deletes it again, and deleting null does
    // nothing.
    delete[] charEdges;
    charEdges = nullptr;
}

uint32_t CXEKTextCode::GetGlyphCount() const
{
    const int32_t length = text.GetLength();
    if (glyphTable == nullptr)
        return static_cast<uint32_t>(length);
    // Each character adds its own count and a negative one adds nothing: counts of 1, 0 and 2 make
    // 3 glyphs for three characters.
    uint32_t total = 0;
    for (int32_t i = 0; i < length; ++i)
        total += static_cast<uint32_t>(glyphTable[i].count > 0 ? glyphTable[i].count : 0);
    return total;
}

int CXEKTextCode::InheritPosition(CXEKTextUnit* unit) { return CXEKTextUnit::LastTextCodeOrigin(unit, &x, &y); }

int CXEKTextCode::FinishLoad(CXEKTextUnit* unit) { return CXEKTextUnit::FinishTextCode(this, unit); }

CXEKTextUnit::CXEKTextUnit() { CFloatMatrix::FromRotation(0, charDirectionMatrix); }

CXEKTextUnit::~CXEKTextUnit()
{
    for (CXEKTextCode* run = firstTextCode; run != nullptr;) {
        // The link is read before the run that holds it is deleted.
        CXEKTextCode* next = run->next;
        delete run;
        run = next;
    }
    XEKDeleteOwnedList(cgTransform);
    XEKDeleteOwnedList(textCode);
}

CXEKElement* CXEKTextUnit::GetElement() { return EnsureCompanion<CXEKTextUnitElement>(); }

CXEKTextUnitElement* CXEKTextUnit::EnsureTextElement() { return EnsureCompanion<CXEKTextUnitElement>(); }

void* CXEKTextUnit::QueryInterface(int interfaceId)
{
    if (interfaceId == CXEKTextUnitElement::kInterfaceId)
        return EnsureTextElement();
    if (interfaceId == kInterfaceId)
        return this;
    return CXEKGraphicUnit::QueryInterface(interfaceId);
}

int CXEKTextUnit::LastTextCodeOrigin(const CXEKTextUnit* unit, double* x, double* y)
{
    if (unit == nullptr)
        return EngineResult::kFailed;
    // With no text code in the list, x and y keep the caller's values and the call still succeeds.
    // A run that is already in the list itself would only read back its own origin.
    if (unit->textCode != nullptr && !unit->textCode->empty()) {
        *x = unit->textCode->back()->x;
        *y = unit->textCode->back()->y;
    }
    return EngineResult::kOk;
}

int CXEKTextUnit::FinishTextCode(CXEKTextCode* run, CXEKTextUnit* unit)
{
    if (unit == nullptr)
        return EngineResult::kInvalidArgument;
    // Starting from empty text lets a second call rebuild the string instead of doubling it.
    run->text = L"";
    if (run->items != nullptr) {
        for (const CXEKTextCodeItem* item : *run->items) {
            // Only kind 0 is a string value, so the cast is valid for no other kind.
            if (item->GetKind() == 0)
                run->text += static_cast<const CXEKStringValue*>(item)->text;
        }
    }
    return EngineResult::kOk;
}

int CXEKTextUnit::FinishLoad(CXEKResourceCluster* collection)
{
    if (collection == nullptr)
        return EngineResult::kInvalidArgument;
    return RegisterId(collection);
}

bool CXEKTextUnit::ComputeBounds(const CXEKDrawParam*, double* out)
{
    for (int i = 0; i < 4; ++i)
        out[i] = 0;
    return true;
}

bool CXEKTextUnit::HitTest(double, double, IDrawDevice*, const CXEKDrawParam*) { return false; }

double CXEKTextUnit::GetEmSize() const { return ScaleSize(1000.0); }

double CXEKTextUnit::ScaleSize(double v) const
{
    // v counts thousandths of the size: at size 12, 500 gives 6 points and the 1000 of GetEmSize
    // gives 12. Without a context the result stays in points.
    const double points = size * v * 0.001;
    return GetContext() != nullptr ? GetContext()->PointsToUnits(points) : points;
}

bool CXEKTextUnit::IsVertical() const
{
    // True when exactly one of the two directions lies on the 0/180 axis: 0 with 90 is vertical, 0
    // with 180 or 90 with 270 is not.
    return (readDirection == 0 || readDirection == 180) != (charDirection == 0 || charDirection == 180);
}

void* CXEKTextUnitElement::QueryInterface(int interfaceId)
{
    if (interfaceId == CXEKTextUnit::kInterfaceId)
        return m_owner;
    if (interfaceId == 122)
        return static_cast<CXEKGraphicUnitElement*>(this);
    if (interfaceId == kInterfaceId)
        return this;
    return CXEKGraphicUnitElement::QueryInterface(interfaceId);
}

void CXEKTextUnitElement::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    CXEKGraphicUnitElement::SetContext(context, copy);
}

int CXEKTextUnitElement::WriteContent(CXMLWriter* writer, int32_t profile, int32_t version)
{
    return Save(writer, profile, version);
}

int CXEKTextUnitElement::Save(CXMLWriter* writer, int32_t profile, int32_t version)
{
    return CXEKGraphicUnitElement::WriteContent(writer, profile, version);
}
