/*
 * Writes a form control as XML: the attributes of its element first, then the child elements, with
 * values a reader would assume anyway mostly left out. WriteContent passes the companion to
 * XEKWriteFormControl, which finds the control behind it, and CControlWriter then picks the layout
 * by control type. The control's own start and end tags belong to the caller, as a radio group
 * shows when it wraps each radio. The first failing step ends the writing with its code and leaves
 * elements open, so a caller must not go on with that output. A control whose loadCheck is set is
 * excused from several of the checks, so that it can be saved as it was read. Image and Shading
 * are written only if XEKResolveControlBackgrounds has found them beforehand.
 */
#include "Engine/VELM/Interactive/FormControlWrite.h"

#include <cmath>

#include "Engine/VELM/Binding/Converters.h"
#include "Engine/VELM/Interactive/FormControl.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/Resources/ColorSpace.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "Engine/VELM/XML/XMLWriter.h"

using EngineResult::Propagate;
using namespace XEKFormControlWrite;
using namespace XEKControlRecordsWrite;

namespace {

using EngineResult::kOk;
// Stands for a null argument as well as for a companion without a form control or a control type
// that has no layout.
constexpr int kMissing = EngineResult::kInvalidArgument;

// Writes one step; a writer failure becomes the step's location.
#define XEK_STEP(call, location)                                                                                       \
    do {                                                                                                               \
        if (const int stepResult = (call); stepResult != kOk)                                                          \
            return Propagate(stepResult, location);                                                                    \
    } while (0)

// The colour's text form; the two forms controls carry nearly always go
// straight through the writer's own formatters (a control writes ten or so
// colours, and a wide printf for each is most of its cost).
int WriteColorAttribute(CXMLWriter& writer, const wchar_t* name, const CColorValue& color)
{
    // An RGB or ARGB colour without components does not qualify for the short way and takes the
    // text form below, like the other kinds.
    const int kind = color.GetKind();
    if ((kind == CColorValue::kRGB || kind == CColorValue::kARGB) && color.GetCount() > 0) {
        const ColorBytes& bytes = color.GetColor();
        int result = writer.StartAttribute(name);
        if (result == kOk) {
            if (kind == CColorValue::kRGB) {
                // Alpha is dropped here: a colour of this kind is written as three components,
                // while the ARGB branch puts alpha in front of them.
                const int32_t rgb[3] = {bytes.red, bytes.green, bytes.blue};
                result = writer.WriteRGBComponents(rgb);
            } else {
                const int32_t argb[4] = {bytes.alpha, bytes.red, bytes.green, bytes.blue};
                result = writer.WriteARGB(argb);
            }
        }
        // The attribute is closed only after its value went out; otherwise the earlier failure is
        // the one returned.
        return result == kOk ? writer.EndAttribute() : result;
    }
    CWideString text;
    XEKColorText(color, text);
    return WriteTextAttribute(writer, name, text);
}

int WriteWordAttribute(CXMLWriter& writer, const wchar_t* name, const wchar_t* word)
{
    // Each call runs only if the one before it succeeded, so the result is always that of the
    // first failure. The box and ID helpers below work the same way.
    int result = writer.StartAttribute(name);
    if (result == kOk)
        result = writer.WriteTextW(word, -1, 0);
    if (result == kOk)
        result = writer.EndAttribute();
    return result;
}

int WriteBoxAttribute(CXMLWriter& writer, const wchar_t* name, const CDoubleRect& box)
{
    int result = writer.StartAttribute(name);
    if (result == kOk)
        result = writer.WriteRect(&box);
    if (result == kOk)
        result = writer.EndAttribute();
    return result;
}

int WriteControlIdChild(CXMLWriter& writer, const wchar_t* name, int32_t id)
{
    // Gives a child such as <Image>12</Image>, with the ID as the element's text.
    int result = writer.StartElement(name);
    if (result == kOk)
        result = writer.WriteInt(id);
    if (result == kOk)
        result = writer.EndElement(name);
    return result;
}

// The word a border or side Type is written as: null for the default
// "Solid", which is left out.
int TypeWord(int32_t type, const wchar_t** word)
{
    // The range is checked before the word table is asked. On failure the caller's word is left
    // untouched.
    if (type < 0 || type > 2)
        return EngineResult::kFailed;
    *word = type == 1 ? nullptr : XEKEnumWordOf(type, XEKWords::kBorderType);
    return kOk;
}

int WriteTypeAttribute(CXMLWriter& writer, int32_t type, int bad, int step)
{
    // Two codes come in because there are two ways to fail: "bad" for a type outside 0 to 2,
    // "step" for a writer that could not write the word.
    const wchar_t* word = nullptr;
    if (TypeWord(type, &word) != kOk)
        return bad;
    if (word != nullptr)
        XEK_STEP(WriteWordAttribute(writer, L"Type", word), step);
    return kOk;
}

int WriteSideChild(CXMLWriter& writer, const wchar_t* name, const XEKBorderSide* side)
{
    // A missing side writes nothing and counts as success. A failure inside the side is passed up
    // with kWriteSide as this step's location.
    return side != nullptr ? Propagate(XEKWriteBorderSide(name, side, &writer), kWriteSide) : kOk;
}

// The pieces of a control's element, each writing one step of its layout.
class CControlWriter {
public:
    CControlWriter(CXEKGraphicUnitElement& element, CXMLWriter& writer, int32_t profile, int32_t version)
        : m_element(element), m_writer(writer), m_profile(profile), m_version(version)
    {
    }

