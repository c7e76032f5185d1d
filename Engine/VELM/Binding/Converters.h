// The value converters of the binding schemas: one small stateless class per
// value type and one per enumeration, each turning the text (or, from binary
// parts, the typed value) of an attribute or element into what a model
// member stores. Each names its destination type, so an installer can check
// at compile time that a converter is paired with a member of that type.
// Answers: 0 done, 1 not a valid value, 5 a value kind the converter does not
// take. A word outside an enumeration is not an error: it gives the
// enumeration's default.
#pragma once

#include <cstdint>
#include <iterator>
#include <memory>
#include <vector>

#include "Engine/Base/BracketList.h"
#include "Engine/Base/ColorValue.h"
#include "Engine/Base/DoubleRect.h"
#include "Engine/Base/DoubleVector.h"
#include "Engine/Base/FloatMatrix.h"
#include "Engine/Base/TimeText.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/Binding/BindFunctors.h"

// The model types some converters write into. Those converters are defined
// above the model, with the schemas (Schemas/ModelConverters.cpp).
class CXEKPartRef;
class CXEKPathStart;
class CXEKPathUnit;
class CXEKStringValue;
class CXEKTextCodeKerning;
struct XEKLayerType;

// A converter over a fixed destination type.
template <class T>
class CXEKTypedConverter : public CXEKBindConverter {
public:
    using Destination = T;
    // The untyped entry point shared by the fixed-type converters. The cast checks nothing, so the
    // pointer must really address a T; the compile-time comparison of Destination with the
    // member's type is what keeps a wrong pairing out. It is final so that a subclass can only
    // work through the typed ConvertTo.
    int Convert(void* destination, const CXEKBindValue& value) const final
    {
        return ConvertTo(static_cast<T*>(destination), value);
    }

protected:
    // Does the real conversion and gives back the 0, 1 or 5 that Convert passes on unchanged. It
    // is const, and one converter may serve many members, so a result belongs in the destination
    // and not in the object.
    virtual int ConvertTo(T* destination, const CXEKBindValue& value) const = 0;
};

// Declares a final converter with nothing but its ConvertTo, whose body has to be defined in a
// source file. The macro leaves out the closing semicolon, so each use supplies it. A Type with a
// comma outside parentheses would be split into two macro arguments and needs an alias first.
#define XEK_CONVERTER(Name, Type)                                                                                      \
    class Name final : public CXEKTypedConverter<Type> {                                                               \
    protected:                                                                                                         \
        int ConvertTo(Type* destination, const CXEKBindValue& value) const override;                                   \
    }

XEK_CONVERTER(CXEKTextConverter, CWideString);
XEK_CONVERTER(CXEKIDConverter, int32_t);
// ID, integer, count and several word converters share int32_t as destination. A check of
// Destination alone cannot tell them apart, so choosing the right one for a member is up to the
// schema.
XEK_CONVERTER(CXEKIntConverter, int32_t);
XEK_CONVERTER(CXEKCountConverter, int32_t);
XEK_CONVERTER(CXEKDoubleConverter, double);
XEK_CONVERTER(CXEKFloatConverter, float);
XEK_CONVERTER(CXEKBoolConverter, bool);
XEK_CONVERTER(CXEKColorConverter, CColorValue);
XEK_CONVERTER(CXEKPointConverter, CDoubleVector);
// A forward declaration is enough for a model type here, because the declaration only passes a
// pointer to it. The source that defines ConvertTo needs the full type.
XEK_CONVERTER(CXEKPathStartConverter, CXEKPathStart);
XEK_CONVERTER(CXEKMatrixConverter, CFloatMatrix);
XEK_CONVERTER(CXEKBoxConverter, CDoubleRect);
XEK_CONVERTER(CXEKTimeConverter, CDuration);
// Fills a CDuration just as the time converter does, so swapping the two would compile without
// complaint.
XEK_CONVERTER(CXEKRepeatCountConverter, CDuration);
XEK_CONVERTER(CXEKBracketListConverter, CBracketList);
XEK_CONVERTER(CXEKDashConverter, BracketNumberArray);
XEK_CONVERTER(CXEKIntListConverter, std::vector<int>);
// The destination is the owning pointer itself, not the vector. Assigning a new list to it frees
// the one the member held before.
XEK_CONVERTER(CXEKBlockListConverter, std::unique_ptr<std::vector<int>>);
XEK_CONVERTER(CXEKPartPathConverter, CXEKPartRef);
XEK_CONVERTER(CXEKAbbreviatedDataConverter, CXEKPathUnit);
XEK_CONVERTER(CXEKTextItemConverter, CXEKStringValue);
XEK_CONVERTER(CXEKKerningConverter, CXEKTextCodeKerning);
XEK_CONVERTER(CXEKExtendConverter, int32_t);
XEK_CONVERTER(CXEKReadDirectionConverter, int32_t);
XEK_CONVERTER(CXEKCharDirectionConverter, int32_t);
XEK_CONVERTER(CXEKLineJoinConverter, int32_t);
XEK_CONVERTER(CXEKLineCapConverter, int32_t);
XEK_CONVERTER(CXEKVersionConverter, int32_t);
// Writes a struct rather than a plain number, so this converter cannot be built from
// CXEKEnumConverter, whose destination is fixed to int32_t.
XEK_CONVERTER(CXEKLayerTypeConverter, XEKLayerType);

