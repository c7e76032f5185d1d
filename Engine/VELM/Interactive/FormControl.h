// The form controls of a book's resources: push buttons, image fields, check
// boxes, radio groups with their radios, text fields, rich-text fields,
// drop-down lists and list boxes. Each is a graphic unit with a box of its
// own size, a caption of text objects, and the borders, fills and text
// styles of its box and of its input area. The values a control shows live
// in the forms of the Forms part, named by the control's Binding.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/ColorValue.h"
#include "Engine/Base/DoubleRect.h"
#include "Engine/Base/DoubleVector.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/Resources/ColorEntry.h"
#include "Engine/VELM/PageContent/Units/GraphicUnit.h"

class CXEKForm;
class CXEKFormControlElement;
class CXEKRadio;
class CXEKPageObject;
class CXEKResourceContainer;
class CXEKResourcePart;
struct XEKFormRename;

// A colour as it crosses the controls' interfaces: four 8-bit channels.
struct XEKARGBValue {
    int alpha = 0;
    int red = 0;
    int green = 0;
    int blue = 0;
};

// A control's text style as its getters hand it out.
struct XEKTextStyleInfo {
    int hAlign = 0;
    int vAlign = 0;
    CWideString font;
    double size = 0.0;
    XEKARGBValue color;
};

// One side of a border that differs from the border as a whole.
struct XEKBorderSide {
    XEKBorderSide() { color.SetRGB(0, 0, 0); }
    double lineWidth = 0.0;
    CColorValue color;
    int32_t type = 1; // 0 none, 1 solid, 2 dash
};

// A side as it crosses the border's interfaces: the colour as four 8-bit
// channels.
struct XEKBorderSideValue {
    double lineWidth = 0.0;
    int alpha = 255;
    int red = 0;
    int green = 0;
    int blue = 0;
    int type = 1;
};

class CXEKTextAppearanceElement;

// The border of a control's box, of its input area or of a control style.
class CXEKTextAppearance final : public CXEKNode {
public:
    static constexpr int kInterfaceId = 39;
    static constexpr int kEditorInterfaceId = 118;

    int GetTypeCode() const override { return 28; }
    CXEKTextAppearance() { color.SetRGB(0, 0, 0); }
    ~CXEKTextAppearance() override;
    CXEKElement* GetElement() override;
    CXEKTextAppearanceElement* EnsureElement();
    // 0 and 39 the border, 118 its companion (made on demand); others null.
    void* QueryInterface(int interfaceId);

    int GetAppearance() const { return appearance; }
    double GetLineWidth() const { return lineWidth; }
    void GetColor(int* a, int* r, int* g, int* b) const;
    int GetType() const { return type; }
    // A side copied into out: 0, or 1 when the border has no such side (out
    // untouched).
    int GetTop(XEKBorderSideValue* out) const { return GetSide(top, out); }
    int GetBottom(XEKBorderSideValue* out) const { return GetSide(bottom, out); }
    int GetLeft(XEKBorderSideValue* out) const { return GetSide(left, out); }
    int GetRight(XEKBorderSideValue* out) const { return GetSide(right, out); }

    int32_t appearance = 0; // 0 raised, 1 sunken, 2 flat
    double lineWidth = 0.0;
    CColorValue color;
    int32_t type = 1;
    XEKBorderSide* top = nullptr;
    XEKBorderSide* bottom = nullptr;
    XEKBorderSide* left = nullptr;
    XEKBorderSide* right = nullptr;

private:
    static int GetSide(const XEKBorderSide* side, XEKBorderSideValue* out);
};

// The border's editing: every setter marks the border modified. The owning
// control's companion writes the element.
class CXEKTextAppearanceElement final : public CXEKElement {
public:
    using CXEKElement::CXEKElement;

    void SetAppearance(int value);
    void SetLineWidth(double value);
    // Each channel limited to 0..255; the colour becomes ARGB.
    void SetColor(int a, int r, int g, int b);
    void SetType(int value);
    // The side is made with the side defaults on first use.
    int SetTop(const XEKBorderSideValue* value) { return SetSide(Border().top, value); }
    int SetBottom(const XEKBorderSideValue* value) { return SetSide(Border().bottom, value); }
    int SetLeft(const XEKBorderSideValue* value) { return SetSide(Border().left, value); }
    int SetRight(const XEKBorderSideValue* value) { return SetSide(Border().right, value); }

private:
    CXEKTextAppearance& Border() const { return *static_cast<CXEKTextAppearance*>(m_owner); }
    int SetSide(XEKBorderSide*& side, const XEKBorderSideValue* value);
};