    int Write(CXEKFormControl& control);

private:
    // Each kind calls WriteShared first and WriteCaption after its last attribute, because
    // WriteCaption opens the first child elements.
    int WriteShared(CXEKFormControl& control);
    int WriteCaption(CXEKFormControl& control);
    int WriteBinding(const CXEKFormControl& control);
    int WriteFlag(const wchar_t* name, bool value, int step);
    int WriteInputArea(const CXEKFieldControl& control);
    int WriteFieldChildren(const CXEKFieldControl& control);
    int WriteButton(CXEKButton& button);
    int WriteImageField(CXEKImageField& field);
    int WriteCheckBox(CXEKCheckBox& box);
    int WriteRadioGroup(CXEKRadioGroup& group);
    int WriteRadio(CXEKRadio& radio);
    int WriteTextField(CXEKTextField& field);
    int WriteRichTextField(CXEKRichTextField& field);
    int WriteList(CXEKListControl& list);
    int WriteShapeAndMark(int32_t shape, int32_t mark, bool (*writeShape)(int32_t), bool (*writeMark)(int32_t));

    // Kept by reference, as is the writer, so this object must not outlive the call that made it.
    // The attributes and children common to all graphic units are written through this companion.
    CXEKGraphicUnitElement& m_element;
    CXMLWriter& m_writer;
    // Profile and version are not looked at here; they are handed on to the companions that write
    // the common parts, the caption objects and the radios.
    int32_t m_profile;
    int32_t m_version;
};

// Steps 1 to 6 of every element: the graphic unit's attributes, the shared
// control attributes, then (after the kind's attributes, which the caller
// writes in between) the unit's children, the caption, border and
// background.
int CControlWriter::WriteShared(CXEKFormControl& control)
{
    if (const int result = m_element.WriteCommonAttributes(&m_writer, m_profile, m_version); result != kOk)
        return result;
    // A control kept after failing its size check is written with the
    // size it was read with.
    if ((!(control.width > 0.0) || !(control.height > 0.0)) && control.loadCheck == 0)
        return kBadSize;
    // The check above is phrased as "not greater than zero" so that it turns away NaN as well as
    // zero and negative sizes. With loadCheck set, even such a size is written unchanged.
    XEK_STEP(WriteRealAttribute(m_writer, L"Width", control.width), kWriteWidth);
    XEK_STEP(WriteRealAttribute(m_writer, L"Height", control.height), kWriteHeight);
    // Only a disabled control says so, and the two texts below are written only if they are not
    // empty.
    if (control.disabled)
        XEK_STEP(WriteBoolAttribute(m_writer, L"Disabled", true), kWriteDisabled);
    if (!control.styleName.IsEmpty())
        XEK_STEP(WriteTextAttribute(m_writer, L"StyleName", control.styleName), kWriteStyleName);
    if (!control.promptText.IsEmpty())
        XEK_STEP(WriteTextAttribute(m_writer, L"PromptText", control.promptText), kWritePromptText);
    return kOk;
}

int CControlWriter::WriteCaption(CXEKFormControl& control)
{
    // Child elements start here. An attribute written after this point would come too late for the
    // control's start tag.
    if (const int result = m_element.WriteCommonChildren(&m_writer, m_profile, m_version); result != kOk)
        return result;
    // The Caption element is written even if the control has no caption objects; it is then empty.
    XEK_STEP(m_writer.StartElement(L"Caption"), kWriteCaptionStart);
    if (control.caption.textObj != nullptr) {
        for (CXEKPageObject* object : *control.caption.textObj) {
            if (object == nullptr)
                continue;
            // Each caption object writes its content through its own companion, which is made here
            // if need be. Null therefore means memory ran out, unlike a null entry in the list,
            // which is just passed over.
            CXEKPageObjectElement* element = object->EnsureElement();
            if (element == nullptr)
                return EngineResult::kOutOfMemory;
            XEK_STEP(m_writer.StartElement(L"TextObj"), kWriteTextObjStart);
            XEK_STEP(element->WriteContent(&m_writer, m_profile, m_version), kWriteTextObj);
            XEK_STEP(m_writer.EndElement(L"TextObj"), kWriteTextObjEnd);
        }
    }
    XEK_STEP(m_writer.EndElement(L"Caption"), kWriteCaptionEnd);
    if (control.border != nullptr)
        XEK_STEP(XEKWriteControlBorder(L"Border", control.border, &m_writer), kWriteBorder);
    if (control.background != nullptr)
        XEK_STEP(XEKWriteControlBackground(L"Background", control.background, &m_writer), kWriteBackground);
    return kOk;
}

int CControlWriter::WriteBinding(const CXEKFormControl& control)
{
    // A control kept with a failed check may have no Binding. It is then written with an empty
    // attribute instead of stopping the save.
    if (control.binding.IsEmpty() && control.loadCheck == 0)
        return kNoBinding;
    XEK_STEP(WriteTextAttribute(m_writer, L"Binding", control.binding), kWriteBinding);
    return kOk;
}

int CControlWriter::WriteFlag(const wchar_t* name, bool value, int step)
{
    if (value)
        XEK_STEP(WriteBoolAttribute(m_writer, name, true), step);
    return kOk;
}

int CControlWriter::WriteInputArea(const CXEKFieldControl& control)
{
    XEK_STEP(WriteBoxAttribute(m_writer, L"UIBoundary", control.uiBoundary), kWriteUIBoundary);
    return kOk;
}

int CControlWriter::WriteFieldChildren(const CXEKFieldControl& control)
{
    // These children follow the caption, so the callers run WriteCaption first. The border comes
    // before the background, as it does for the control itself.
    if (control.uiBorder != nullptr)
        XEK_STEP(XEKWriteControlBorder(L"UIBorder", control.uiBorder, &m_writer), kWriteUIBorder);
    if (control.uiBackground != nullptr)
        XEK_STEP(XEKWriteControlBackground(L"UIBackground", control.uiBackground, &m_writer), kWriteUIBackground);
    return kOk;
}

int CControlWriter::WriteShapeAndMark(int32_t shape, int32_t mark, bool (*writeShape)(int32_t),
                                      bool (*writeMark)(int32_t))
{
    // The two tests say which values are worth writing for the kind at hand. A value they turn
    // down is left out silently, be it the kind's usual one or one without a word; a border type
    // out of range, by contrast, is an error.
    if (writeShape(shape))
        XEK_STEP(WriteWordAttribute(m_writer, L"Shape", XEKEnumWordOf(shape, XEKWords::kCheckBoxShape)), kWriteShape);
    if (writeMark(mark))
        XEK_STEP(WriteWordAttribute(m_writer, L"Mark", XEKEnumWordOf(mark, XEKWords::kCheckBoxMark)), kWriteMark);
    return kOk;
}

// Passes a failure on unchanged, where XEK_STEP would add a location. It is meant for the writers
// here that already return a code of their own.
#define XEK_RUN(call)                                                                                                  \
    do {                                                                                                               \
        if (const int runResult = (call); runResult != kOk)                                                            \
            return runResult;                                                                                          \
    } while (0)

int CControlWriter::WriteButton(CXEKButton& button)
{
    XEK_RUN(WriteShared(button));
    // "Inverted" is what an absent attribute reads as; only "Push" is said.
    if (button.highlighting == 0)
        XEK_STEP(WriteWordAttribute(m_writer, L"Highlighting", L"Push"), kWriteHighlighting);
    return WriteCaption(button);
}

int CControlWriter::WriteImageField(CXEKImageField& field)
{
    // The order holds for every field kind: shared attributes, Binding, input area, the kind's own
    // attributes, and only then the children.
    XEK_RUN(WriteShared(field));
    XEK_RUN(WriteBinding(field));
    XEK_RUN(WriteInputArea(field));
    XEK_RUN(WriteFlag(L"ScaleToFit", field.scaleToFit, kWriteFlag));
    XEK_RUN(WriteFlag(L"Anisotropic", field.anisotropic, kWriteFlag));
    XEK_RUN(WriteCaption(field));
    return WriteFieldChildren(field);
}

int CControlWriter::WriteCheckBox(CXEKCheckBox& box)
{
    XEK_RUN(WriteShared(box));
    XEK_RUN(WriteBinding(box));
    XEK_RUN(WriteInputArea(box));
    // A check box leaves out shape 1 and mark 0, whereas a radio leaves out shape 0 and mark 3.
    // The word tables are the same, so the tests must not be swapped or merged. They capture
    // nothing, which is what lets them be passed as plain function pointers.
    XEK_RUN(WriteShapeAndMark(
        box.shape, box.mark, [](int32_t shape) { return shape == 0 || shape == 2 || shape == 3; },
        [](int32_t mark) { return mark >= 1 && mark <= 3; }));
    XEK_RUN(WriteFlag(L"AllowNeutral", box.allowNeutral, kWriteFlag));
    // Each state text is left out where it would read back as itself.
    const struct {
        const wchar_t* name;
        // A reference, so the table copies no strings; it is valid only as long as the check box
        // is.
        const CWideString& value;
        const wchar_t* fallback;
    } states[] = {{L"OnValue", box.onValue, L"True"},
                  {L"OffValue", box.offValue, L"False"},
                  {L"NeutralValue", box.neutralValue, L"Neutral"}};
    // An OnValue of "Yes" is written, while "True" or an empty text is not.
    for (const auto& state : states)
        if (!state.value.IsEmpty() && state.value != state.fallback)
            XEK_STEP(WriteTextAttribute(m_writer, state.name, state.value), kWriteStateValue);
    XEK_RUN(WriteCaption(box));
    return WriteFieldChildren(box);
}

int CControlWriter::WriteRadioGroup(CXEKRadioGroup& group)
{
    XEK_RUN(WriteShared(group));
    XEK_RUN(WriteBinding(group));
    const bool empty = group.radio == nullptr || group.radio->empty();
    if (empty && group.loadCheck == 0)
        return kRadioGroupWithoutRadio;
    // The caption goes before the radios. A group kept without radios ends after it.
    XEK_RUN(WriteCaption(group));
    if (empty)
        return kOk;
    for (CXEKRadio* radio : *group.radio) {
        if (radio == nullptr)
            continue;
        // The cast gives null both when no companion could be made and when it is not a graphic
        // unit's. Both are reported as out of memory.
        auto* element = dynamic_cast<CXEKGraphicUnitElement*>(radio->GetElement());
        if (element == nullptr)
            return EngineResult::kOutOfMemory;
        XEK_STEP(m_writer.StartElement(L"Radio"), kWriteRadioStart);
        // This leads back through XEKWriteFormControl to WriteRadio, with the radio's own
        // companion in place of the group's.
        XEK_STEP(element->WriteContent(&m_writer, m_profile, m_version), kWriteRadio);
        XEK_STEP(m_writer.EndElement(L"Radio"), kWriteRadioEnd);
    }
    return kOk;
}

int CControlWriter::WriteRadio(CXEKRadio& radio)
{
    // No Binding is written here: the group carries the one its radios share.
    XEK_RUN(WriteShared(radio));
    XEK_RUN(WriteInputArea(radio));
    XEK_STEP(WritePointAttribute(m_writer, L"Pos", radio.pos.x, radio.pos.y), kWritePos);
    if (radio.value.IsEmpty())
        return kRadioWithoutValue;
    XEK_STEP(WriteTextAttribute(m_writer, L"Value", radio.value), kWriteValue);
    // Shapes 1 to 3 and marks 0 to 2 are written; see the check box for how the two kinds differ.
    XEK_RUN(WriteShapeAndMark(
        radio.shape, radio.mark, [](int32_t shape) { return shape >= 1 && shape <= 3; },
        [](int32_t mark) { return mark >= 0 && mark <= 2; }));
    XEK_RUN(WriteCaption(radio));
    return WriteFieldChildren(radio);
}

int CControlWriter::WriteTextField(CXEKTextField& field)
{
    XEK_RUN(WriteShared(field));
    XEK_RUN(WriteBinding(field));
    XEK_RUN(WriteInputArea(field));
    const struct {
        const wchar_t* name;
        bool value;
    } flags[] = {{L"EchoChar", field.echoChar},         {L"ReadOnly", field.readOnly}, {L"NumberOnly", field.numberOnly},
                 {L"MultipleLine", field.multipleLine}, {L"Vertical", field.vertical}, {L"RightToLeft", field.rightToLeft}};
    // A flag that is false writes nothing, so a plain text field carries none of the six.
    for (const auto& flag : flags)
        XEK_RUN(WriteFlag(flag.name, flag.value, kWriteFlag));
    // Spacing within 0.0001 of 1 counts as single and is left out: 1.00005 is not written, 1.5 is.
    // Zero, negative and NaN spacing fail the first test and are left out too.
    if (field.lineSpacing > 0.0 && std::fabs(field.lineSpacing - 1.0) > 1e-4)
        XEK_STEP(WriteRealAttribute(m_writer, L"LineSpacing", field.lineSpacing), kWriteLineSpacing);
    // A negative number means no limit is written. Zero is a limit like any other and is written.
    if (field.maxChars >= 0)
        XEK_STEP(WriteIntAttribute(m_writer, L"MaxChars", field.maxChars), kWriteMaxChars);
    XEK_RUN(WriteCaption(field));
    XEK_RUN(WriteFieldChildren(field));
    // The text style is the last child, after the input area's border and background.
    if (field.textStyle != nullptr)
        XEK_STEP(XEKWriteControlTextStyle(L"TextStyle", field.textStyle, &m_writer), kWriteTextStyle);
    return kOk;
}

int CControlWriter::WriteRichTextField(CXEKRichTextField& field)
{
    XEK_RUN(WriteShared(field));
    XEK_RUN(WriteBinding(field));
    XEK_RUN(WriteInputArea(field));
    // ContentType has one word, the default, so it is never said.
    XEK_RUN(WriteFlag(L"ReadOnly", field.readOnly, kWriteFlag));
    XEK_RUN(WriteFlag(L"MultipleLine", field.multipleLine, kWriteFlag));
    XEK_RUN(WriteCaption(field));
    return WriteFieldChildren(field);
}

int CControlWriter::WriteList(CXEKListControl& list)
{
    // This decides the error code and also which class the list is cast to below, so the type
    // reported must match the real class.
    const bool dropdown = list.GetControlType() == CXEKFormControl::kDropdownList;
    const int noItems = dropdown ? kDropdownWithoutItems : kListBoxWithoutItems;
    XEK_RUN(WriteShared(list));
    XEK_RUN(WriteBinding(list));
    XEK_STEP(WriteBoxAttribute(m_writer, L"UIBoundary", list.uiBoundary), kWriteUIBoundary);
    // A list is read-only unless it says "false"; a list box selects one
    // item unless it says otherwise.
    if (dropdown) {
        if (!static_cast<CXEKDropdownList&>(list).readOnly)
            XEK_STEP(WriteBoolAttribute(m_writer, L"ReadOnly", false), kWriteListFlag);
    } else if (static_cast<CXEKListBox&>(list).multipleSelection) {
        XEK_STEP(WriteBoolAttribute(m_writer, L"MultipleSelection", true), kWriteListFlag);
    }
    const CXEKListItems* items = list.items;
    // A list needs an Items part, a height that is not negative and at least one entry. Zero is
    // accepted as a height.
    const bool usable = items != nullptr && items->itemHeight >= 0.0 && items->item != nullptr && !items->item->empty();
    if (!usable && list.loadCheck == 0)
        return noItems;
    XEK_RUN(WriteCaption(list));
    // For a list kept with a failed check, whatever is there is written: an Items element without
    // entries, a negative height as it was read, or no Items at all.
    if (items != nullptr) {
        XEK_STEP(m_writer.StartElement(L"Items"), kWriteItemsStart);
        XEK_STEP(WriteRealAttribute(m_writer, L"ItemHeight", items->itemHeight), kWriteItemHeight);
        if (items->item != nullptr) {
            for (const CXEKListItem* item : *items->item) {
                if (item == nullptr)
                    continue;
                XEK_STEP(m_writer.StartElement(L"Item"), kWriteItem);
                XEK_STEP(WriteTextAttribute(m_writer, L"ItemText", item->itemText), kWriteItem);
                // ItemText is written for each item, even when empty, but an empty ItemValue is
                // left out.
                if (!item->itemValue.IsEmpty())
                    XEK_STEP(WriteTextAttribute(m_writer, L"ItemValue", item->itemValue), kWriteItem);
                XEK_STEP(m_writer.EndElement(L"Item"), kWriteItem);
            }
        }
        XEK_STEP(m_writer.EndElement(L"Items"), kWriteItemsEnd);
    }
    if (list.inputFieldBorder != nullptr)
        XEK_STEP(XEKWriteControlBorder(L"InputFieldBorder", list.inputFieldBorder, &m_writer), kWriteInputFieldBorder);
    if (list.inputFieldBackground != nullptr)
        XEK_STEP(XEKWriteControlBackground(L"InputFieldBackground", list.inputFieldBackground, &m_writer),
                 kWriteInputFieldBackground);
    if (list.textStyle != nullptr)
        XEK_STEP(XEKWriteControlTextStyle(L"TextStyle", list.textStyle, &m_writer), kWriteTextStyle);
    return kOk;
}

int CControlWriter::Write(CXEKFormControl& control)
{
    // The casts below are unchecked, so GetControlType has to agree with the object's class. A new
    // kind needs its own case here, or it ends in the default and fails.
    switch (control.GetControlType()) {
    case CXEKFormControl::kButton:
        return WriteButton(static_cast<CXEKButton&>(control));
    case CXEKFormControl::kImageField:
        return WriteImageField(static_cast<CXEKImageField&>(control));
    case CXEKFormControl::kCheckBox:
        return WriteCheckBox(static_cast<CXEKCheckBox&>(control));
    case CXEKFormControl::kRadioGroup:
        return WriteRadioGroup(static_cast<CXEKRadioGroup&>(control));
    case CXEKFormControl::kRadio:
        return WriteRadio(static_cast<CXEKRadio&>(control));
    case CXEKFormControl::kTextField:
        return WriteTextField(static_cast<CXEKTextField&>(control));
    case CXEKFormControl::kRichTextField:
        return WriteRichTextField(static_cast<CXEKRichTextField&>(control));
    case CXEKFormControl::kDropdownList:
    case CXEKFormControl::kListBox:
        return WriteList(static_cast<CXEKListControl&>(control));
    default:
        return kMissing;
    }
}

void ResolveBackground(CXEKControlAppearance* background, const CXEKResourceContainer* resources)
{
    if (background == nullptr)
        return;
    // The pointer is set again on each call, to null if the ID is 0 or the lookup finds nothing.
    // The writer goes by this pointer, so an ID that was not found is not written out.
    background->imageObject =
        background->image != 0 ? FindResourceInChain(resources, background->image, kXEKKindImage) : nullptr;
    background->shadingObject =
        background->shading != 0 ? FindResourceInChain(resources, background->shading, kXEKKindShading) : nullptr;
}

} // namespace

