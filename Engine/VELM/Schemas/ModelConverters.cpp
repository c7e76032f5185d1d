// The converters whose destination is a model type (a path start, a part
// reference, a path unit, the runs and kerning of a TextCode, a layer type).
// They are declared with the other converters, which name their types only
// ahead, and defined here above the model, where the schemas that install
// them stand. The text and number rules are those of the plain converters.
#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/Converters.h"
#include "Engine/VELM/PageContent/LayerType.h"
#include "Engine/VELM/PageContent/Resources/PartRef.h"
#include "Engine/VELM/PageContent/Units/PathOps.h"
#include "Engine/VELM/PageContent/Units/PathUnit.h"
#include "Engine/VELM/PageContent/Units/TextCodeItem.h"

int CXEKPathStartConverter::ConvertTo(CXEKPathStart* destination, const CXEKBindValue& value) const
{
    CDoubleVector point;
    const int result = CXEKPointConverter().Convert(&point, value);
    if (result == EngineResult::kOk)
        destination->SetPoint(point);
    return result;
}

int CXEKPartPathConverter::ConvertTo(CXEKPartRef* destination, const CXEKBindValue& value) const
{
    if (value.kind != kXEKValueText)
        return EngineResult::kInvalidArgument;
    destination->SetPath(value.text);
    return EngineResult::kOk;
}

int CXEKAbbreviatedDataConverter::ConvertTo(CXEKPathUnit* destination, const CXEKBindValue& value) const
{
    if (value.kind != kXEKValueText)
        return EngineResult::kInvalidArgument;
    destination->SetAbbreviatedDataText(value.text);
    return EngineResult::kOk;
}

int CXEKTextItemConverter::ConvertTo(CXEKStringValue* destination, const CXEKBindValue& value) const
{
    return CXEKTextConverter().Convert(&destination->text, value);
}

int CXEKKerningConverter::ConvertTo(CXEKTextCodeKerning* destination, const CXEKBindValue& value) const
{
    return CXEKIntConverter().Convert(&destination->value, value);
}

int CXEKLayerTypeConverter::ConvertTo(XEKLayerType* destination, const CXEKBindValue& value) const
{
    // A word that names none of the known kinds is a layer of that name.
    constexpr int32_t kOther = 3;
    if (value.kind != kXEKValueText)
        return EngineResult::kInvalidArgument;
    destination->kind = XEKMatchEnumWord(value.text, XEKWords::kLayerType, std::size(XEKWords::kLayerType), kOther);
    destination->name.Clear();
    if (destination->kind == kOther && value.text != nullptr)
        destination->name = value.text;
    return EngineResult::kOk;
}
