// The graphic-unit clusters of a Res part: texts, paths, patterns, tables
// and composite units.
#include "Engine/VELM/PageContent/Resources/PatternUnit.h"
#include "Engine/VELM/PageContent/Units/CompositeUnit.h"
#include "Engine/VELM/PageContent/Units/PathUnit.h"
#include "Engine/VELM/PageContent/Units/TableUnit.h"
#include "Engine/VELM/PageContent/Units/TextUnit.h"
#include "Engine/VELM/Schemas/ResSchemaParts.h"

namespace {

using S = CXEKSchema;

// The element's own object is where its text goes: the abbreviated data of
// a path is kept by the path itself.
template <class Parent>
class CXEKParentLocator final : public CXEKBindTarget {
public:
    // Hands back the parent itself, so the value converter works on the object that already exists
    // and nothing is allocated. Parent is not used in the body; it only records which type the
    // element is expected to sit in.
    void* Create(void* parent) const override { return parent; }
    // Both clean-up calls do nothing because Create made nothing: the pointer it returned is the
    // enclosing element's object. Freeing it here would destroy a path that is still in use.
    void Release(void**) const override {}
    void Discard(void**) const override {}
};

// Builds the descriptor of one run of characters inside a text unit. Its element text and its
// Kerning children are bound to the same member, items, under two value types, so code that walks
// items must expect both CXEKStringValue and CXEKTextCodeKerning entries.
CXEKElementDesc* TextCode(CXEKSchemaSet* set)
{
    // The use is required as well as repeatable, so a text unit needs at least one of these,
    // unlike CGTransform, which may be left out.
    CXEKElementDesc* code =
        S::BindChild<CXEKTextCode>(XEKElement(set, L"TextCode", kXEKUseRequiredRepeatable), &CXEKTextUnit::textCode);
    // The second template argument is the parent the hook runs against and must be the class that
    // owns textCode. InheritPosition is tied to the start of the element and FinishLoad to its
    // end, so only the latter can rely on the element's text and Kerning children having been
    // read.
    S::StartHook<CXEKTextCode, CXEKTextUnit>(code, &CXEKTextCode::InheritPosition);
    S::EndHook<CXEKTextCode, CXEKTextUnit>(code, &CXEKTextCode::FinishLoad);
    // Pairs each attribute name with the double member it fills. Another optional double needs
    // just a row here; an attribute of a different type or use needs its own call, because the
    // loop fixes both the converter and the use.
    const struct {
        const wchar_t* name;
        double CXEKTextCode::*member;
    } numbers[] = {{L"x", &CXEKTextCode::x},
                   {L"y", &CXEKTextCode::y},
                   {L"CharSpace", &CXEKTextCode::charSpace},
                   {L"WordSpace", &CXEKTextCode::wordSpace}};
    // AddAttribute changes the descriptor in place, which is why its result can be dropped here.
    // For the CharSpace row, the pass adds an optional attribute whose converted number goes to
    // CXEKTextCode::charSpace.
    for (const auto& number : numbers)
        code->AddAttribute(XEKMemberAttribute<CXEKDoubleConverter>(set, number.name, kXEKUseOptional, number.member));
    // SetValue describes the characters between the tags, as opposed to an attribute or a child
    // element.
    code->SetValue(S::BindNewValue<CXEKTextItemConverter, CXEKStringValue>(XEKTextValue(set), &CXEKTextCode::items));
    // AddAttribute and AddChild return the descriptor they were called on, not the one they were
    // given, so the whole chain extends code. CharDistance goes through BindNewValue with a stated
    // value type, while the four numbers above are plain double members.
    return code
        ->AddAttribute(S::BindNewValue<CXEKDoubleConverter, double>(XEKAttribute(set, L"CharDistance", kXEKUseOptional),
                                                                    &CXEKTextCode::charDistance))
        ->AddAttribute(
            XEKMemberAttribute<CXEKBoolConverter>(set, L"UnderLine", kXEKUseOptional, &CXEKTextCode::underLine))
        ->AddAttribute(
            XEKMemberAttribute<CXEKBoolConverter>(set, L"DeleteLine", kXEKUseOptional, &CXEKTextCode::deleteLine))
        ->AddChild(S::BindNewValue<CXEKKerningConverter, CXEKTextCodeKerning>(
            XEKElement(set, L"Kerning", kXEKUseRepeatable, kXEKSince12), &CXEKTextCode::items));
}

// Describes how a stretch of character codes maps to glyphs. Only CodePosition is required. Glyphs
// may occur once and AdvancedPosition many times, although both are bound as bracket lists.
CXEKElementDesc* CGTransform(CXEKSchemaSet* set)
{
    using T = CXEKCGTransform;
    // No default is given here for CodeCount or GlyphCount, so when either is absent this schema
    // supplies no number for it.
    return S::BindChild<T>(XEKElement(set, L"CGTransform", kXEKUseRepeatable), &CXEKTextUnit::cgTransform)
        ->AddAttribute(XEKMemberAttribute<CXEKIntConverter>(set, L"CodePosition", kXEKUseRequired, &T::codePosition))
        ->AddAttribute(XEKMemberAttribute<CXEKIntConverter>(set, L"CodeCount", kXEKUseOptional, &T::codeCount))
        ->AddAttribute(XEKMemberAttribute<CXEKIntConverter>(set, L"GlyphCount", kXEKUseOptional, &T::glyphCount))
        ->AddChild(S::BindNewValue<CXEKBracketListConverter, CBracketList>(XEKElement(set, L"Glyphs", kXEKUseOptional),
                                                                           &T::glyphs))
        ->AddChild(S::BindNewValue<CXEKBracketListConverter, CBracketList>(
            XEKElement(set, L"AdvancedPosition", kXEKUseRepeatable), &T::advancedPosition));
}

// A path operation whose element text is converted into the operation.
template <class Op, class Converter, class Member>
CXEKElementDesc* TextOperation(CXEKSchemaSet* set, const wchar_t* name, Member Op::*member, int32_t since = kXEKSince10)
{
    // Every kind of operation is bound to the one member, operations, whatever its Op type. A
    // Start followed by two Current elements therefore gives three entries in that list, not
    // entries in separate lists per kind.
    CXEKElementDesc* op = S::BindChild<Op>(XEKElement(set, name, kXEKUseRepeatable, since), &CXEKPathUnit::operations);
    // The element has no attributes; its text alone is converted and stored in the member of Op
    // that the caller passes.
    op->SetValue(S::BindMember<Converter>(XEKTextValue(set), member));
    return op;
}

// Unlike the operations built by TextOperation, an ellipse carries its data in attributes and has
// no text value, so it needs its own builder. It still joins the same operations list.
CXEKElementDesc* PathEllipse(CXEKSchemaSet* set)
{
    using E = CXEKPathEllipse;
    return S::BindChild<E>(XEKElement(set, L"Ellipse", kXEKUseRepeatable, kXEKSince12), &CXEKPathUnit::operations)
        ->AddAttribute(XEKMemberAttribute<CXEKPointConverter>(set, L"Center", kXEKUseRequired, &E::center))
        ->AddAttribute(XEKMemberAttribute<CXEKDoubleConverter>(set, L"Radius", kXEKUseRequired, &E::radius))
        ->AddAttribute(XEKMemberAttribute<CXEKDoubleConverter>(set, L"Eccentricity", kXEKUseOptional, &E::eccentricity))
        ->AddAttribute(XEKMemberAttribute<CXEKDoubleConverter>(set, L"Angle", kXEKUseOptional, &E::angle));
}

// The required Width, Height, X and Y of a table area or span.
CXEKElementDesc* AreaFields(CXEKSchemaSet* set, CXEKElementDesc* area)
{
    // The members belong to XEKTableArea, so the descriptor passed in must already be bound to an
    // object of that type. The function cannot check this, because a CXEKElementDesc pointer does
    // not show its bound type.
    const struct {
        const wchar_t* name;
        int32_t XEKTableArea::*member;
    } fields[] = {{L"Width", &XEKTableArea::width},
                  {L"Height", &XEKTableArea::height},
                  {L"X", &XEKTableArea::x},
                  {L"Y", &XEKTableArea::y}};
    for (const auto& field : fields)
        area->AddAttribute(XEKMemberAttribute<CXEKIntConverter>(set, field.name, kXEKUseRequired, field.member));
    // Returning the same descriptor lets callers nest this call directly inside AddChild.
    return area;
}

// The member argument picks which area pointer of XEKTableInfo the element fills, so the header,
// footer, first column and last column share one definition and differ only in name and target.
CXEKElementDesc* TableArea(CXEKSchemaSet* set, const wchar_t* name, XEKTableArea* XEKTableInfo::*member)
{
    return AreaFields(set, S::BindChild<XEKTableArea>(XEKElement(set, name, kXEKUseOptional), member));
}

// Builds a table row from the inside out: span, spans, cell, then row. Each descriptor is finished
// before it is handed to the AddChild of the one around it.
CXEKElementDesc* Row(CXEKSchemaSet* set)
{
    // Span is bound with BindEmbedded and has its own nested type with only Width and Height, so
    // AreaFields cannot serve it: that function's members are those of XEKTableArea.
    CXEKElementDesc* span = S::BindEmbedded(XEKElement(set, L"Span", kXEKUseRequired), &XEKTableSpans::span)
                                ->AddAttribute(XEKMemberAttribute<CXEKIntConverter>(set, L"Width", kXEKUseRequired,
                                                                                    &XEKTableSpans::Span::width))
                                ->AddAttribute(XEKMemberAttribute<CXEKIntConverter>(set, L"Height", kXEKUseRequired,
                                                                                    &XEKTableSpans::Span::height));
    // When Spans is present it must hold one Span, while SpanEx may be missing or repeated. SpanEx
    // also requires X and Y, which Span does not have.
    CXEKElementDesc* spans =
        S::BindChild<XEKTableSpans>(XEKElement(set, L"Spans", kXEKUseOptional), &CXEKTableCell::spans)
            ->AddChild(span)
            ->AddChild(AreaFields(set, S::BindChild<XEKTableArea>(XEKElement(set, L"SpanEx", kXEKUseRepeatable),
                                                                  &XEKTableSpans::spanEx)));
    // The hook wraps the bound element before any attribute is added, and its template arguments
    // name the child first and the parent second. A cell needs StartGridV and its own Content;
    // Class and Spans may be left out.
    CXEKElementDesc* cell =
        XEKWithParentHook<CXEKTableCell, CXEKTableRow>(
            S::BindChild<CXEKTableCell>(XEKElement(set, L"Cell", kXEKUseRequiredRepeatable), &CXEKTableRow::cell))
            ->AddAttribute(
                XEKMemberAttribute<CXEKTextConverter>(set, L"Class", kXEKUseOptional, &CXEKTableCell::cellClass))
            ->AddAttribute(
                XEKMemberAttribute<CXEKIntConverter>(set, L"StartGridV", kXEKUseRequired, &CXEKTableCell::startGridV))
            ->AddChild(spans)
            ->AddChild(XEKBuildContentElement(set, L"Content", kXEKUseRequired, &CXEKTableCell::content));
    // The row gives the horizontal grid start and each cell the vertical one, so a cell's place is
    // known only from both together. At least one Cell is required in a row.
    return XEKWithParentHook<CXEKTableRow, CXEKTableUnit>(
               S::BindChild<CXEKTableRow>(XEKElement(set, L"Row", kXEKUseRequiredRepeatable), &CXEKTableUnit::row))
        ->AddAttribute(XEKMemberAttribute<CXEKIntConverter>(set, L"RowNum", kXEKUseOptional, &CXEKTableRow::rowNum))
        ->AddAttribute(
            XEKMemberAttribute<CXEKIntConverter>(set, L"MaxHeight", kXEKUseOptional, &CXEKTableRow::maxHeight))
        ->AddAttribute(
            XEKMemberAttribute<CXEKIntConverter>(set, L"StartGridH", kXEKUseRequired, &CXEKTableRow::startGridH))
        ->AddChild(cell);
}

} // namespace

