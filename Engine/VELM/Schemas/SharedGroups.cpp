// The element groups several part schemas share: actions with their
// destinations and region areas, the page content of layers, the boxes of a
// page area, and the borders, fills and text styles of form controls.
#include "Engine/VELM/Document/PageArea.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/Schemas/SchemaBuilders.h"

namespace {

using S = CXEKSchema;

// The attributes of a Dest, embedded in its go-to operation.
template <class Op>
CXEKElementDesc* Dest(CXEKSchemaSet* set)
{
    // Each go-to operation has its own dest member, so every Op needs its own descriptor. Only
    // Type is required. PageID is known from 1.2 on, so an older schema can name the page only by
    // PageNum or reach a place by AnchorName.
    CXEKElementDesc* dest = S::BindEmbedded(XEKElement(set, L"Dest", kXEKUseRequired), &Op::dest);
    return dest->AddAttribute(XEKMemberAttribute<CXEKDestTypeConverter>(set, L"Type", kXEKUseRequired, &CXEKDest::type))
        ->AddAttribute(
            XEKMemberAttribute<CXEKTextConverter>(set, L"AnchorName", kXEKUseOptional, &CXEKDest::anchorName))
        ->AddAttribute(
            XEKMemberAttribute<CXEKIDConverter>(set, L"PageID", kXEKUseOptional, &CXEKDest::pageID, kXEKSince12))
        ->AddAttribute(XEKMemberAttribute<CXEKCountConverter>(set, L"PageNum", kXEKUseOptional, &CXEKDest::pageNum))
        ->AddAttribute(XEKMemberAttribute<CXEKDoubleConverter>(set, L"Left", kXEKUseOptional, &CXEKDest::left))
        ->AddAttribute(XEKMemberAttribute<CXEKDoubleConverter>(set, L"Right", kXEKUseOptional, &CXEKDest::right))
        ->AddAttribute(XEKMemberAttribute<CXEKDoubleConverter>(set, L"Top", kXEKUseOptional, &CXEKDest::top))
        ->AddAttribute(XEKMemberAttribute<CXEKDoubleConverter>(set, L"Bottom", kXEKUseOptional, &CXEKDest::bottom))
        ->AddAttribute(XEKMemberAttribute<CXEKDoubleConverter>(set, L"Zoom", kXEKUseOptional, &CXEKDest::zoom));
}

// A new operation of an action, appended to its list.
template <class Op>
CXEKElementDesc* Operation(CXEKSchemaSet* set, const wchar_t* name, int32_t since = kXEKSince10)
{
    // Every kind of operation goes into the one operations list, so the list keeps the order of
    // the elements in the document, whatever their kinds.
    return XEKWithParentHook<Op, CXEKAction>(
        S::BindChild<Op>(XEKElement(set, name, kXEKUseRepeatable, since), &CXEKAction::operations));
}

// A segment of a path (a region area or a path unit), appended to its
// operations.
template <class Op>
CXEKElementDesc* Segment(CXEKSchemaSet* set, const wchar_t* name)
{
    // The parent is named as CXEKPathUnit even when the object is of a derived class such as
    // CXEKRegionPath. All segment kinds share one list, which keeps the drawing order of a mixed
    // path.
    return XEKWithParentHook<Op, CXEKPathUnit>(
        S::BindChild<Op>(XEKElement(set, name, kXEKUseRepeatable), &CXEKPathUnit::operations));
}

} // namespace