// The fill of a control's box or input area: a colour, or a shading or an
// image resource named by unit ID. The resolved resources are references
// the drawing sets; the record does not own them.
struct CXEKControlAppearance {
    XEKColorEntry color;
    int32_t image = 0;
    int32_t shading = 0;
    CXEKNode* imageObject = nullptr;
    CXEKNode* shadingObject = nullptr;
};

// The colour of a fill as four channels: 0, or 1 when there is no fill or it
// has no colour (out untouched).
int XEKGetFillColor(const CXEKControlAppearance* fill, XEKARGBValue* out);

struct CXEKControlTextStyle {
    CXEKControlTextStyle() { color.SetRGB(0, 0, 0); }
    int32_t hAlign = 0; // 0 left, 1 middle, 2 right, 3 justify
    int32_t vAlign = 1; // 0 top, 1 middle, 2 bottom
    CWideString font;
    float size = 10.0f;
    CColorValue color;
};

// The style copied into out: 0, or 1 without a style (out untouched).
int XEKGetTextStyleInfo(const CXEKControlTextStyle* style, XEKTextStyleInfo* out);

struct CXEKListItem {
    CWideString itemText;
    CWideString itemValue;
};

struct CXEKListItems {
    CXEKListItems() = default;
    ~CXEKListItems() { XEKDeleteOwnedList(item); }
    CXEKListItems(const CXEKListItems&) = delete;
    CXEKListItems& operator=(const CXEKListItems&) = delete;

    double itemHeight = 0.0;
    std::vector<CXEKListItem*>* item = nullptr;
};

// The caption of a control: page objects that each place a Text unit.
class CXEKObjectGroup final : public CXEKNode {
public:
    ~CXEKObjectGroup() override;
    int GetTypeCode() const override { return 30; }

    std::vector<CXEKPageObject*>* textObj = nullptr;
};

class CXEKFormControl : public CXEKGraphicUnit {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKFormControl;
    static constexpr int kNoBoundValue = EngineResult::Location(kFile, 92);
    static constexpr int kInterfaceId = 30;
    static constexpr int kEditorInterfaceId = 110;
    // Logged for a caption object that does not place a Text unit.
    static constexpr int kInvalidCaption = 1160;

    int GetResourceKind() const override { return kXEKKindFormControl; }
    enum Kind {
        kButton = 1,
        kImageField,
        kCheckBox,
        kRadioGroup,
        kRadio,
        kTextField,
        kRichTextField,
        kDropdownList,
        kListBox
    };

    ~CXEKFormControl() override;
    // The caption group joins the control's tree and context.
    int SetParent(CXEKNode* parent) override { return XEKSetParentEmbedding(this, parent, {&caption}); }
    virtual int GetControlType() const = 0;
    int GetItemType() const override { return GetControlType(); }
    // The kind's read interface id and its companion's editor id.
    virtual int GetKindInterfaceId() const = 0;
    virtual int GetKindEditorId() const = 0;
    // The checks after loading (1165 for a size that is not positive, 1164
    // for a control other than a button or radio without a Binding, both
    // logged with the control's ID), then the unit and its actions are
    // registered and the caption is resolved against the collection's
    // resources. Kinds with checks of their own run them first.
    virtual int FinishLoad(CXEKNode* collection);
    // The binding's end hook: a control that fails its checks stays in the
    // model (it was logged), so the book keeps it when it is saved again.
    // Only a failure to register it drops it.
    int FinishLoadKeeping(CXEKNode* collection);

    CXEKElement* GetElement() override;
    CXEKFormControlElement* EnsureElement();
    // The kind's id and 30 the control, the kind's editor id and 110 the
    // companion (made on demand); others as every graphic unit.
    void* QueryInterface(int interfaceId) override;
    // (0, 0, Width, Height) whatever the draw parameter.
    bool ComputeBounds(const CXEKDrawParam* drawParam, double* bounds) override;
    // A page object resolving the control resolves its caption.
    void ResolveResources(CXEKResourceContainer* container) override { ResolveCaption(container); }
    // Keeps the caption objects that place a Text unit, without anchor name
    // or clips; the others are released and logged with 1160.
    void ResolveCaption(CXEKResourceContainer* resources);
    // The box with the control's fill and border, then the caption;
    // nothing for an invisible control or without a device.
    void DrawFrame(IDrawDevice* device, const CFloatMatrix& matrix);
    void DrawCaption(IDrawDevice* device, const CFloatMatrix& matrix);