// Builds the Texts cluster. On load, the cluster attaches to the part under kXEKKindText, then
// each Text joins the cluster's items, takes the cluster as parent and ends with its own
// FinishLoad.
CXEKElementDesc* XEKBuildResTexts(CXEKSchemaSet* set)
{
    using T = CXEKTextUnit;
    // Font and Size must be present; the other attributes may be absent. HScale is tagged
    // kXEKSince11 on its own, while the rest of the unit keeps the default version.
    CXEKElementDesc* text =
        XEKResUnit<T>(set, L"Text", kXEKUseRepeatable)
            ->AddAttribute(XEKMemberAttribute<CXEKIDConverter>(set, L"Font", kXEKUseRequired, &T::font))
            ->AddAttribute(XEKMemberAttribute<CXEKDoubleConverter>(set, L"Size", kXEKUseRequired, &T::size))
            ->AddAttribute(XEKMemberAttribute<CXEKBoolConverter>(set, L"Stroke", kXEKUseOptional, &T::stroke))
            ->AddAttribute(XEKMemberAttribute<CXEKBoolConverter>(set, L"Fill", kXEKUseOptional, &T::fill))
            ->AddAttribute(
                XEKMemberAttribute<CXEKDoubleConverter>(set, L"HScale", kXEKUseOptional, &T::hScale, kXEKSince11))
            ->AddAttribute(XEKMemberAttribute<CXEKReadDirectionConverter>(set, L"ReadDirection", kXEKUseOptional,
                                                                          &T::readDirection))
            ->AddAttribute(XEKMemberAttribute<CXEKCharDirectionConverter>(set, L"CharDirection", kXEKUseOptional,
                                                                          &T::charDirection))
            ->AddChild(CGTransform(set))
            ->AddChild(TextCode(set));
    // AddChild returns the cluster, so the caller receives the outer element and not the text
    // unit.
    return XEKResCluster<kXEKKindText>(set, L"Texts")->AddChild(text);
}

