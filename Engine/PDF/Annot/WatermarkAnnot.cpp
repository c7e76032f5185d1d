#include "Engine/PDF/Annot/WatermarkAnnot.h"

#include "Engine/PDF/Annot/AnnotValues.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfDict.h"

void* CDPKWatermarkAnnot::QueryInterface(int id)
{
    if (id == kDPKAnnotInterfaceWatermark)
        return static_cast<IDPKWatermarkAnnotation*>(this);
    return CDPKAnnotation::QueryInterface(id);
}

void CDPKWatermarkAnnot::Read(const CDPKValue& dictionary)
{
    CDPKAnnotation::Read(dictionary);
    const CDPKDict* dict = m_dictionary.GetDict();
    if (dict == nullptr)
        return;
    CDPKValue value;
    dict->Get(value, DPKNames::FixedPrint);
    if (const CDPKDict* fixedPrint = value.GetDict(); fixedPrint != nullptr)
        DPKReadFixedPrint(*fixedPrint, m_matrix, m_h, m_v);
}