// Makes four new descriptors at each call and adds them to the given path, so two path elements
// never share segment descriptors. The caller binds the path itself and sets its hooks.
CXEKElementDesc* XEKAddPathSegments(CXEKSchemaSet* set, CXEKElementDesc* path)
{
    CXEKElementDesc* line = Segment<CXEKPathLine>(set, L"Line");
    // The point of a Line is the text of the element, not an attribute, hence SetValue. The member
    // belongs to the base CXEKPathOp, and S::Of turns its pointer into one of CXEKPathLine, the
    // class of the objects read here.
    line->SetValue(S::BindMember<CXEKPointConverter>(XEKTextValue(set), S::Of<CXEKPathLine>(&CXEKPathOp::point)));
    // Both points are required, so they are written straight into members, with no need to tell a
    // missing point from a given one.
    CXEKElementDesc* quadratic = Segment<CXEKPathQuadraticBezier>(set, L"QuadraticBezier")
                                     ->AddAttribute(XEKMemberAttribute<CXEKPointConverter>(
                                         set, L"Point1", kXEKUseRequired, &CXEKPathQuadraticBezier::point1))
                                     ->AddAttribute(XEKMemberAttribute<CXEKPointConverter>(
                                         set, L"Point2", kXEKUseRequired, &CXEKPathQuadraticBezier::point2));
    // Point1 and Point2 may be left out, so they are bound as new values: a missing control point
    // creates no vector, while one written at the origin does. Point3 is required and is written
    // in place.
    CXEKElementDesc* cubic = Segment<CXEKPathCubicBezier>(set, L"CubicBezier")
                                 ->AddAttribute(S::BindNewValue<CXEKPointConverter, CDoubleVector>(
                                     XEKAttribute(set, L"Point1", kXEKUseOptional), &CXEKPathCubicBezier::point1))
                                 ->AddAttribute(S::BindNewValue<CXEKPointConverter, CDoubleVector>(
                                     XEKAttribute(set, L"Point2", kXEKUseOptional), &CXEKPathCubicBezier::point2))
                                 ->AddAttribute(XEKMemberAttribute<CXEKPointConverter>(set, L"Point3", kXEKUseRequired,
                                                                                       &CXEKPathCubicBezier::point3));
    // Unlike CubicBezier, Arc has no optional attribute. EllipseSize is read as a bracketed list
    // rather than as a point, so its member has a different type from endPoint.
    CXEKElementDesc* arc =
        Segment<CXEKPathArc>(set, L"Arc")
            ->AddAttribute(
                XEKMemberAttribute<CXEKPointConverter>(set, L"EndPoint", kXEKUseRequired, &CXEKPathArc::endPoint))
            ->AddAttribute(XEKMemberAttribute<CXEKBracketListConverter>(set, L"EllipseSize", kXEKUseRequired,
                                                                        &CXEKPathArc::ellipseSize))
            ->AddAttribute(XEKMemberAttribute<CXEKDoubleConverter>(set, L"RotationAngle", kXEKUseRequired,
                                                                   &CXEKPathArc::rotationAngle))
            ->AddAttribute(
                XEKMemberAttribute<CXEKBoolConverter>(set, L"LargeArc", kXEKUseRequired, &CXEKPathArc::largeArc))
            ->AddAttribute(XEKMemberAttribute<CXEKBoolConverter>(set, L"SweepDirection", kXEKUseRequired,
                                                                 &CXEKPathArc::sweepDirection));
    // Each segment kind is repeatable but not required, so the schema accepts any mix of them,
    // including a path with no segments.
    return path->AddChild(line)->AddChild(quadratic)->AddChild(cubic)->AddChild(arc);
}

namespace {

// Builds the Area of an action's Region, a path whose objects are CXEKRegionPath. The operations
// list and the end hook both come from CXEKPathUnit, so the shared path segments fit it unchanged.
CXEKElementDesc* RegionArea(CXEKSchemaSet* set)
{
    // At least one Area is needed in a Region. Neither Region nor Area gets a parent hook; only
    // the segments inside are given their parent.
    CXEKElementDesc* area =
        S::BindChild<CXEKRegionPath>(XEKElement(set, L"Area", kXEKUseRequiredRepeatable), &XEKRegion::area);
    // Needs the complete list, so it waits for the end of the element, when Start and all segments
    // have been stored.
    S::EndHook<CXEKRegionPath>(area, &CXEKPathUnit::FinishOperations);
    // Start goes into the same list as the segments. Attributes belong to the start tag and are
    // read before any child, so the start comes first: an Area with Start, one Line and one Arc
    // gives three operations in that order. Binding Start to another member would leave the list
    // without its first point.
    return XEKAddPathSegments(
        set, area->AddAttribute(S::BindNewValue<CXEKPathStartConverter, CXEKPathStart>(
                 XEKAttribute(set, L"Start", kXEKUseRequired), S::Of<CXEKRegionPath>(&CXEKPathUnit::operations))));
}

} // namespace