// Builds the Paths cluster. A path can take its shape from AbbreviatedData, from operation
// elements, or from the segments added at the end; the schema makes each of these optional.
CXEKElementDesc* XEKBuildResPaths(CXEKSchemaSet* set)
{
    using P = CXEKPathUnit;
    CXEKElementDesc* abbreviated = XEKElement(set, L"AbbreviatedData", kXEKUseOptional, kXEKSince11);
    abbreviated->SetTarget(nullptr);
    // The text must reach the path as a whole and not one of its members, so the target is the
    // parent locator in place of a member binding.
    abbreviated->SetTarget(new CXEKParentLocator<P>());
    abbreviated->SetConverter(nullptr);
    // This converter receives the pointer from the locator, so it has to treat its destination as
    // a CXEKPathUnit.
    abbreviated->SetConverter(new CXEKAbbreviatedDataConverter());
    // Start and Current use S::Of because point is declared in the base CXEKPathOp. A pointer to
    // it has the base as its class, which does not match the Op parameter of TextOperation. Close
    // and Rect pass members of their own classes and need no conversion.
    CXEKElementDesc* path =
        XEKResUnit<P>(set, L"Path", kXEKUseRepeatable)
            ->AddAttribute(XEKMemberAttribute<CXEKBoolConverter>(set, L"Stroke", kXEKUseOptional, &P::stroke))
            ->AddAttribute(XEKMemberAttribute<CXEKBoolConverter>(set, L"Fill", kXEKUseOptional, &P::fill))
            ->AddAttribute(XEKMemberAttribute<CXEKFillRuleConverter>(set, L"Rule", kXEKUseOptional, &P::rule))
            ->AddChild(abbreviated)
            ->AddChild(TextOperation<CXEKPathStart, CXEKPointConverter>(set, L"Start",
                                                                        S::Of<CXEKPathStart>(&CXEKPathOp::point)))
            ->AddChild(TextOperation<CXEKPathCurrent, CXEKPointConverter>(set, L"Current",
                                                                          S::Of<CXEKPathCurrent>(&CXEKPathOp::point)))
            ->AddChild(TextOperation<CXEKPathClose, CXEKBoolConverter>(set, L"Close", &CXEKPathClose::close))
            ->AddChild(TextOperation<CXEKPathRect, CXEKBoxConverter>(set, L"Rect", &CXEKPathRect::rect, kXEKSince12))
            ->AddChild(PathEllipse(set));
    // The segments are added to the path before it becomes a child of the cluster, and the
    // descriptor that call returns is the one attached.
    return XEKResCluster<kXEKKindPath>(set, L"Paths")->AddChild(XEKAddPathSegments(set, path));
}