    // The value of the bound field, owned by the forms and valid until
    // their next lookup: 0, or the forms' code; a location code without
    // forms or Binding. out is null on failure.
    int GetBoundValue(const wchar_t** out) const;
    double GetWidth() const { return width; }
    double GetHeight() const { return height; }
    bool IsDisabled() const { return disabled; }
    // Texts are null when empty.
    const wchar_t* GetStyleName() const { return styleName.GetStringOrNull(); }
    const wchar_t* GetPromptText() const { return promptText.GetStringOrNull(); }
    const wchar_t* GetBinding() const { return binding.GetStringOrNull(); }
    int GetCaptionCount() const;
    // Null for an index outside the caption.
    CXEKPageObject* GetCaption(int index) const;
    CXEKTextAppearance* GetBorder() const { return border; }
    int GetBackgroundColor(XEKARGBValue* out) const { return XEKGetFillColor(background, out); }
    // The resources of the part a control is read into: its collection's
    // resource part, or null when the collection is no cluster of one.
    static CXEKResourcePart* LoadingResources(CXEKNode* collection);

    CWideString binding;
    double width = 0.0;
    double height = 0.0;
    bool disabled = false;
    CWideString styleName;
    CWideString promptText;
    CXEKObjectGroup caption;
    CXEKTextAppearance* border = nullptr;
    CXEKControlAppearance* background = nullptr;
    // The code of the check after loading that the control failed and was
    // kept with (0: none): its writer then puts it back as it was read
    // instead of refusing it, so a save does not lose it.
    int32_t loadCheck = 0;
};

// The companion every control kind's companion derives from: the editing of
// the fields all kinds share, the value written back through the Binding
// and the fix-up of the Binding when forms are renamed by a merge. Every
// setter marks the control modified, so its resources part is written again.
class CXEKFormControlElement : public CXEKGraphicUnitElement {
public:
    using CXEKGraphicUnitElement::CXEKGraphicUnitElement;

    // The caption objects join first; a merge that renamed forms renames
    // the form of the Binding; then the unit joins as every unit does.
    void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy) override;
    // 30 and the kind's id the control, 122, 110 and the kind's editor id
    // this companion; others as every unit companion.
    void* QueryInterface(int interfaceId) override;
    // The control's element content in the order of its kind.
    int WriteContent(CXMLWriter* writer, int32_t profile, int32_t version) override;

    // Binding becomes the form's name, a colon and the field name; nothing
    // for a null form or an empty field name.
    void SetBinding(const CXEKForm* form, const wchar_t* fieldName);
    // Writes the text into the bound field. A button and a radio bind
    // nothing and answer 0; the others answer a location code without
    // forms or Binding, 8 when the forms cannot be edited, a location code
    // when the field cannot be set. The control is not marked modified:
    // the value lives in the form's data.
    virtual int SetBoundValue(const wchar_t* text);
    // Null clears the field.
    void SetStyleName(const wchar_t* text);
    void SetPromptText(const wchar_t* text);
    // A new caption object with a fresh unit ID and no BaseRef yet (the
    // caller points it at a Text unit): 0, or 8 with out null.
    int AddCaptionText(CXEKPageObject** out);
    // The border, made with its defaults when missing; null out of memory.
    CXEKTextAppearance* EnsureBorder();
    void ClearBorder();
    // The background, made (colour Index -1, no Image or Shading) when
    // missing, with an RGB colour value when it has none; null out of
    // memory.
    CXEKControlAppearance* EnsureBackground();
    // Each channel limited to 0..255; nothing when no background can be
    // made.
    void SetBackgroundColor(const XEKARGBValue& color);
    // "form:field" becomes "new form:field" when the map renames the form:
    // 0 (also for an empty Binding or a form the map does not name), or a
    // location code for a Binding whose first colon is missing, first or
    // last (the Binding stays).
    int RenameBinding(const XEKFormRename* map);

    // The editing every kind offers: the box's size (the cached bounds
    // follow) and the disabled flag.
    void SetWidth(double value);
    void SetHeight(double value);
    void SetDisabled(bool value);

    // The kind editors. A setter a kind does not have answers 5 (or null)
    // and changes nothing; every change marks the control modified.
    // Button.
    int SetHighlighting(int value);
    // Image field, check box, radio, text field and both lists: the box
    // record copied as it is.
    int SetUIBoundary(const CDoubleRect* box);
    // Image field.
    int SetScaleToFit(bool value);
    int SetAnisotropic(bool value);
    // Check box and radio.
    int SetShape(int value);
    int SetMark(int value);
    // Check box; null empties a text.
    int SetAllowNeutral(bool value);
    int SetOnValue(const wchar_t* text);
    int SetOffValue(const wchar_t* text);
    int SetNeutralValue(const wchar_t* text);
    // Radio.
    int SetPos(const CDoubleVector* point);
    int SetValue(const wchar_t* text);
    // The input area of the controls that have one: the border made with
    // its defaults when missing (null out of memory), or released; the
    // fill made when missing, its colour each channel limited to 0..255.
    CXEKTextAppearance* EnsureUIBorder();
    void ClearUIBorder();
    void SetUIBackgroundColor(const XEKARGBValue* color);
    // Text field; SetReadOnly also serves the rich-text field and the
    // drop-down list.
    int SetEchoChar(bool value);
    int SetReadOnly(bool value);
    int SetNumberOnly(bool value);
    int SetMultipleLine(bool value);
    int SetVertical(bool value);
    int SetRightToLeft(bool value);
    int SetLineSpacing(double value);
    int SetMaxChars(int value);
    // Text field and both lists: the style made with its defaults when
    // missing, then every field copied from the record. 0, 5, or 8.
    int SetTextStyle(const XEKTextStyleInfo* info);
    // Radio group: a new radio with its defaults and a new unit ID, added
    // at the end or before the radio at index (appended past the end);
    // InsertRadio does nothing on a group that never held a radio list.
    CXEKRadio* AddRadio();
    CXEKRadio* InsertRadio(int index);
    int RemoveRadio(int index);
    int MoveRadio(int from, int to);
    // Both lists.
    int SetMultipleSelection(bool value);
    int SetItemHeight(double value);
    int SetItem(int index, const wchar_t* itemText, const wchar_t* itemValue);
    int InsertItem(int index, const wchar_t* itemText, const wchar_t* itemValue);
    int AddItem(int* index, const wchar_t* itemText, const wchar_t* itemValue);
    int RemoveItem(int index);
    int RemoveAllItems();
    // List box only.
    int MoveItem(int from, int to);
    CXEKTextAppearance* EnsureInputFieldBorder();
    int ClearInputFieldBorder();
    int SetInputFieldBackgroundColor(const XEKARGBValue* color);

