// The schema of a Res part: the root, its clusters, and the colour spaces,
// drawing parameters, fonts, images, shadings, media, functions and scripts
// in them (the graphic-unit clusters are built in ResUnitSchemas.cpp).
#include "Engine/VELM/PageContent/DrawParam.h"
#include "Engine/VELM/PageContent/Expressions/Function.h"
#include "Engine/VELM/PageContent/Expressions/Script.h"
#include "Engine/VELM/PageContent/Fonts/Font.h"
#include "Engine/VELM/PageContent/Resources/ColorSpace.h"
#include "Engine/VELM/PageContent/Resources/Shading.h"
#include "Engine/VELM/PageContent/Units/ImageUnit.h"
#include "Engine/VELM/PageContent/Units/MediaUnit.h"
#include "Engine/VELM/Schemas/ResSchemaParts.h"

namespace {

using S = CXEKSchema;

// Adds the required ID to the resource in place and returns the element, so it can wrap the call
// that creates it. The member lives in CXEKIdObject, hence S::Of. The images, shadings and media
// below are made by XEKResUnit and do not pass through here.
template <class Resource>
CXEKElementDesc* WithID(CXEKSchemaSet* set, CXEKElementDesc* resource)
{
    return resource->AddAttribute(
        XEKMemberAttribute<CXEKIDConverter>(set, L"ID", kXEKUseRequired, S::Of<Resource>(&CXEKIdObject::id)));
}

CXEKElementDesc* ColorSpaces(CXEKSchemaSet* set)
{
    // The palette is embedded in the colour space and not bound as a child object. Its end hook is
    // therefore typed with both the palette and the colour space around it.
    CXEKElementDesc* palette = S::BindEmbedded(XEKElement(set, L"Palette", kXEKUseOptional), &CXEKColorSpace::palette);
    S::EndHook<XEKPalette, CXEKColorSpace>(palette, &XEKPalette::FinishLoad);
    // The schema asks for a Count and for at least one CV, but these descriptions do not compare
    // the two: a Count of 4 beside three CV elements has the right structure.
    palette->AddAttribute(XEKMemberAttribute<CXEKCountConverter>(set, L"Count", kXEKUseRequired, &XEKPalette::count))
        ->AddChild(S::BindNewValue<CXEKColorConverter, CColorValue>(XEKElement(set, L"CV", kXEKUseRequiredRepeatable),
                                                                    &XEKPalette::cv));
    CXEKElementDesc* space =
        WithID<CXEKColorSpace>(set, XEKResource<CXEKColorSpace>(set, L"ColorSpace", kXEKUseRequiredRepeatable))
            ->AddAttribute(
                XEKMemberAttribute<CXEKColorSpaceTypeConverter>(set, L"Type", kXEKUseRequired, &CXEKColorSpace::type))
            ->AddAttribute(XEKMemberAttribute<CXEKCountConverter>(set, L"BitsPerComponent", kXEKUseOptional,
                                                                  &CXEKColorSpace::bitsPerComponent))
            ->AddAttribute(S::BindNewValue<CXEKPartPathConverter, CXEKPartRef>(
                XEKAttribute(set, L"Profile", kXEKUseOptional), &CXEKColorSpace::profile))
            ->AddChild(palette);
    // XEKResCluster gets the resource kind as a template argument and the tag as a string. Nothing
    // ties the two together here, so both have to be changed when a cluster is copied for a new
    // kind.
    return XEKResCluster<kXEKKindColorSpace>(set, L"ColorSpaces")->AddChild(space);
}

CXEKElementDesc* DrawParams(CXEKSchemaSet* set)
{
    // ID and Relative are attributes and everything else is a child element, none of them
    // required, so a parameter may set just a line width and leave the rest unset. The second
    // template argument of BindNewValue is the type of value that the converter fills: double for
    // Width, int32_t for Join, Cap and the ID in ColorSpace.
    CXEKElementDesc* param =
        WithID<CXEKDrawParam>(set, XEKResource<CXEKDrawParam>(set, L"DrawParam", kXEKUseRequiredRepeatable))
            ->AddAttribute(
                XEKMemberAttribute<CXEKIDConverter>(set, L"Relative", kXEKUseOptional, &CXEKDrawParam::relative))
            ->AddChild(S::BindNewValue<CXEKIDConverter, int32_t>(XEKElement(set, L"ColorSpace", kXEKUseOptional),
                                                                 &CXEKDrawParam::colorSpace))
            ->AddChild(XEKBuildColorEntry(set, L"FillColor", kXEKUseOptional, &CXEKDrawParam::fillColor))
            ->AddChild(XEKBuildColorEntry(set, L"StrokeColor", kXEKUseOptional, &CXEKDrawParam::strokeColor))
            ->AddChild(S::BindNewValue<CXEKDoubleConverter, double>(XEKElement(set, L"Width", kXEKUseOptional),
                                                                    &CXEKDrawParam::width))
            ->AddChild(S::BindNewValue<CXEKLineJoinConverter, int32_t>(XEKElement(set, L"Join", kXEKUseOptional),
                                                                       &CXEKDrawParam::join))
            ->AddChild(S::BindNewValue<CXEKDashConverter, BracketNumberArray>(XEKElement(set, L"Dash", kXEKUseOptional),
                                                                              &CXEKDrawParam::dash))
            ->AddChild(S::BindNewValue<CXEKLineCapConverter, int32_t>(XEKElement(set, L"Cap", kXEKUseOptional),
                                                                      &CXEKDrawParam::cap))
            ->AddChild(S::BindNewValue<CXEKDoubleConverter, double>(
                XEKElement(set, L"MiterLimit", kXEKUseOptional, kXEKSince12), &CXEKDrawParam::miterLimit));
    return XEKResCluster<kXEKKindDrawParam>(set, L"DrawParams")->AddChild(param);
}

// The ID and folder of a cluster of files (embedded fonts, image files).
template <class Files>
CXEKElementDesc* FileCluster(CXEKSchemaSet* set, const wchar_t* name)
{
    // Files must derive from both CXEKIdObject and CXEKFileCluster, since ID and baseLoc are taken
    // through S::Of. The cluster is repeatable and not required, so a part without shared files
    // needs none.
    return WithID<Files>(set, XEKResource<Files>(set, name, kXEKUseRepeatable))
        ->AddAttribute(XEKMemberAttribute<CXEKTextConverter>(set, L"BaseLoc", kXEKUseRequired,
                                                             S::Of<Files>(&CXEKFileCluster::baseLoc)));
}

CXEKElementDesc* EmbeddedFont(CXEKSchemaSet* set)
{
    using Record = XEKFontNameRecord;
    CXEKElementDesc* base =
        S::BindEmbedded(XEKElement(set, L"Base", kXEKUseRequired), &Record::base)
            ->AddAttribute(
                XEKMemberAttribute<CXEKTextConverter>(set, L"FontName", kXEKUseRequired, &Record::Base::fontName))
            ->AddAttribute(
                XEKMemberAttribute<CXEKTextConverter>(set, L"FamilyName", kXEKUseOptional, &Record::Base::familyName))
            ->AddAttribute(XEKMemberAttribute<CXEKIntConverter>(set, L"Italic", kXEKUseOptional, &Record::Base::italic))
            ->AddAttribute(
                XEKMemberAttribute<CXEKIntConverter>(set, L"Weight", kXEKUseOptional, &Record::Base::weight));
    // FontFileEx names a file by BaseRef and Index, both required, where FontFile gives it as
    // text. Either element may be missing and the schema does not demand one of them, so code that
    // uses the record has to handle neither or both being present.
    CXEKElementDesc* fileEx = S::BindEmbedded(XEKElement(set, L"FontFileEx", kXEKUseOptional), &Record::fontFileEx)
                                  ->AddAttribute(XEKMemberAttribute<CXEKIDConverter>(set, L"BaseRef", kXEKUseRequired,
                                                                                     &Record::FileEx::baseRef))
                                  ->AddAttribute(XEKMemberAttribute<CXEKIntConverter>(set, L"Index", kXEKUseRequired,
                                                                                      &Record::FileEx::index));
    return S::BindChild<Record>(XEKElement(set, L"EmbeddedFont", kXEKUseOptional), &CXEKFont::embeddedFont)
        ->AddChild(base)
        ->AddChild(XEKMemberElement<CXEKTextConverter>(set, L"FontFile", kXEKUseOptional, &Record::fontFile))
        ->AddChild(fileEx);
}

CXEKElementDesc* Fonts(CXEKSchemaSet* set)
{
    // The parent hook and the end hook go on before the attributes and children. The later chain
    // adds to the same widths pointer and its result is dropped, which works because AddAttribute
    // and AddChild change the element in place.
    CXEKElementDesc* widths = XEKWithParentHook<CXEKWidthTable, CXEKFont>(
        S::BindChild<CXEKWidthTable>(XEKElement(set, L"WidthTable", kXEKUseOptional), &CXEKFont::widthTable));
    S::EndHook<CXEKWidthTable>(widths, &CXEKWidthTable::FinishLoad);
    // DefaultVMetrics is converted into a CBracketList, whereas Widths and VMetrics are bound as
    // plain strings, so their converter does not split them into numbers.
    widths
        ->AddAttribute(
            XEKMemberAttribute<CXEKIntConverter>(set, L"DefaultWidth", kXEKUseOptional, &CXEKWidthTable::defaultWidth))
        ->AddAttribute(S::BindNewValue<CXEKBracketListConverter, CBracketList>(
            XEKAttribute(set, L"DefaultVMetrics", kXEKUseOptional), &CXEKWidthTable::defaultVMetrics))
        ->AddChild(S::BindNewValue<CXEKTextConverter, CWideString>(XEKElement(set, L"Widths", kXEKUseOptional),
                                                                   &CXEKWidthTable::widths))
        ->AddChild(S::BindNewValue<CXEKTextConverter, CWideString>(XEKElement(set, L"VMetrics", kXEKUseOptional),
                                                                   &CXEKWidthTable::vMetrics));
    using Descriptor = XEKFontDescriptorRecord;
    // Two version marks meet here: the element has kXEKSince11 and its Italic attribute has
    // kXEKSince12, passed as the last argument. An attribute newer than its element needs a mark
    // of its own; FixedPitch and Serif pass none.
    CXEKElementDesc* descriptor =
        S::BindChild<Descriptor>(XEKElement(set, L"FontDescriptor", kXEKUseOptional, kXEKSince11),
                                 &CXEKFont::fontDescriptor)
            ->AddAttribute(
                XEKMemberAttribute<CXEKBoolConverter>(set, L"FixedPitch", kXEKUseRequired, &Descriptor::fixedPitch))
            ->AddAttribute(XEKMemberAttribute<CXEKBoolConverter>(set, L"Serif", kXEKUseRequired, &Descriptor::serif))
            ->AddAttribute(XEKMemberAttribute<CXEKBoolConverter>(set, L"Italic", kXEKUseOptional, &Descriptor::italic,
                                                                 kXEKSince12));
    // Italic and Weight go through the integer converter here, as in the Base of the embedded
    // font, while Italic of the descriptor is a Boolean. They are distinct members, and the schema
    // does not make them agree.
    CXEKElementDesc* font =
        WithID<CXEKFont>(set, XEKResource<CXEKFont>(set, L"Font", kXEKUseRequiredRepeatable))
            ->AddAttribute(
                XEKMemberAttribute<CXEKTextConverter>(set, L"FontName", kXEKUseRequired, &CXEKFont::fontName))
            ->AddAttribute(
                XEKMemberAttribute<CXEKTextConverter>(set, L"FamilyName", kXEKUseOptional, &CXEKFont::familyName))
            ->AddAttribute(XEKMemberAttribute<CXEKIntConverter>(set, L"Italic", kXEKUseOptional, &CXEKFont::italic))
            ->AddAttribute(XEKMemberAttribute<CXEKIntConverter>(set, L"Weight", kXEKUseOptional, &CXEKFont::weight))
            ->AddAttribute(
                XEKMemberAttribute<CXEKBoolConverter>(set, L"UnicodeText", kXEKUseOptional, &CXEKFont::unicodeText))
            ->AddAttribute(XEKMemberAttribute<CXEKEncodingConverter>(set, L"Encoding", kXEKUseOptional,
                                                                     &CXEKFont::encoding, kXEKSince11))
            ->AddChild(EmbeddedFont(set))
            ->AddChild(widths)
            ->AddChild(descriptor);
    // The cluster holds two sorts of children, the folders of embedded files and the fonts, yet it
    // is tagged with the one kind kXEKKindFontFile.
    return XEKResCluster<kXEKKindFontFile>(set, L"Fonts")
        ->AddChild(FileCluster<CXEKFontFile>(set, L"EmbeddedFontCluster"))
        ->AddChild(font);
}

CXEKElementDesc* Images(CXEKSchemaSet* set)
{
    // ImageFile and ImageFileEx are bound to the same member, XEKImageData::file, with different
    // classes: a CXEKImageFile for a path and a CXEKImageRecord for a BaseRef with an Index. Code
    // that uses the member must find out which of the two it holds.
    CXEKElementDesc* file =
        S::BindChild<CXEKImageFile>(XEKElement(set, L"ImageFile", kXEKUseOptional), &XEKImageData::file);
    // The path is the element's own text, not an attribute or a child, so it is set as the value
    // of the element and bound to a member of the CXEKImageFile that BindChild ties to it.
    file->SetValue(S::BindMember<CXEKPartPathConverter>(XEKTextValue(set), &CXEKImageFile::path));
    CXEKElementDesc* record =
        S::BindChild<CXEKImageRecord>(XEKElement(set, L"ImageFileEx", kXEKUseOptional), &XEKImageData::file)
            ->AddAttribute(
                XEKMemberAttribute<CXEKIDConverter>(set, L"BaseRef", kXEKUseRequired, &CXEKImageRecord::baseRef))
            ->AddAttribute(
                XEKMemberAttribute<CXEKIntConverter>(set, L"Index", kXEKUseRequired, &CXEKImageRecord::index))
            ->AddAttribute(
                XEKMemberAttribute<CXEKIDConverter>(set, L"ColorSpace", kXEKUseRequired, &CXEKImageRecord::colorSpace));
    // Data is required, but both ways of naming the file in it are optional, so an Image whose
    // Data is empty still fits these descriptions.
    CXEKElementDesc* data = S::BindEmbedded(XEKElement(set, L"Data", kXEKUseRequired), &CXEKImageUnit::data)
                                ->AddChild(file)
                                ->AddChild(record);
    // Width and Height are integers, UnitWidth and UnitHeight are doubles, and each of the four
    // may be absent on its own. Substitution stands beside Data and refers to a part by path.
    CXEKElementDesc* image =
        XEKResUnit<CXEKImageUnit>(set, L"Image", kXEKUseRequiredRepeatable)
            ->AddAttribute(XEKMemberAttribute<CXEKIntConverter>(set, L"Width", kXEKUseOptional, &CXEKImageUnit::width))
            ->AddAttribute(
                XEKMemberAttribute<CXEKIntConverter>(set, L"Height", kXEKUseOptional, &CXEKImageUnit::height))
            ->AddAttribute(
                XEKMemberAttribute<CXEKDoubleConverter>(set, L"UnitWidth", kXEKUseOptional, &CXEKImageUnit::unitWidth))
            ->AddAttribute(XEKMemberAttribute<CXEKDoubleConverter>(set, L"UnitHeight", kXEKUseOptional,
                                                                   &CXEKImageUnit::unitHeight))
            ->AddChild(S::BindNewValue<CXEKPartPathConverter, CXEKPartRef>(
                XEKElement(set, L"Substitution", kXEKUseOptional), &CXEKImageUnit::substitution))
            ->AddChild(data);
    return XEKResCluster<kXEKKindImageFile>(set, L"Images")
        ->AddChild(FileCluster<CXEKImageFileCluster>(set, L"ImageFileCluster"))
        ->AddChild(image);
}

// A shading kind with the group, its colour space and function.
template <class Kind>
CXEKElementDesc* Shading(CXEKSchemaSet* set, const wchar_t* name)
{
    // ColorSpace and Function are elements whose text is an ID, so a shading refers to these
    // resources and does not contain them. The colour space is required and the function is
    // optional.
    return XEKResUnit<Kind>(set, name, kXEKUseRepeatable)
        ->AddChild(XEKMemberElement<CXEKIDConverter>(set, L"ColorSpace", kXEKUseRequired,
                                                     S::Of<Kind>(&CXEKShading::colorSpace)))
        ->AddChild(
            XEKMemberElement<CXEKIDConverter>(set, L"Function", kXEKUseOptional, S::Of<Kind>(&CXEKShading::function)));
}

// MapType and MapUnit of the axial and radial kinds.
template <class Kind>
CXEKElementDesc* ResSchemaMapped(CXEKSchemaSet* set, const wchar_t* name)
{
    // mapType and mapUnit are taken from Kind without S::Of, which relies on each kind declaring
    // them itself. TriShd is built from Shading directly and gets neither attribute.
    return Shading<Kind>(set, name)
        ->AddAttribute(XEKMemberAttribute<CXEKMapTypeConverter>(set, L"MapType", kXEKUseOptional, &Kind::mapType))
        ->AddAttribute(XEKMemberAttribute<CXEKDoubleConverter>(set, L"MapUnit", kXEKUseOptional, &Kind::mapUnit));
}

CXEKElementDesc* Shadings(CXEKSchemaSet* set)
{
    using Axial = CXEKAxialShading;
    // The axis is fixed by the required StartPoint and EndPoint, with a required colour at each
    // end. Extend has a converter of its own here, where the Extend of an ellipse below is a plain
    // Boolean.
    CXEKElementDesc* axial =
        ResSchemaMapped<Axial>(set, L"AxialShd")
            ->AddAttribute(XEKMemberAttribute<CXEKExtendConverter>(set, L"Extend", kXEKUseOptional, &Axial::extend))
            ->AddAttribute(
                XEKMemberAttribute<CXEKPointConverter>(set, L"StartPoint", kXEKUseRequired, &Axial::startPoint))
            ->AddAttribute(XEKMemberAttribute<CXEKPointConverter>(set, L"EndPoint", kXEKUseRequired, &Axial::endPoint))
            ->AddChild(XEKBuildColorEntry(set, L"StartColor", kXEKUseRequired, &Axial::startColor))
            ->AddChild(XEKBuildColorEntry(set, L"EndColor", kXEKUseRequired, &Axial::endColor));
    using Radial = CXEKRadialShading;
    // A radial shading has no start and end attributes. It carries its geometry in repeatable
    // Ellipse children, each with its own centre, radius and colour, and none is required, so code
    // that uses the shading may meet an empty list.
    CXEKElementDesc* ellipse =
        S::BindChild<XEKShadingEllipse>(XEKElement(set, L"Ellipse", kXEKUseRepeatable), &Radial::ellipse)
            ->AddAttribute(
                XEKMemberAttribute<CXEKPointConverter>(set, L"Center", kXEKUseRequired, &XEKShadingEllipse::center))
            ->AddAttribute(
                XEKMemberAttribute<CXEKDoubleConverter>(set, L"Radius", kXEKUseRequired, &XEKShadingEllipse::radius))
            ->AddAttribute(
                XEKMemberAttribute<CXEKBoolConverter>(set, L"Extend", kXEKUseOptional, &XEKShadingEllipse::extend))
            ->AddChild(XEKBuildColorEntry(set, L"Color", kXEKUseRequired, &XEKShadingEllipse::color));
    CXEKElementDesc* radial =
        ResSchemaMapped<Radial>(set, L"RadialShd")
            ->AddAttribute(
                XEKMemberAttribute<CXEKDoubleConverter>(set, L"Eccentricity", kXEKUseOptional, &Radial::eccentricity))
            ->AddAttribute(XEKMemberAttribute<CXEKDoubleConverter>(set, L"Angle", kXEKUseOptional, &Radial::angle))
            ->AddChild(ellipse);
    // The schema sets no number of points for a triangle shading: zero, one or two are accepted as
    // well as three.
    CXEKElementDesc* point =
        S::BindChild<XEKShadingPoint>(XEKElement(set, L"Point", kXEKUseRepeatable), &CXEKTriangleShading::point)
            ->AddAttribute(XEKMemberAttribute<CXEKPointConverter>(set, L"Pos", kXEKUseRequired, &XEKShadingPoint::pos))
            ->AddChild(XEKBuildColorEntry(set, L"Color", kXEKUseRequired, &XEKShadingPoint::color));
    CXEKElementDesc* triangle = Shading<CXEKTriangleShading>(set, L"TriShd")->AddChild(point);
    return XEKResCluster<kXEKKindShading>(set, L"Shadings")->AddChild(axial)->AddChild(radial)->AddChild(triangle);
}

// The attributes and the file audio and video share.
template <class Kind>
CXEKElementDesc* MediaUnit(CXEKSchemaSet* set, const wchar_t* name)
{
    // The version marks sit on single attributes and not on the element: Type is required and
    // marked kXEKSince12, UnitWidth and UnitHeight are optional and marked kXEKSince11. The
    // members lie in CXEKMediaUnit, so both kinds must derive from it.
    return XEKResUnit<Kind>(set, name, kXEKUseRepeatable)
        ->AddAttribute(XEKMemberAttribute<CXEKTextConverter>(set, L"Type", kXEKUseRequired, S::Of<Kind>(&CXEKMediaUnit::type), kXEKSince12))
        ->AddAttribute(XEKMemberAttribute<CXEKTextConverter>(set, L"Title", kXEKUseOptional, S::Of<Kind>(&CXEKMediaUnit::title)))
        ->AddAttribute(
            XEKMemberAttribute<CXEKDoubleConverter>(set, L"UnitWidth", kXEKUseOptional, S::Of<Kind>(&CXEKMediaUnit::unitWidth),
                                                               kXEKSince11))
        ->AddAttribute(XEKMemberAttribute<CXEKDoubleConverter>(set, L"UnitHeight", kXEKUseOptional, S::Of<Kind>(&CXEKMediaUnit::unitHeight),
                                                               kXEKSince11))
        ->AddChild(XEKMemberElement<CXEKPartPathConverter>(set, L"File", kXEKUseRequired, S::Of<Kind>(&CXEKMediaUnit::file)));
}

CXEKElementDesc* Media(CXEKSchemaSet* set)
{
    // CustomFace is an attribute that holds a part path. It is optional whatever IconType says,
    // since the schema does not link the two.
    CXEKElementDesc* audio =
        MediaUnit<CXEKAudioUnit>(set, L"Audio")
            ->AddAttribute(
                XEKMemberAttribute<CXEKIconTypeConverter>(set, L"IconType", kXEKUseRequired, &CXEKAudioUnit::iconType))
            ->AddAttribute(XEKMemberAttribute<CXEKPartPathConverter>(set, L"CustomFace", kXEKUseOptional,
                                                                     &CXEKAudioUnit::customFace));
    CXEKElementDesc* poster =
        S::BindChild<XEKVideoPoster>(XEKElement(set, L"Poster", kXEKUseOptional), &CXEKVideoUnit::poster)
            ->AddChild(XEKMemberElement<CXEKIDConverter>(set, L"Image", kXEKUseOptional, &XEKVideoPoster::imageId))
            ->AddChild(XEKMemberElement<CXEKBoolConverter>(set, L"Local", kXEKUseOptional, &XEKVideoPoster::local));
    CXEKElementDesc* border =
        S::BindChild<XEKVideoRecord>(XEKElement(set, L"Border", kXEKUseOptional), &CXEKVideoUnit::border)
            ->AddChild(S::BindNewValue<CXEKTextConverter, CWideString>(XEKElement(set, L"BS", kXEKUseOptional),
                                                                       &XEKVideoRecord::bs))
            ->AddChild(XEKMemberElement<CXEKIDConverter>(set, L"BCS", kXEKUseOptional, &XEKVideoRecord::bcs))
            ->AddChild(XEKBuildColorEntry(set, L"BC", kXEKUseOptional, &XEKVideoRecord::bc));
    CXEKElementDesc* video =
        MediaUnit<CXEKVideoUnit>(set, L"Video")
            ->AddAttribute(XEKMemberAttribute<CXEKIntConverter>(set, L"Width", kXEKUseOptional, &CXEKVideoUnit::width))
            ->AddAttribute(
                XEKMemberAttribute<CXEKIntConverter>(set, L"Height", kXEKUseOptional, &CXEKVideoUnit::height))
            ->AddAttribute(
                XEKMemberAttribute<CXEKIntConverter>(set, L"Rotate", kXEKUseOptional, &CXEKVideoUnit::rotate))
            ->AddChild(poster)
            ->AddChild(border);
    // One cluster holds both media kinds under the tag kXEKKindAudio, so the tag by itself does
    // not tell audio from video.
    return XEKResCluster<kXEKKindAudio>(set, L"Media")->AddChild(audio)->AddChild(video);
}

CXEKElementDesc* Functions(CXEKSchemaSet* set)
{
    // Expression may repeat, and each occurrence is converted as a CBracketList of its own, while
    // InOutArgs and LocalVars are optional and do not repeat. Name is required beside the ID, so a
    // function carries both.
    CXEKElementDesc* function =
        WithID<CXEKFunction>(set, XEKResource<CXEKFunction>(set, L"Function", kXEKUseRequiredRepeatable))
            ->AddAttribute(XEKMemberAttribute<CXEKTextConverter>(set, L"Name", kXEKUseRequired, &CXEKFunction::name))
            ->AddChild(S::BindNewValue<CXEKBracketListConverter, CBracketList>(
                XEKElement(set, L"InOutArgs", kXEKUseOptional), &CXEKFunction::inOutArgs))
            ->AddChild(S::BindNewValue<CXEKBracketListConverter, CBracketList>(
                XEKElement(set, L"LocalVars", kXEKUseOptional), &CXEKFunction::localVars))
            ->AddChild(S::BindNewValue<CXEKBracketListConverter, CBracketList>(
                XEKElement(set, L"Expression", kXEKUseRequiredRepeatable), &CXEKFunction::expression));
    return XEKResCluster<kXEKKindFunction>(set, L"Functions")->AddChild(function);
}

CXEKElementDesc* Scripts(CXEKSchemaSet* set)
{
    // An Include holds a RefID and no text of its own. Code stays required even when Includes are
    // present.
    CXEKElementDesc* script =
        WithID<CXEKScript>(set, XEKResource<CXEKScript>(set, L"Script", kXEKUseRequiredRepeatable))
            ->AddAttribute(XEKMemberAttribute<CXEKLanguageTypeConverter>(set, L"LanguageType", kXEKUseRequired,
                                                                         &CXEKScript::languageType))
            ->AddChild(
                S::BindChild<XEKScriptInclude>(XEKElement(set, L"Include", kXEKUseRepeatable), &CXEKScript::include)
                    ->AddAttribute(
                        XEKMemberAttribute<CXEKIDConverter>(set, L"RefID", kXEKUseRequired, &XEKScriptInclude::refID)))
            ->AddChild(XEKMemberElement<CXEKTextConverter>(set, L"Code", kXEKUseRequired, &CXEKScript::code));
    // The version mark goes on the cluster, so the Script elements inside it pass none of their
    // own.
    return XEKResCluster<kXEKKindScript>(set, L"Scripts", kXEKSince12)->AddChild(script);
}

} // namespace