// Builds the pieces of Action one by one and joins them at the end. Nothing here limits an action
// to one operation: each operation element is repeatable and none is required.
CXEKElementDesc* XEKBuildActionElement(CXEKSchemaSet* set)
{
    CXEKElementDesc* action = XEKWithParentHook<CXEKAction, CXEKActions>(
        S::BindChild<CXEKAction>(XEKElement(set, L"Action", kXEKUseRequiredRepeatable), &CXEKActions::action));
    // FinishLoad runs after the event, the region and the operations are stored, so it can look at
    // the action as a whole.
    S::EndHook<CXEKAction>(action, &CXEKAction::FinishLoad);

    CXEKElementDesc* region = S::BindChild<XEKRegion>(XEKElement(set, L"Region", kXEKUseOptional), &CXEKAction::region)
                                  ->AddChild(RegionArea(set));
    // Goto and GotoR take the same Dest attributes, but through two instances of the template,
    // since each descriptor writes into its own operation class.
    CXEKElementDesc* gotoLocal = Operation<CXEKGotoAction>(set, L"Goto")->AddChild(Dest<CXEKGotoAction>(set));
    CXEKElementDesc* gotoRemote =
        Operation<CXEKGotoRAction>(set, L"GotoR")
            ->AddAttribute(
                XEKMemberAttribute<CXEKBoolConverter>(set, L"NewWindow", kXEKUseOptional, &CXEKGotoRAction::newWindow))
            ->AddChild(XEKMemberElement<CXEKTextConverter>(set, L"File", kXEKUseRequired, &CXEKGotoRAction::file))
            ->AddChild(Dest<CXEKGotoRAction>(set));
    // File passes through the part path converter here, while File of GotoR stays plain text. The
    // two look alike in the document but are not read the same way.
    CXEKElementDesc* launch =
        Operation<CXEKLaunchAction>(set, L"Launch")
            ->AddAttribute(
                XEKMemberAttribute<CXEKOSTypeConverter>(set, L"OSType", kXEKUseOptional, &CXEKLaunchAction::osType))
            ->AddChild(XEKMemberElement<CXEKPartPathConverter>(set, L"File", kXEKUseRequired, &CXEKLaunchAction::file))
            ->AddChild(XEKMemberElement<CXEKTextConverter>(set, L"Parameters", kXEKUseOptional,
                                                           &CXEKLaunchAction::parameters));
    // The element and its required attribute are both called URI; they sit at different levels and
    // do not clash.
    CXEKElementDesc* uri =
        Operation<CXEKURIAction>(set, L"URI")
            ->AddAttribute(XEKMemberAttribute<CXEKTextConverter>(set, L"URI", kXEKUseRequired, &CXEKURIAction::uri))
            ->AddAttribute(XEKMemberAttribute<CXEKTextConverter>(set, L"Base", kXEKUseOptional, &CXEKURIAction::base));
    // The outer Sound is the operation and the inner one a child whose text is an ID, so the
    // operation refers to the sound and does not contain it. Movie below follows the same pattern.
    CXEKElementDesc* sound =
        Operation<CXEKSoundAction>(set, L"Sound")
            ->AddAttribute(
                XEKMemberAttribute<CXEKIntConverter>(set, L"Volume", kXEKUseOptional, &CXEKSoundAction::volume))
            ->AddAttribute(XEKMemberAttribute<CXEKBoolConverter>(set, L"Synchronous", kXEKUseOptional,
                                                                 &CXEKSoundAction::synchronous))
            ->AddAttribute(
                XEKMemberAttribute<CXEKBoolConverter>(set, L"Repeat", kXEKUseOptional, &CXEKSoundAction::repeat))
            ->AddChild(XEKMemberElement<CXEKIDConverter>(set, L"Sound", kXEKUseRequired, &CXEKSoundAction::sound));
    // Operator is stored in operatorCode, as operator is a reserved word in C++.
    CXEKElementDesc* movie =
        Operation<CXEKMovieAction>(set, L"Movie")
            ->AddChild(XEKMemberElement<CXEKIDConverter>(set, L"Movie", kXEKUseRequired, &CXEKMovieAction::movie))
            ->AddChild(XEKMemberElement<CXEKMediaOperatorConverter>(set, L"Operator", kXEKUseOptional,
                                                                    &CXEKMovieAction::operatorCode));
    // Only the element itself carries the 1.2 limit. Refresh and Script keep the default because
    // they occur nowhere but inside RunScript.
    CXEKElementDesc* script = Operation<CXEKRunScriptAction>(set, L"RunScript", kXEKSince12)
                                  ->AddAttribute(XEKMemberAttribute<CXEKBoolConverter>(set, L"Refresh", kXEKUseOptional,
                                                                                       &CXEKRunScriptAction::refresh))
                                  ->AddChild(XEKMemberElement<CXEKIDConverter>(set, L"Script", kXEKUseRequired,
                                                                               &CXEKRunScriptAction::script));
    // Event is the only required entry of an action; the region and every operation may be
    // missing.
    return action
        ->AddAttribute(XEKMemberAttribute<CXEKEventConverter>(set, L"Event", kXEKUseRequired, &CXEKAction::event))
        ->AddChild(region)
        ->AddChild(gotoLocal)
        ->AddChild(gotoRemote)
        ->AddChild(launch)
        ->AddChild(uri)
        ->AddChild(sound)
        ->AddChild(movie)
        ->AddChild(script);
}