protected:
    CXEKFormControl& Control() const { return *static_cast<CXEKFormControl*>(m_owner); }
    // The fill made when missing, then its colour value: null out of
    // memory.
    CXEKControlAppearance* EnsureFill(CXEKControlAppearance*& fill);
    // The fill's colour from the channels, each limited to 0..255: 0, or 8
    // when the fill cannot be made.
    int SetFillColor(CXEKControlAppearance*& fill, const XEKARGBValue& color);
};

class CXEKButton final : public CXEKFormControl {
public:
    int GetControlType() const override { return kButton; }
    int GetKindInterfaceId() const override { return 23; }
    int GetKindEditorId() const override { return 103; }
    void Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKDrawParam* drawParam) override;

    int32_t highlighting = 1; // 0 push, 1 inverted
};

// The controls with an input area of their own inside the box.
class CXEKFieldControl : public CXEKFormControl {
public:
    ~CXEKFieldControl() override;
    CXEKTextAppearance* GetUIBorder() const { return uiBorder; }
    int GetUIBackgroundColor(XEKARGBValue* out) const { return XEKGetFillColor(uiBackground, out); }

    CDoubleRect uiBoundary;
    CXEKTextAppearance* uiBorder = nullptr;
    CXEKControlAppearance* uiBackground = nullptr;
};

class CXEKImageField final : public CXEKFieldControl {
public:
    int GetControlType() const override { return kImageField; }
    int GetKindInterfaceId() const override { return 46; }
    int GetKindEditorId() const override { return 124; }
    void Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKDrawParam* drawParam) override;

    bool scaleToFit = false;
    bool anisotropic = false;
};

class CXEKCheckBox final : public CXEKFieldControl {
public:
    int GetControlType() const override { return kCheckBox; }
    int GetKindInterfaceId() const override { return 25; }
    int GetKindEditorId() const override { return 105; }
    void Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKDrawParam* drawParam) override;

    int32_t shape = 1; // 0 solid circle, 1 solid square, 2 sunken circle, 3 sunken square
    int32_t mark = 0;  // 0 check, 1 cross, 2 star, 3 circle
    bool allowNeutral = false;
    CWideString onValue{L"True"};
    CWideString offValue{L"False"};
    CWideString neutralValue{L"Neutral"};
};