int XEKWriteBorderSide(const wchar_t* name, const XEKBorderSide* side, CXMLWriter* writer)
{
    if (name == nullptr || side == nullptr || writer == nullptr)
        return kMissing;
    XEK_STEP(writer->StartElement(name), kWriteSideStart);
    XEK_STEP(WriteRealAttribute(*writer, L"LineWidth", side->lineWidth), kWriteSideLineWidth);
    XEK_STEP(WriteColorAttribute(*writer, L"Color", side->color), kWriteSideColor);
    // The type writer already returns the code of the case that failed, so no further location is
    // added.
    XEK_RUN(WriteTypeAttribute(*writer, side->type, kBadSideType, kWriteSideType));
    XEK_STEP(writer->EndElement(name), kWriteSideEnd);
    return kOk;
}

int XEKWriteControlBorder(const wchar_t* name, const CXEKTextAppearance* border, CXMLWriter* writer)
{
    if (name == nullptr || border == nullptr || writer == nullptr)
        return kMissing;
    XEK_STEP(writer->StartElement(name), kWriteBorderStart);
    // Values 0 to 2 are allowed and 0 is left out. Anything else ends the writing after the start
    // tag has gone out.
    if (border->appearance < 0 || border->appearance > 2)
        return kBadAppearance;
    if (border->appearance != 0)
        XEK_STEP(WriteWordAttribute(*writer, L"Appearance", XEKEnumWordOf(border->appearance, XEKWords::kAppearance)),
                 kWriteAppearance);
    XEK_STEP(WriteRealAttribute(*writer, L"LineWidth", border->lineWidth), kWriteLineWidth);
    XEK_STEP(WriteColorAttribute(*writer, L"Color", border->color), kWriteColor);
    XEK_RUN(WriteTypeAttribute(*writer, border->type, kBadType, kWriteType));
    // The sides always come in this order after the border's own attributes. A side that is null
    // is skipped.
    XEK_RUN(WriteSideChild(*writer, L"Top", border->top));
    XEK_RUN(WriteSideChild(*writer, L"Bottom", border->bottom));
    XEK_RUN(WriteSideChild(*writer, L"Left", border->left));
    XEK_RUN(WriteSideChild(*writer, L"Right", border->right));
    XEK_STEP(writer->EndElement(name), kWriteBorderEnd);
    return kOk;
}