CXEKElementDesc* XEKBuildResSchema(CXEKSchemaSet* set)
{
    // BaseLoc is stored in the part's folder member. Each helper then returns a cluster element
    // that is ready to add, so a new cluster needs a builder and one more AddChild here. Controls
    // is made in another way: the cluster is created in place and XEKAddControlElements adds the
    // controls to it, with CXEKResourceCluster::items as the member they are bound to.
    return XEKElement(set, L"Res", kXEKUseRequired)
        ->AddAttribute(
            XEKMemberAttribute<CXEKTextConverter>(set, L"BaseLoc", kXEKUseRequired, &CXEKResourcePart::folder))
        ->AddChild(ColorSpaces(set))
        ->AddChild(DrawParams(set))
        ->AddChild(Fonts(set))
        ->AddChild(XEKBuildResTexts(set))
        ->AddChild(XEKBuildResPaths(set))
        ->AddChild(Images(set))
        ->AddChild(Shadings(set))
        ->AddChild(XEKBuildResPatterns(set))
        ->AddChild(Media(set))
        ->AddChild(XEKBuildResTables(set))
        ->AddChild(XEKBuildResComposites(set))
        ->AddChild(
            XEKAddControlElements(set, XEKResCluster<kXEKKindFormControl>(set, L"Controls"), &CXEKResourceCluster::items))
        ->AddChild(Functions(set))
        ->AddChild(Scripts(set));
}