class CXEKRadio final : public CXEKFieldControl {
public:
    int GetControlType() const override { return kRadio; }
    int GetKindInterfaceId() const override { return 60; }
    int GetKindEditorId() const override { return 138; }
    // Drawn by its group, under the group's matrix: no layer of its own.
    void Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKDrawParam* drawParam) override;
    using CXEKFormControl::FinishLoad;
    // End hook of a radio: its group finishes it.
    int FinishLoad() { return 0; }
    // Run by the group for each radio: the radio's actions and security
    // segments are set up as for any unit, but its ID stays out of the
    // table of unit IDs (radios are reached through their group only). 0.
    int RegisterInGroup(CXEKNode* collection);

    CDoubleVector pos;
    CWideString value;
    int32_t shape = 0;
    int32_t mark = 3;
    bool selected = false;
};

class CXEKRadioGroup final : public CXEKFormControl {
public:
    ~CXEKRadioGroup() override;
    int GetControlType() const override { return kRadioGroup; }
    int GetKindInterfaceId() const override { return 61; }
    int GetKindEditorId() const override { return 139; }
    // Each radio is drawn selected when its Value is the group's value.
    void Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKDrawParam* drawParam) override;
    // 1161 without radios; each radio joins through the group and resolves
    // its caption, then the group's own checks.
    int FinishLoad(CXEKNode* collection) override;
    int GetRadioCount() const { return radio != nullptr ? static_cast<int>(radio->size()) : 0; }
    // Null for an index outside the list.
    CXEKRadio* GetRadio(int index) const;

    std::vector<CXEKRadio*>* radio = nullptr;
};

class CXEKTextField final : public CXEKFieldControl {
public:
    ~CXEKTextField() override;
    int GetControlType() const override { return kTextField; }
    int GetKindInterfaceId() const override { return 78; }
    int GetKindEditorId() const override { return 155; }
    void Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKDrawParam* drawParam) override;
    int GetTextStyle(XEKTextStyleInfo* out) const { return XEKGetTextStyleInfo(textStyle, out); }
    // The height the bound value needs in the width of UIBoundary, with
    // 1.0 of padding above and below: 0 (height written), or the bound
    // value's code or a location code of the layout. With a maximum height
    // above 0, a value that does not fit measures 0.
    int MeasureTextHeight(double maxHeight, double* height) const;

    bool echoChar = false;
    bool readOnly = false;
    bool numberOnly = false;
    bool multipleLine = false;
    bool vertical = false;
    bool rightToLeft = false;
    double lineSpacing = 1.0;
    int32_t maxChars = -1; // no limit
    CXEKControlTextStyle* textStyle = nullptr;
};

class CXEKRichTextField final : public CXEKFieldControl {
public:
    int GetControlType() const override { return kRichTextField; }
    int GetKindInterfaceId() const override { return 66; }
    int GetKindEditorId() const override { return 144; }

    int32_t contentType = 0; // XHTML
    bool readOnly = false;
    bool multipleLine = false;
};

// The drop-down list and the list box: items shown in an input field.
class CXEKListControl : public CXEKFormControl {
public:
    ~CXEKListControl() override;
    // No item: 1162 or 1163; an ItemHeight below 0: 1166 or 1167; items
    // without a value get their 1-based position; then the common checks.
    int FinishLoad(CXEKNode* collection) override;
    double GetItemHeight() const { return items != nullptr ? items->itemHeight : 0.0; }
    int GetItemCount() const;
    // Null for an index outside the list.
    CXEKListItem* GetItemAt(int index) const;
    // Both texts null first; for an item, its texts (empty, never null).
    void GetItem(int index, const wchar_t** itemText, const wchar_t** itemValue) const;
    CXEKTextAppearance* GetInputFieldBorder() const { return inputFieldBorder; }
    int GetInputFieldBackgroundColor(XEKARGBValue* out) const { return XEKGetFillColor(inputFieldBackground, out); }
    int GetTextStyle(XEKTextStyleInfo* out) const { return XEKGetTextStyleInfo(textStyle, out); }

    CDoubleRect uiBoundary;
    CXEKListItems* items = nullptr;
    CXEKTextAppearance* inputFieldBorder = nullptr;
    CXEKControlAppearance* inputFieldBackground = nullptr;
    CXEKControlTextStyle* textStyle = nullptr;
};

class CXEKDropdownList final : public CXEKListControl {
public:
    int GetControlType() const override { return kDropdownList; }
    int GetKindInterfaceId() const override { return 35; }
    int GetKindEditorId() const override { return 115; }
    void Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKDrawParam* drawParam) override;

    bool readOnly = true;
};

class CXEKListBox final : public CXEKListControl {
public:
    int GetControlType() const override { return kListBox; }
    int GetKindInterfaceId() const override { return 48; }
    int GetKindEditorId() const override { return 126; }
    void Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKDrawParam* drawParam) override;

    bool multipleSelection = false;
};
