/*
 * Carries a watermark's fixed-print placement between its dictionary and three fields: a matrix
 * and two offsets. Read fills the fields from FixedPrint, the editor changes them, and WriteKind
 * builds a new FixedPrint from them. QueryInterface is the way to both the read-only interface and
 * the editor.
 */
#include "Engine/PDF/Annot/WatermarkAnnot.h"

#include <cmath>

#include "Engine/PDF/Annot/AnnotValues.h"
#include "Engine/PDF/Annot/WatermarkEditor.h"
#include "Engine/PDF/Object/ObjectOwner.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfDict.h"

void* CDPKWatermarkAnnot::QueryInterface(int id)
{
    // The cast must come before the conversion to void*: with two base classes the interface part
    // may lie at another address than the object itself.
    if (id == kDPKAnnotInterfaceWatermark)
        return static_cast<IDPKWatermarkAnnotation*>(this);
    if (id == kDPKAnnotInterfaceWatermarkEditor)
        return DPKKindEditor<IDPKWatermarkAnnotationEditor>(GetEditor());
    return CDPKAnnotation::QueryInterface(id);
}

CDPKAnnotationEditor* CDPKWatermarkAnnot::NewEditor() { return new CDPKWatermarkAnnotEditor(this); }

void CDPKWatermarkAnnot::WriteKind()
{
    // An offset this close to 0 is no offset.
    constexpr double kOffsetTolerance = 0.0001;
    // The absolute value lets a negative offset count too: -0.2 is written, while 0.00005 is left
    // out.
    const bool hasH = std::fabs(m_h) >= kOffsetTolerance;
    const bool hasV = std::fabs(m_v) >= kOffsetTolerance;
    CDPKDict* dict = m_dictionary.GetDict();
    CDPKObjectOwner* owner = ObjectOwner();
    // Without a placement of its own the file's FixedPrint stays; the
    // common keys are written all the same, so no edit is lost.
    if (dict == nullptr || owner == nullptr || (m_matrix.empty() && !hasH && !hasV))
        return;
    CDPKValue fixedPrint;
    CDPKDict::Create(fixedPrint, owner, 0, 0, 0);
    CDPKDict* placement = fixedPrint.GetDict();
    // If no dictionary could be made, the one already under FixedPrint stays untouched.
    if (placement == nullptr)
        return;
    CDPKValue value;
    value.SetName(DPKNames::FixedPrint);
    placement->Set(DPKNames::Type, value);
    if (!m_matrix.empty()) {
        DPKMakeRealArray(value, owner, m_matrix.data(), m_matrix.size());
        placement->Set(DPKNames::Matrix, value);
    }
    if (hasH) {
        DPKMakeReal(value, m_h);
        placement->Set(DPKNames::H, value);
    }
    if (hasV) {
        DPKMakeReal(value, m_v);
        placement->Set(DPKNames::V, value);
    }
    // Attached last, once its keys are in place. It takes the place of the old FixedPrint and
    // holds only the keys set above, so nothing is merged from the earlier one.
    dict->Set(DPKNames::FixedPrint, fixedPrint);
}

void CDPKWatermarkAnnot::Read(const CDPKValue& dictionary)
{
    // The base goes first because the lookup below uses m_dictionary and not the parameter.
    CDPKAnnotation::Read(dictionary);
    const CDPKDict* dict = m_dictionary.GetDict();
    if (dict == nullptr)
        return;
    CDPKValue value;
    dict->Get(value, DPKNames::FixedPrint);
    // Without a FixedPrint dictionary the fields keep the values they had.
    if (const CDPKDict* fixedPrint = value.GetDict(); fixedPrint != nullptr)
        DPKReadFixedPrint(*fixedPrint, m_matrix, m_h, m_v);
}