#undef XEK_CONVERTER

// One word of an enumeration and the number it stands for.
struct XEKEnumWord {
    // Not owned. The tables below point to string literals, which live as long as the program.
    const wchar_t* word;
    int32_t value;
};

// The value of the first word that equals the text ignoring case, else the
// default (also for a null text).
int32_t XEKMatchEnumWord(const wchar_t* text, const XEKEnumWord* words, size_t count, int32_t fallback);
// The word a writer puts for the value: the first one standing for it, else
// null.
const wchar_t* XEKEnumWordOf(int32_t value, const XEKEnumWord* words, size_t count);
// Takes the table as an array so that its length is deduced and cannot disagree with the words. A
// table that has decayed to a pointer must use the overload with a count.
template <size_t N>
const wchar_t* XEKEnumWordOf(int32_t value, const XEKEnumWord (&words)[N])
{
    // Three arguments select the overload above, so this is no recursion.
    return XEKEnumWordOf(value, words, N);
}

// Joins and caps: the number a file writes and the number the model and the
// pen use, each way through one table; a number outside it is 0 either way.
int32_t XEKLineCodeFromFile(int32_t fileCode);
// A number outside the table is not kept: it becomes 0 on reading, and writing the model back
// cannot restore what the file held.
int32_t XEKLineCodeToFile(int32_t modelCode);

// An enumeration converter over a table of words. Only text is taken.
template <const auto& Words, int32_t Default>
class CXEKEnumConverter final : public CXEKTypedConverter<int32_t> {
protected:
    // The table and the default are template arguments, so the object needs no fields and the word
    // count is known at compile time. Two aliases over one table with different defaults are
    // different classes.
    int ConvertTo(int32_t* destination, const CXEKBindValue& value) const override
    {
        // Tested before anything is written, so a refused value leaves the destination as it was.
        if (value.kind != kXEKValueText)
            return 5;
        *destination = XEKMatchEnumWord(value.text, Words, std::size(Words), Default);
        // Also reached for an unknown word, so the caller cannot learn from the answer that the
        // default was used. With kBorderType and default 1, "dash" stores 2 and "Dotted" stores 1,
        // and both answer 0.
        return 0;
    }
};

