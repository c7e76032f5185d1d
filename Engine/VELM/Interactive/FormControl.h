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
#include "Engine/VELM/Document/Outline.h"
#include "Engine/VELM/PageContent/GraphicUnit.h"

class CXEKFormControlElement;
class CXEKPageObject;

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

struct CXEKControlTextStyle {
    CXEKControlTextStyle() { color.SetRGB(0, 0, 0); }
    int32_t hAlign = 0; // 0 left, 1 middle, 2 right, 3 justify
    int32_t vAlign = 1; // 0 top, 1 middle, 2 bottom
    CWideString font;
    float size = 10.0f;
    CColorValue color;
};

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
    // End hook in the Controls cluster: 1165 for a size that is not
    // positive, 1164 for a control other than a button or radio without a
    // Binding (both logged with the control's ID), then the unit ID is
    // registered.
    virtual int FinishLoad(CXEKNode* collection);

    CXEKElement* GetElement() override;
    CXEKFormControlElement* EnsureElement();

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

// The companion every control kind's companion derives from.
class CXEKFormControlElement : public CXEKGraphicUnitElement {
public:
    using CXEKGraphicUnitElement::CXEKGraphicUnitElement;

    // The control's element content in the order of its kind.
    int WriteContent(CXMLWriter* writer, int32_t profile, int32_t version) override;
};

class CXEKButton final : public CXEKFormControl {
public:
    int GetControlType() const override { return kButton; }

    int32_t highlighting = 1; // 0 push, 1 inverted
};

// The controls with an input area of their own inside the box.
class CXEKFieldControl : public CXEKFormControl {
public:
    ~CXEKFieldControl() override;

    CDoubleRect uiBoundary;
    CXEKTextAppearance* uiBorder = nullptr;
    CXEKControlAppearance* uiBackground = nullptr;
};

class CXEKImageField final : public CXEKFieldControl {
public:
    int GetControlType() const override { return kImageField; }

    bool scaleToFit = false;
    bool anisotropic = false;
};

class CXEKCheckBox final : public CXEKFieldControl {
public:
    int GetControlType() const override { return kCheckBox; }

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
    using CXEKFormControl::FinishLoad;
    // End hook of a radio: its group finishes it.
    int FinishLoad() { return 0; }
    // Run by the group for each radio: the radio joins the document without
    // entering its ID in the table of unit IDs (radios are reached through
    // their group only).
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
    // 1161 without radios; each radio joins through the group, then the
    // group's own checks.
    int FinishLoad(CXEKNode* collection) override;

    std::vector<CXEKRadio*>* radio = nullptr;
};

class CXEKTextField final : public CXEKFieldControl {
public:
    ~CXEKTextField() override;
    int GetControlType() const override { return kTextField; }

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

    CDoubleRect uiBoundary;
    CXEKListItems* items = nullptr;
    CXEKTextAppearance* inputFieldBorder = nullptr;
    CXEKControlAppearance* inputFieldBackground = nullptr;
    CXEKControlTextStyle* textStyle = nullptr;
};

class CXEKDropdownList final : public CXEKListControl {
public:
    int GetControlType() const override { return kDropdownList; }

    bool readOnly = true;
};

class CXEKListBox final : public CXEKListControl {
public:
    int GetControlType() const override { return kListBox; }

    bool multipleSelection = false;
};