namespace {

// Each tag becomes a new XEKCustomTag in the block's vector. The member type ties this helper to
// CXEKPageBlock, which is why a layer, whose tags go into its own class, describes its CustomTag
// separately.
CXEKElementDesc* CustomTag(CXEKSchemaSet* set, std::vector<XEKCustomTag*>* CXEKPageBlock::*member)
{
    return S::BindChild<XEKCustomTag>(XEKElement(set, L"CustomTag", kXEKUseRepeatable), member)
        ->AddAttribute(XEKMemberAttribute<CXEKIDConverter>(set, L"ID", kXEKUseRequired, &XEKCustomTag::id));
}

// Page objects go into items, the list that nested blocks use too, so objects and blocks stay in
// document order relative to each other.
CXEKElementDesc* PageObject(CXEKSchemaSet* set)
{
    return XEKFillPageObject(set, XEKWithParentHook<CXEKPageObject, CXEKPageBlock>(S::BindChild<CXEKPageObject>(
                                      XEKElement(set, L"PageObject", kXEKUseRepeatable), &CXEKPageBlock::items)));
}

// The attributes and children every page block has; nested is the block
// element that appends into a block (itself, for the nested one).
CXEKElementDesc* FillPageBlock(CXEKSchemaSet* set, CXEKElementDesc* block, CXEKElementDesc* nested,
                               CXEKElementDesc* object)
{
    // The nested descriptor is passed in, since building it here would call this function again
    // without end. When block and nested are the same, the last AddChild makes the descriptor its
    // own child, so code that walks descriptors must expect cycles.
    return block->AddAttribute(XEKMemberAttribute<CXEKIDConverter>(set, L"ID", kXEKUseRequired, &CXEKPageBlock::id))
        ->AddAttribute(
            XEKMemberAttribute<CXEKBoxConverter>(set, L"Boundary", kXEKUseOptional, &CXEKPageBlock::boundary))
        ->AddAttribute(XEKMemberAttribute<CXEKReflowFlagConverter>(set, L"Flag", kXEKUseOptional, &CXEKPageBlock::flag))
        ->AddAttribute(XEKMemberAttribute<CXEKLayoutConverter>(set, L"Layout", kXEKUseOptional, &CXEKPageBlock::layout))
        ->AddAttribute(S::BindNewValue<CXEKTextConverter, CWideString>(
            XEKAttribute(set, L"AnchorName", kXEKUseOptional, kXEKSince11), &CXEKPageBlock::anchorName))
        ->AddChild(CustomTag(set, &CXEKPageBlock::customTag))
        ->AddChild(object)
        ->AddChild(nested);
}

} // namespace