CXEKElementDesc* XEKBuildResPatterns(CXEKSchemaSet* set)
{
    using P = CXEKPatternUnit;
    // The shared content element is extended with two attributes that are members of
    // CXEKPatternCell, so the object behind cellContent must be of that type for these bindings to
    // be valid.
    CXEKElementDesc* cell = XEKBuildContentElement(set, L"CellContent", kXEKUseRequired, &P::cellContent)
                                ->AddAttribute(XEKMemberAttribute<CXEKDoubleConverter>(
                                    set, L"CellWidth", kXEKUseRequired, &CXEKPatternCell::cellWidth))
                                ->AddAttribute(XEKMemberAttribute<CXEKDoubleConverter>(
                                    set, L"CellHeight", kXEKUseRequired, &CXEKPatternCell::cellHeight));
    // The steps are separate from the cell size: CellWidth and CellHeight are required on the
    // cell, whereas XStep and YStep are optional on the pattern and bound as new double values.
    CXEKElementDesc* pattern =
        XEKResUnit<P>(set, L"Pattern", kXEKUseRepeatable)
            ->AddAttribute(XEKMemberAttribute<CXEKDoubleConverter>(set, L"Width", kXEKUseRequired, &P::width))
            ->AddAttribute(XEKMemberAttribute<CXEKDoubleConverter>(set, L"Height", kXEKUseRequired, &P::height))
            ->AddAttribute(
                XEKMemberAttribute<CXEKPointConverter>(set, L"ViewportOrg", kXEKUseOptional, &P::viewportOrg))
            ->AddAttribute(
                S::BindNewValue<CXEKDoubleConverter, double>(XEKAttribute(set, L"XStep", kXEKUseOptional), &P::xStep))
            ->AddAttribute(
                S::BindNewValue<CXEKDoubleConverter, double>(XEKAttribute(set, L"YStep", kXEKUseOptional), &P::yStep))
            ->AddAttribute(XEKMemberAttribute<CXEKReflectMethodConverter>(set, L"ReflectMethod", kXEKUseOptional,
                                                                          &P::reflectMethod))
            ->AddChild(cell);
    return XEKResCluster<kXEKKindPattern>(set, L"Patterns")->AddChild(pattern);
}