int XEKWriteControlBackground(const wchar_t* name, const CXEKControlAppearance* background, CXMLWriter* writer)
{
    if (name == nullptr || background == nullptr || writer == nullptr)
        return kMissing;
    XEK_STEP(writer->StartElement(name), kWriteBackgroundStart);
    // An Index read with the colour is not written: the Value says it all.
    if (background->color.value != nullptr) {
        // The three steps of the colour share one location, so the code tells that the colour
        // failed but not at which step.
        XEK_STEP(writer->StartElement(L"Color"), kWriteFillColor);
        XEK_STEP(WriteColorAttribute(*writer, L"Value", *background->color.value), kWriteFillColor);
        XEK_STEP(writer->EndElement(L"Color"), kWriteFillColor);
    }
    // The resolved object decides whether the child is written, while its text is the stored ID. A
    // background that was never resolved loses its Image and Shading here.
    if (background->imageObject != nullptr)
        XEK_STEP(WriteControlIdChild(*writer, L"Image", background->image), kWriteImage);
    if (background->shadingObject != nullptr)
        XEK_STEP(WriteControlIdChild(*writer, L"Shading", background->shading), kWriteShading);
    XEK_STEP(writer->EndElement(name), kWriteBackgroundEnd);
    return kOk;
}

int XEKWriteControlTextStyle(const wchar_t* name, const CXEKControlTextStyle* style, CXMLWriter* writer)
{
    if (name == nullptr || style == nullptr || writer == nullptr)
        return kMissing;
    XEK_STEP(writer->StartElement(name), kWriteStyleStart);
    // Alignment 0 is left out and 1 to 3 are written as words.
    if (style->hAlign < 0 || style->hAlign > 3)
        return kBadHAlign;
    if (style->hAlign != 0)
        XEK_STEP(WriteWordAttribute(*writer, L"HAlign", XEKEnumWordOf(style->hAlign, XEKWords::kHAlign)), kWriteHAlign);
    if (style->vAlign < 0 || style->vAlign > 2)
        return kBadVAlign;
    // Here the value left out is 1, not 0 as for HAlign: a vertical alignment of 0 or 2 is
    // written.
    if (style->vAlign != 1)
        XEK_STEP(WriteWordAttribute(*writer, L"VAlign", XEKEnumWordOf(style->vAlign, XEKWords::kVAlign)), kWriteVAlign);
    // An empty font name is left out, though a reader then reports the
    // attribute missing: there is no name to give.
    if (!style->font.IsEmpty())
        XEK_STEP(WriteTextAttribute(*writer, L"Font", style->font), kWriteFont);
    XEK_STEP(WriteRealAttribute(*writer, L"Size", style->size), kWriteSize);
    XEK_STEP(WriteColorAttribute(*writer, L"Color", style->color), kWriteStyleColor);
    XEK_STEP(writer->EndElement(name), kWriteStyleEnd);
    return kOk;
}