// The member given here settles the parent class: the start hook hands the layer a CXEKPageContent
// as its parent. Layers kept by other classes use the template with their own member.
CXEKElementDesc* XEKBuildLayerElement(CXEKSchemaSet* set)
{
    return XEKBuildLayerElementFor(set, &CXEKPageContent::layer);
}

CXEKElementDesc* XEKFillLayer(CXEKSchemaSet* set, CXEKElementDesc* layer)
{
    // A block in a layer and a block in a block have the same content but
    // are handed to parents of two classes, so they are two descriptors;
    // the second holds itself for nesting.
    CXEKElementDesc* object = PageObject(set);
    // Bound to items of CXEKPageBlock, with a block as the parent class; the descriptor for the
    // outer level below differs in just these two points.
    CXEKElementDesc* nested = XEKWithParentHook<CXEKPageBlock, CXEKPageBlock>(
        S::BindChild<CXEKPageBlock>(XEKElement(set, L"PageBlock", kXEKUseRepeatable), &CXEKPageBlock::items));
    // The result can be ignored because the entries are added to the descriptor passed in. The
    // same object descriptor serves both levels, as a page object's parent is a CXEKPageBlock in
    // either case.
    FillPageBlock(set, nested, nested, object);
    CXEKElementDesc* block = XEKWithParentHook<CXEKPageBlock, CXEKLayer>(
        S::BindChild<CXEKPageBlock>(XEKElement(set, L"PageBlock", kXEKUseRepeatable), &CXEKLayer::pageBlock));
    // The outer block holds nested, not itself. For three blocks inside one another in a layer,
    // the first is read by block and the second and third by nested.
    FillPageBlock(set, block, nested, object);
    // Only the outer block is added to the layer; the nested one is reached through it.
    return layer
        ->AddAttribute(XEKMemberAttribute<CXEKLayerTypeConverter>(set, L"Type", kXEKUseOptional, &CXEKLayer::type))
        ->AddAttribute(XEKMemberAttribute<CXEKIDConverter>(set, L"DrawParam", kXEKUseOptional, &CXEKLayer::drawParamId))
        ->AddAttribute(XEKMemberAttribute<CXEKLayoutConverter>(set, L"Layout", kXEKUseOptional, &CXEKLayer::layout))
        ->AddChild(
            S::BindChild<XEKCustomTag>(XEKElement(set, L"CustomTag", kXEKUseRepeatable), &CXEKLayer::customTag)
                ->AddAttribute(XEKMemberAttribute<CXEKIDConverter>(set, L"ID", kXEKUseRequired, &XEKCustomTag::id)))
        ->AddChild(block);
}

CXEKElementDesc* XEKAddPageAreaBoxes(CXEKSchemaSet* set, CXEKElementDesc* area)
{
    // One row for each box, possible because all four members have the same pointer type. The
    // names are string literals, which outlive this local table, so a descriptor may keep the
    // pointer. A new box needs only a new row.
    const struct {
        const wchar_t* name;
        int occurs;
        CDoubleRect* XEKPageArea::*member;
    } boxes[] = {{L"PhysicalBox", kXEKUseRequired, &XEKPageArea::physicalBox},
                 {L"ApplicationBox", kXEKUseRequired, &XEKPageArea::applicationBox},
                 {L"ContentBox", kXEKUseRequired, &XEKPageArea::contentBox},
                 {L"BleedBox", kXEKUseOptional, &XEKPageArea::bleedBox}};
    // Each box is an element whose text becomes a new rectangle, so an area without a BleedBox
    // gets no rectangle for it instead of an empty one.
    for (const auto& box : boxes) {
        area->AddChild(
            S::BindNewValue<CXEKBoxConverter, CDoubleRect>(XEKElement(set, box.name, box.occurs), box.member));
    }
    return area;
}