namespace XEKWords {
// The tables are inline constexpr so that each is one object across all sources, which lets its
// reference be a template argument naming the same converter class everywhere. The default 0 is
// not in this table: it marks an unknown word, and XEKEnumWordOf gives null for it.
inline constexpr XEKEnumWord kDestType[] = {{L"XYZ", 1}, {L"Fit", 2}, {L"FitH", 3}, {L"FitV", 4}, {L"FitR", 5}};
// The numbers have gaps (5, 7 to 9 and 11), so they cannot serve as positions in the table. An
// unknown type is 0, which has no word either.
inline constexpr XEKEnumWord kAnnotType[] = {{L"Text", 1},        {L"Note", 2},      {L"Link", 3},
                                             {L"Path", 4},        {L"Highlight", 6}, {L"Stamp", 10},
                                             {L"Attachment", 12}, {L"Watermark", 13}};
// Numbering starts at 1, which leaves the default 0 free to mean no known event.
inline constexpr XEKEnumWord kEvent[] = {{L"ME", 1},  {L"MX", 2},  {L"LMD", 3},  {L"LMU", 4}, {L"RMD", 5}, {L"RMU", 6},
                                         {L"FO", 7},  {L"FL", 8},  {L"DO", 9},   {L"WC", 10}, {L"WS", 11}, {L"DS", 12},
                                         {L"WP", 13}, {L"DP", 14}, {L"FWC", 15}, {L"FDC", 16}};
// The default 0 is also None, so an unknown word and an explicit None are the same once stored.
inline constexpr XEKEnumWord kHighlightMode[] = {{L"None", 0}, {L"InvertContent", 1}, {L"InvertBorder", 2}};
inline constexpr XEKEnumWord kOSType[] = {{L"Win", 0}, {L"Mac", 1}, {L"Unix", 2}};
inline constexpr XEKEnumWord kMediaOperator[] = {{L"Play", 0}, {L"Stop", 1}, {L"Pause", 2}, {L"Resume", 3}};
// The converter's default is 1, so an unknown word gives Solid. Only the word None itself yields
// 0.
inline constexpr XEKEnumWord kBorderType[] = {{L"None", 0}, {L"Solid", 1}, {L"Dash", 2}};
inline constexpr XEKEnumWord kAppearance[] = {{L"Raised", 0}, {L"Sunken", 1}, {L"Flat", 2}};
// Middle is 1 and Right is 2 here, whereas kTextAlign and kPieceAlign give Right 1 and Center 2.
// Numbers must not be carried from one alignment table to another.
inline constexpr XEKEnumWord kHAlign[] = {{L"Left", 0}, {L"Middle", 1}, {L"Right", 2}, {L"Justify", 3}};
// An unknown word gives Middle (1), unlike the horizontal table, whose default is its first entry.
inline constexpr XEKEnumWord kVAlign[] = {{L"Top", 0}, {L"Middle", 1}, {L"Bottom", 2}};
// An unknown word gives VerticalLayout, since the converter's default is 2.
inline constexpr XEKEnumWord kLayout[] = {
    {L"CanvasLayout", 0}, {L"HorizonLayout", 1}, {L"VerticalLayout", 2}, {L"WrapLayout", 3}};
inline constexpr XEKEnumWord kReflowFlag[] = {{L"Reflow", 0}, {L"ReflowAsBlock", 1}, {L"NotReflow", 2}};
// Any other word is a layer type of its own name (3).
inline constexpr XEKEnumWord kLayerType[] = {
    {L"Body", 4}, {L"Annotation", 0}, {L"Form", 1}, {L"Foreground", 2}, {L"Background", 5}};
// An unknown model is stored as 0, which has no word here, so it stays distinct from VPK.
inline constexpr XEKEnumWord kPhysicalModel[] = {{L"VPK", 1}};
// Three words read as 1, and the order decides which is written back: VELM_A comes first, so a
// file with "VELM_A-1" or "OFD" is written as "VELM_A" when the word is looked up by value. Moving
// an alias ahead of it would change the output.
inline constexpr XEKEnumWord kProfile[] = {{L"VELM_Full", 16}, {L"VELM_A", 1},   {L"VELM_M", 8}, {L"VELM_P", 2},
                                           {L"VELM_I", 4},     {L"VELM_A-1", 1}, {L"OFD", 1}};
inline constexpr XEKEnumWord kReadingMode[] = {{L"Fixed", 0}, {L"Reflow", 1}};
// The converter's default is 2, a number neither word has, so an unknown size is kept apart from
// Small and Medium and has no word to write.
inline constexpr XEKEnumWord kScreenSize[] = {{L"Small", 0}, {L"Medium", 1}};
inline constexpr XEKEnumWord kZOrderType[] = {{L"Foreground", 0}, {L"Background", 1}};
inline constexpr XEKEnumWord kNumberStyle[] = {
    {L"DecimalArabicNumeral", 0},    {L"SimpleChineseNumeral", 1},    {L"TraditionalChineseNumeral", 2},
    {L"UppercaseChineseNumeral", 3}, {L"LowercaseChineseNumeral", 4}, {L"UppercaseRomanNumeral", 5},
    {L"LowercaseRomanNumeral", 6},   {L"UppercaseLetter", 7},         {L"LowercaseLetter", 8}};
// An unknown colour space is 0, which none of these words uses.
inline constexpr XEKEnumWord kColorSpaceType[] = {{L"GRAY", 1},  {L"RGB", 2},  {L"ARGB", 3},
                                                  {L"SCRGB", 4}, {L"CMYK", 5}, {L"ACMYK", 6}};
// Listed out of numeric order: Reflect is 2 and Repeat is 1. Lookups compare the stored numbers,
// so the position in the list carries no meaning.
inline constexpr XEKEnumWord kMapType[] = {{L"Direct", 0}, {L"Reflect", 2}, {L"Repeat", 1}};
// RowAndColumn (3) is Row (1) and Column (2) put together, and the default 0 is neither of them.
inline constexpr XEKEnumWord kReflectMethod[] = {{L"Column", 2}, {L"Row", 1}, {L"RowAndColumn", 3}};
// The hyphen is part of the word, as only case is ignored: "even-odd" gives 2, but "EvenOdd"
// matches nothing and falls to the default 1, NonZero.
inline constexpr XEKEnumWord kFillRule[] = {{L"NonZero", 1}, {L"Even-Odd", 2}};
// An unknown encoding is taken as UCS-2 (1), not as the first entry, Symbol.
inline constexpr XEKEnumWord kEncoding[] = {{L"Symbol", 0}, {L"UCS-2", 1}, {L"ShiftJIS", 2}, {L"PRC", 3}, {L"Big5", 4}};
inline constexpr XEKEnumWord kFontStyle[] = {{L"Normal", 0}, {L"Italic", 1}};
inline constexpr XEKEnumWord kFontWeight[] = {{L"Normal", 0}, {L"Bold", 1}};
inline constexpr XEKEnumWord kTextAlign[] = {{L"Left", 0}, {L"Right", 1}, {L"Center", 2}, {L"Justify", 3}};
// Text is 0 and also the default, so a piece with an unknown type is treated as a text piece.
inline constexpr XEKEnumWord kPieceType[] = {
    {L"Text", 0},   {L"Graph", 1},  {L"Image", 2},        {L"Table", 3},      {L"List", 4},          {L"Heading", 5},
    {L"Header", 6}, {L"Footer", 7}, {L"FootNote", 8},     {L"TableNote", 9},  {L"FigureNote", 10},   {L"Formula", 11},
    {L"Quote", 12}, {L"Link", 13},  {L"Superscript", 14}, {L"Subscript", 15}, {L"SubParagraph", 16}, {L"Ruby", 17}};
inline constexpr XEKEnumWord kPieceAlign[] = {{L"Left", 0}, {L"Right", 1}, {L"Center", 2}};
// An unknown section type becomes Body, the entry with 0.
inline constexpr XEKEnumWord kSectionType[] = {{L"Body", 0},          {L"Heading", 1},
                                               {L"List", 2},          {L"Table", 3},
                                               {L"Reference", 4},     {L"Acknowledgements", 5},
                                               {L"Bibliography", 6},  {L"Colophon", 7},
                                               {L"CopyrightPage", 8}, {L"Cover", 9},
                                               {L"Dedication", 10},   {L"Epigraph", 11},
                                               {L"Foreword", 12},     {L"Glossary", 13},
                                               {L"Index", 14},        {L"ListOfIllustrations", 15},
                                               {L"ListOfTables", 16}, {L"Notes", 17},
                                               {L"Preface", 18},      {L"TableOfContents", 19},
                                               {L"TitlePage", 20}};
// An unknown marker is 0, outside the table, and so differs from all five real markers.
inline constexpr XEKEnumWord kMarkerType[] = {
    {L"Space", 1}, {L"Tab", 2}, {L"NewLine", 3}, {L"NewParagraph", 4}, {L"NewPage", 5}};
// An unknown word gives Alone, as the converter's default is 1.
inline constexpr XEKEnumWord kWrapping[] = {{L"Around", 0}, {L"Alone", 1}, {L"Follow", 2}};
inline constexpr XEKEnumWord kRubyAlign[] = {
    {L"Center", 0}, {L"Left", 1}, {L"Right", 2}, {L"DistributeLetter", 3}, {L"DistributeSpace", 4}};
inline constexpr XEKEnumWord kRubyPosition[] = {{L"Before", 0}, {L"After", 1}};
// The default 0 stands for none of the three triggers.
inline constexpr XEKEnumWord kTrigger[] = {{L"Click", 1}, {L"Sequence", 2}, {L"Parallel", 3}};
// The default is 3, which no word has. A text such as "45" therefore stores 3, and looking up a
// word for 3 gives null.
inline constexpr XEKEnumWord kRotateType[] = {{L"Auto", 1}, {L"AutoReverse", 2}};
inline constexpr XEKEnumWord kAnimFill[] = {{L"Remove", 0}, {L"Freeze", 1}};
inline constexpr XEKEnumWord kAnimAdditive[] = {{L"Replace", 0}, {L"Sum", 1}};
inline constexpr XEKEnumWord kAnimAccumulate[] = {{L"None", 0}, {L"Sum", 1}};
// An unknown word gives Speaker, the first entry, because the default is 1.
inline constexpr XEKEnumWord kIconType[] = {{L"Speaker", 1}, {L"Song", 2}};
// With the default 1, the single word splits the values in two: Push is 0 and any other text is 1.
inline constexpr XEKEnumWord kHighlighting[] = {{L"Push", 0}};
// Shared by check boxes and radio buttons, with different defaults: an unknown shape is
// SolidSquare (1) for the first and SolidCircle (0) for the second. A change to this table affects
// both.
inline constexpr XEKEnumWord kCheckBoxShape[] = {
    {L"SolidCircle", 0}, {L"SolidSquare", 1}, {L"SunkenCircle", 2}, {L"SunkenSquare", 3}};
inline constexpr XEKEnumWord kCheckBoxMark[] = {{L"Check", 0}, {L"Cross", 1}, {L"Star", 2}, {L"Circle", 3}};
// Has no Circle, but the converter's default is 3, the number Circle has in kCheckBoxMark.
// "Circle" thus still stores 3, as does any unknown word, while a lookup of 3 in this table finds
// no word.
inline constexpr XEKEnumWord kRadioMark[] = {{L"Check", 0}, {L"Cross", 1}, {L"Star", 2}};
// The text is compared with these words, but every outcome stores the
// default.
inline constexpr XEKEnumWord kContentType[] = {{L"XHTML", 0}};
inline constexpr XEKEnumWord kLanguageType[] = {{L"JavaScript", 0}};
inline constexpr XEKEnumWord kCertificationType[] = {{L"X509", 1}};
// An unknown algorithm is stored as 0, a number no entry uses, so it can still be told apart from
// the known ones.
inline constexpr XEKEnumWord kAlgorithm[] = {{L"MD5", 1},         {L"SHA-1", 2}, {L"SHA-256", 3}, {L"AES-128-CTR", 4},
                                             {L"AES-128-CBC", 5}, {L"ECDSA", 6}, {L"RSA", 7}};
// Binary is also the default, so only the word Standard changes the result.
inline constexpr XEKEnumWord kSignatureType[] = {{L"Binary", 1}, {L"Standard", 2}};
} // namespace XEKWords