CXEKElementDesc* XEKBuildResTables(CXEKSchemaSet* set)
{
    using T = CXEKTableUnit;
    // TableInfo and all four areas inside it are optional, but an area that does appear must give
    // its Width, Height, X and Y.
    CXEKElementDesc* info = S::BindChild<XEKTableInfo>(XEKElement(set, L"TableInfo", kXEKUseOptional), &T::tableInfo)
                                ->AddChild(TableArea(set, L"Header", &XEKTableInfo::header))
                                ->AddChild(TableArea(set, L"Footer", &XEKTableInfo::footer))
                                ->AddChild(TableArea(set, L"FirstCol", &XEKTableInfo::firstCol))
                                ->AddChild(TableArea(set, L"LastCol", &XEKTableInfo::lastCol));
    // GridV and GridH are required integers, while the group attributes are optional bracket
    // lists, using the same converter that reads Glyphs from element text. Content here belongs to
    // the whole table and is separate from the Content of each cell.
    CXEKElementDesc* table =
        XEKResUnit<T>(set, L"Table", kXEKUseRepeatable, kXEKSince11)
            ->AddAttribute(XEKMemberAttribute<CXEKDoubleConverter>(set, L"Width", kXEKUseRequired, &T::width))
            ->AddAttribute(XEKMemberAttribute<CXEKDoubleConverter>(set, L"Height", kXEKUseRequired, &T::height))
            ->AddAttribute(XEKMemberAttribute<CXEKIntConverter>(set, L"GridV", kXEKUseRequired, &T::gridV))
            ->AddAttribute(XEKMemberAttribute<CXEKIntConverter>(set, L"GridH", kXEKUseRequired, &T::gridH))
            ->AddAttribute(S::BindNewValue<CXEKBracketListConverter, CBracketList>(
                XEKAttribute(set, L"GridVGroup", kXEKUseOptional), &T::gridVGroup))
            ->AddAttribute(S::BindNewValue<CXEKBracketListConverter, CBracketList>(
                XEKAttribute(set, L"GridHGroup", kXEKUseOptional), &T::gridHGroup))
            ->AddChild(XEKMemberElement<CXEKTextConverter>(set, L"Title", kXEKUseOptional, &T::title))
            ->AddChild(XEKMemberElement<CXEKTextConverter>(set, L"Description", kXEKUseOptional, &T::description))
            ->AddChild(info)
            ->AddChild(XEKBuildContentElement(set, L"Content", kXEKUseRequired, &T::content))
            ->AddChild(Row(set));
    // The version is given on the cluster as well as on Table, because each element carries its
    // own and the default would otherwise apply to Tables.
    return XEKResCluster<kXEKKindTable>(set, L"Tables", kXEKSince11)->AddChild(table);
}