// Serves both PageObject and TextObj. The caller binds the element and sets the start hook,
// because the parent class differs between the two; the contents and the end hook are the same and
// are set here.
CXEKElementDesc* XEKFillPageObject(CXEKSchemaSet* set, CXEKElementDesc* object)
{
    // This Area is a clip area, unrelated to the Area of an action's Region despite the shared
    // name. Its required PageObject is an ID that refers to an object, not a nested element.
    CXEKElementDesc* area =
        S::BindChild<XEKClipArea>(XEKElement(set, L"Area", kXEKUseRequiredRepeatable), &CXEKPageAreaList::area)
            ->AddAttribute(
                XEKMemberAttribute<CXEKMatrixConverter>(set, L"CTM", kXEKUseOptional, &XEKClipArea::ctm, kXEKSince11))
            ->AddAttribute(
                XEKMemberAttribute<CXEKIDConverter>(set, L"DrawParam", kXEKUseOptional, &XEKClipArea::drawParam))
            ->AddAttribute(
                XEKMemberAttribute<CXEKIDConverter>(set, L"PageObject", kXEKUseRequired, &XEKClipArea::pageObject));
    // Clips may be missing or repeated, but each one present needs at least one Area.
    CXEKElementDesc* clips =
        S::BindChild<CXEKPageAreaList>(XEKElement(set, L"Clips", kXEKUseRepeatable), &CXEKPageObject::clips)
            ->AddChild(area);
    S::EndHook<CXEKPageObject>(object, &CXEKPageObject::FinishLoad);
    // ID is required only from 1.1 on, so a 1.0 object without one is still complete, whereas
    // BaseRef is required in every version. The id member comes from the base CXEKIdObject, hence
    // S::Of.
    return object
        ->AddAttribute(
            XEKMemberAttribute<CXEKIDConverter>(set, L"ID", kXEKUseRequired, S::Of<CXEKPageObject>(&CXEKIdObject::id),
                                                kXEKSince11))
        ->AddAttribute(XEKMemberAttribute<CXEKIDConverter>(set, L"BaseRef", kXEKUseRequired, &CXEKPageObject::baseRef))
        ->AddAttribute(XEKMemberAttribute<CXEKMatrixConverter>(set, L"CTM", kXEKUseOptional, &CXEKPageObject::ctm))
        // Kept for the annotated units of newer books, whose box it restores.
        // Optional when reading: from 1.1 on the writer leaves it out of
        // every page object whose unit has no annotation, and such objects
        // must read back rather than be dropped.
        ->AddAttribute(
            XEKMemberAttribute<CXEKBoxConverter>(set, L"Boundary", kXEKUseOptional, &CXEKPageObject::boundary))
        ->AddAttribute(
            XEKMemberAttribute<CXEKIDConverter>(set, L"DrawParam", kXEKUseOptional, &CXEKPageObject::drawParamId))
        ->AddAttribute(S::BindNewValue<CXEKTextConverter, CWideString>(
            XEKAttribute(set, L"AnchorName", kXEKUseOptional), &CXEKPageObject::anchorName))
        ->AddChild(clips);
}

// Works on a descriptor the caller has already bound, whether the colour entry is created on
// reading or embedded in its parent, as Color is in a background.
CXEKElementDesc* XEKAddColorGroup(CXEKSchemaSet* set, CXEKElementDesc* entry)
{
    // Both attributes are optional and the schema accepts either, both or neither. A missing Value
    // creates no colour, so it can be told from a colour that was given.
    return entry
        ->AddAttribute(S::BindNewValue<CXEKColorConverter, CColorValue>(XEKAttribute(set, L"Value", kXEKUseOptional),
                                                                        &XEKColorEntry::value))
        ->AddAttribute(XEKMemberAttribute<CXEKIntConverter>(set, L"Index", kXEKUseOptional, &XEKColorEntry::index));
}

namespace {

// The member pointer selects the side, and a side's object is made only when its element appears.
// The attributes match those of the whole border but are stored in the side alone.
CXEKElementDesc* BorderSide(CXEKSchemaSet* set, const wchar_t* name, XEKBorderSide* CXEKTextAppearance::*member)
{
    return S::BindChild<XEKBorderSide>(XEKElement(set, name, kXEKUseOptional), member)
        ->AddAttribute(
            XEKMemberAttribute<CXEKDoubleConverter>(set, L"LineWidth", kXEKUseOptional, &XEKBorderSide::lineWidth))
        ->AddAttribute(XEKMemberAttribute<CXEKColorConverter>(set, L"Color", kXEKUseOptional, &XEKBorderSide::color))
        ->AddAttribute(
            XEKMemberAttribute<CXEKBorderTypeConverter>(set, L"Type", kXEKUseOptional, &XEKBorderSide::type));
}

} // namespace