using CXEKDestTypeConverter = CXEKEnumConverter<XEKWords::kDestType, 0>;
using CXEKAnnotTypeConverter = CXEKEnumConverter<XEKWords::kAnnotType, 0>;
using CXEKEventConverter = CXEKEnumConverter<XEKWords::kEvent, 0>;
using CXEKHighlightModeConverter = CXEKEnumConverter<XEKWords::kHighlightMode, 0>;
using CXEKOSTypeConverter = CXEKEnumConverter<XEKWords::kOSType, 0>;
using CXEKMediaOperatorConverter = CXEKEnumConverter<XEKWords::kMediaOperator, 0>;
using CXEKBorderTypeConverter = CXEKEnumConverter<XEKWords::kBorderType, 1>;
using CXEKAppearanceConverter = CXEKEnumConverter<XEKWords::kAppearance, 0>;
using CXEKHAlignConverter = CXEKEnumConverter<XEKWords::kHAlign, 0>;
using CXEKVAlignConverter = CXEKEnumConverter<XEKWords::kVAlign, 1>;
using CXEKLayoutConverter = CXEKEnumConverter<XEKWords::kLayout, 2>;
using CXEKReflowFlagConverter = CXEKEnumConverter<XEKWords::kReflowFlag, 0>;
using CXEKPhysicalModelConverter = CXEKEnumConverter<XEKWords::kPhysicalModel, 0>;
using CXEKProfileConverter = CXEKEnumConverter<XEKWords::kProfile, 0>;
using CXEKReadingModeConverter = CXEKEnumConverter<XEKWords::kReadingMode, 0>;
using CXEKScreenSizeConverter = CXEKEnumConverter<XEKWords::kScreenSize, 2>;
using CXEKZOrderTypeConverter = CXEKEnumConverter<XEKWords::kZOrderType, 0>;
using CXEKNumberStyleConverter = CXEKEnumConverter<XEKWords::kNumberStyle, 0>;
using CXEKColorSpaceTypeConverter = CXEKEnumConverter<XEKWords::kColorSpaceType, 0>;
using CXEKMapTypeConverter = CXEKEnumConverter<XEKWords::kMapType, 0>;
using CXEKReflectMethodConverter = CXEKEnumConverter<XEKWords::kReflectMethod, 0>;
using CXEKFillRuleConverter = CXEKEnumConverter<XEKWords::kFillRule, 1>;
using CXEKEncodingConverter = CXEKEnumConverter<XEKWords::kEncoding, 1>;
using CXEKFontStyleConverter = CXEKEnumConverter<XEKWords::kFontStyle, 0>;
using CXEKFontWeightConverter = CXEKEnumConverter<XEKWords::kFontWeight, 0>;
using CXEKTextAlignConverter = CXEKEnumConverter<XEKWords::kTextAlign, 0>;
using CXEKPieceTypeConverter = CXEKEnumConverter<XEKWords::kPieceType, 0>;
using CXEKPieceAlignConverter = CXEKEnumConverter<XEKWords::kPieceAlign, 0>;
using CXEKSectionTypeConverter = CXEKEnumConverter<XEKWords::kSectionType, 0>;
using CXEKMarkerTypeConverter = CXEKEnumConverter<XEKWords::kMarkerType, 0>;
using CXEKWrappingConverter = CXEKEnumConverter<XEKWords::kWrapping, 1>;
using CXEKRubyAlignConverter = CXEKEnumConverter<XEKWords::kRubyAlign, 0>;
using CXEKRubyPositionConverter = CXEKEnumConverter<XEKWords::kRubyPosition, 0>;
using CXEKTriggerConverter = CXEKEnumConverter<XEKWords::kTrigger, 0>;
using CXEKRotateTypeConverter = CXEKEnumConverter<XEKWords::kRotateType, 3>;
using CXEKAnimFillConverter = CXEKEnumConverter<XEKWords::kAnimFill, 0>;
using CXEKAnimAdditiveConverter = CXEKEnumConverter<XEKWords::kAnimAdditive, 0>;
using CXEKAnimAccumulateConverter = CXEKEnumConverter<XEKWords::kAnimAccumulate, 0>;
using CXEKIconTypeConverter = CXEKEnumConverter<XEKWords::kIconType, 1>;
using CXEKHighlightingConverter = CXEKEnumConverter<XEKWords::kHighlighting, 1>;
using CXEKCheckBoxShapeConverter = CXEKEnumConverter<XEKWords::kCheckBoxShape, 1>;
using CXEKCheckBoxMarkConverter = CXEKEnumConverter<XEKWords::kCheckBoxMark, 0>;
using CXEKRadioShapeConverter = CXEKEnumConverter<XEKWords::kCheckBoxShape, 0>;
using CXEKRadioMarkConverter = CXEKEnumConverter<XEKWords::kRadioMark, 3>;
using CXEKContentTypeConverter = CXEKEnumConverter<XEKWords::kContentType, 0>;
using CXEKLanguageTypeConverter = CXEKEnumConverter<XEKWords::kLanguageType, 0>;
using CXEKAlgorithmConverter = CXEKEnumConverter<XEKWords::kAlgorithm, 0>;
using CXEKCertificationTypeConverter = CXEKEnumConverter<XEKWords::kCertificationType, 1>;
using CXEKSignatureTypeConverter = CXEKEnumConverter<XEKWords::kSignatureType, 1>;