CXEKElementDesc* XEKBuildResComposites(CXEKSchemaSet* set)
{
    using C = CXEKCompositeUnit;
    // Built first because the mask takes it as a child. Once an AlphaArray is present,
    // BitsPerChannel and Data are required; Width and Height may be missing, so readers cannot
    // assume the schema has enforced a size.
    CXEKElementDesc* alpha =
        S::BindChild<XEKAlphaArray>(XEKElement(set, L"AlphaArray", kXEKUseOptional), &XEKMaskRecord::alphaArray)
            ->AddAttribute(
                XEKMemberAttribute<CXEKCountConverter>(set, L"Width", kXEKUseOptional, &XEKAlphaArray::width))
            ->AddAttribute(
                XEKMemberAttribute<CXEKCountConverter>(set, L"Height", kXEKUseOptional, &XEKAlphaArray::height))
            ->AddAttribute(XEKMemberAttribute<CXEKCountConverter>(set, L"BitsPerChannel", kXEKUseRequired,
                                                                  &XEKAlphaArray::bitsPerChannel))
            ->AddAttribute(
                XEKMemberAttribute<CXEKPartPathConverter>(set, L"Data", kXEKUseRequired, &XEKAlphaArray::data));
    // Image is an ID held in the element's text, while AlphaArray is a nested object. Both are
    // optional, and the schema does not require either one or make them exclusive.
    CXEKElementDesc* mask =
        S::BindChild<XEKMaskRecord>(XEKElement(set, L"Mask", kXEKUseOptional), &C::mask)
            ->AddChild(XEKMemberElement<CXEKIDConverter>(set, L"Image", kXEKUseOptional, &XEKMaskRecord::image))
            ->AddChild(alpha);
    // Thumbnail and Substitution are read as part paths into new CXEKPartRef values, Function as
    // an ID and Res as plain text. Content is required even when a Substitution is given.
    CXEKElementDesc* unit =
        XEKResUnit<C>(set, L"CompositeGraphicUnit", kXEKUseRepeatable)
            ->AddAttribute(XEKMemberAttribute<CXEKDoubleConverter>(set, L"Width", kXEKUseRequired, &C::width))
            ->AddAttribute(XEKMemberAttribute<CXEKDoubleConverter>(set, L"Height", kXEKUseRequired, &C::height))
            ->AddChild(XEKMemberElement<CXEKTextConverter>(set, L"Res", kXEKUseOptional, &C::res))
            ->AddChild(S::BindNewValue<CXEKPartPathConverter, CXEKPartRef>(
                XEKElement(set, L"Thumbnail", kXEKUseOptional), &C::thumbnail))
            ->AddChild(S::BindNewValue<CXEKPartPathConverter, CXEKPartRef>(
                XEKElement(set, L"Substitution", kXEKUseOptional), &C::substitution))
            ->AddChild(XEKMemberElement<CXEKIDConverter>(set, L"Function", kXEKUseOptional, &C::function))
            ->AddChild(mask)
            ->AddChild(XEKBuildContentElement(set, L"Content", kXEKUseRequired, &C::content));
    return XEKResCluster<kXEKKindComposite>(set, L"CompositeGraphicUnits")->AddChild(unit);
}