// Holds settings for the whole border as attributes and for single sides as children, without
// merging them. With a LineWidth of 1 on the border and 2 on Top, lineWidth stays 1, the top side
// has 2, and the other three sides are not created.
CXEKElementDesc* XEKFillBorder(CXEKSchemaSet* set, CXEKElementDesc* border)
{
    return border
        ->AddAttribute(XEKMemberAttribute<CXEKAppearanceConverter>(set, L"Appearance", kXEKUseOptional,
                                                                   &CXEKTextAppearance::appearance))
        ->AddAttribute(
            XEKMemberAttribute<CXEKDoubleConverter>(set, L"LineWidth", kXEKUseOptional, &CXEKTextAppearance::lineWidth))
        ->AddAttribute(
            XEKMemberAttribute<CXEKColorConverter>(set, L"Color", kXEKUseOptional, &CXEKTextAppearance::color))
        ->AddAttribute(
            XEKMemberAttribute<CXEKBorderTypeConverter>(set, L"Type", kXEKUseOptional, &CXEKTextAppearance::type))
        ->AddChild(BorderSide(set, L"Top", &CXEKTextAppearance::top))
        ->AddChild(BorderSide(set, L"Bottom", &CXEKTextAppearance::bottom))
        ->AddChild(BorderSide(set, L"Left", &CXEKTextAppearance::left))
        ->AddChild(BorderSide(set, L"Right", &CXEKTextAppearance::right));
}

// Color is embedded, so the entry exists even if the element is missing, and what was read shows
// only in its contents. Shading and Image hold IDs as text. All three are optional and may occur
// together.
CXEKElementDesc* XEKFillBackground(CXEKSchemaSet* set, CXEKElementDesc* background)
{
    return background
        ->AddChild(XEKAddColorGroup(
            set, S::BindEmbedded(XEKElement(set, L"Color", kXEKUseOptional), &CXEKControlAppearance::color)))
        ->AddChild(XEKMemberElement<CXEKIDConverter>(set, L"Shading", kXEKUseOptional, &CXEKControlAppearance::shading))
        ->AddChild(XEKMemberElement<CXEKIDConverter>(set, L"Image", kXEKUseOptional, &CXEKControlAppearance::image));
}

CXEKElementDesc* XEKFillControlTextStyle(CXEKSchemaSet* set, CXEKElementDesc* style)
{
    // A style with no font name is written without "Font"; read back it
    // keeps its other settings, with the empty name.
    CXEKAttributeDesc* font =
        XEKMemberAttribute<CXEKTextConverter>(set, L"Font", kXEKUseRequired, &CXEKControlTextStyle::font);
    // An adder can answer a null descriptor, which must not be marked. The attribute is made ahead
    // of the chain below because the mark has to be set on it directly.
    if (!font->IsNull())
        font->SetKeptWhenMissing();
    // The exemption covers Font alone. Size is required as well and has no such mark, so a style
    // without Size still counts as incomplete.
    return style
        ->AddAttribute(
            XEKMemberAttribute<CXEKHAlignConverter>(set, L"HAlign", kXEKUseOptional, &CXEKControlTextStyle::hAlign))
        ->AddAttribute(
            XEKMemberAttribute<CXEKVAlignConverter>(set, L"VAlign", kXEKUseOptional, &CXEKControlTextStyle::vAlign))
        ->AddAttribute(font)
        ->AddAttribute(
            XEKMemberAttribute<CXEKFloatConverter>(set, L"Size", kXEKUseRequired, &CXEKControlTextStyle::size))
        ->AddAttribute(
            XEKMemberAttribute<CXEKColorConverter>(set, L"Color", kXEKUseOptional, &CXEKControlTextStyle::color));
}