int XEKWriteFormControl(CXEKGraphicUnitElement& element, CXMLWriter* writer, int32_t profile, int32_t version)
{
    if (writer == nullptr)
        return kMissing;
    // A companion whose owner is missing or is no form control ends in an error before anything is
    // written.
    auto* control = dynamic_cast<CXEKFormControl*>(element.GetOwner());
    if (control == nullptr)
        return kMissing;
    return CControlWriter(element, *writer, profile, version).Write(*control);
}

void XEKResolveControlBackgrounds(CXEKFormControl& control, const CXEKResourceContainer* resources)
{
    // Called while a control loads, before its other checks run. It has to be called again if an
    // image or shading ID changes later, or the writer would go by the old lookup.
    ResolveBackground(control.background, resources);
    // The casts are separate tests and not alternatives, so each extra background that the
    // control's class has is resolved.
    if (auto* field = dynamic_cast<CXEKFieldControl*>(&control))
        ResolveBackground(field->uiBackground, resources);
    if (auto* list = dynamic_cast<CXEKListControl*>(&control))
        ResolveBackground(list->inputFieldBackground, resources);
    // The radios' backgrounds are resolved with the group's resources, each radio going through
    // this same function.
    if (auto* group = dynamic_cast<CXEKRadioGroup*>(&control); group != nullptr && group->radio != nullptr)
        for (CXEKRadio* radio : *group->radio)
            if (radio != nullptr)
                XEKResolveControlBackgrounds(*radio, resources);
}

// Writes only what belongs inside the control's element; the caller writes the start tag before
// this and the end tag after it.
int CXEKFormControlElement::WriteContent(CXMLWriter* writer, int32_t profile, int32_t version)
{
    return XEKWriteFormControl(*this, writer, profile, version);
}

#undef XEK_RUN
#undef XEK_STEP
