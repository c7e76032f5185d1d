/*
 * Stores a style's optional records as owned pointers, where null means the record is absent, and
 * writes them out as XML. A setter passes the value to the effective copy if one exists, updates
 * or makes the style's own record, and ends in NotifyModified, which flags the companion element.
 * The copy is built on demand from the style's current records and is the object reflow may alter
 * freely. The companion keeps no values of its own: its Write reads the owner's records and leaves
 * out numbers that lie within a small tolerance of their defaults.
 */
#include "Engine/VELM/Structure/PieceStyle.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/IDMap.h"
#include "Engine/VELM/XML/XMLWriter.h"

namespace {

constexpr double kPieceStyleTolerance = 0.0001;

// The comparison is negated so that a NaN counts as different: with a NaN the test against the
// tolerance is false, and the result is true. An indent of 2.00005 against 2.0 is the same value,
// 2.5 is not.
bool Differs(double value, double reference) { return !(std::fabs(value - reference) <= kPieceStyleTolerance); }

CColorValue OpaqueArgb(int red, int green, int blue)
{
    CColorValue color;
    color.SetARGB(255, red, green, blue);
    return color;
}

// The piece kinds that have a word in a Type attribute a reader of an older
// book understands.
const wchar_t* WrittenTypeWord(int32_t type)
{
    // A kind without a case here, such as 4, 5 or 14, gives null, and Write then leaves the Type
    // attribute out instead of failing.
    switch (type) {
    case 1: return L"Graph";
    case 2: return L"Image";
    case 3: return L"Table";
    case 6: return L"Header";
    case 7: return L"Footer";
    case 8: return L"FootNote";
    case 9: return L"TableNote";
    case 10: return L"FigureNote";
    case 11: return L"Formula";
    case 12: return L"Quote";
    case 13: return L"Link";
    case 16: return L"SubParagraph";
    case 17: return L"Ruby";
    default: return nullptr;
    }
}

bool Ok(int result) { return result == EngineResult::kOk; }

bool WriteWordElement(CXMLWriter& writer, const wchar_t* name, const wchar_t* word)
{
    return Ok(WriteTextElement(writer, name, CWideString(word)));
}

bool WriteRealChild(CXMLWriter& writer, const wchar_t* name, double value)
{
    return Ok(writer.StartElement(name)) && Ok(writer.WriteReal(value)) && Ok(writer.EndElement(name));
}

bool WriteColorChild(CXMLWriter& writer, const wchar_t* name, const CColorValue& color)
{
    CWideString text;
    color.ToString(text);
    return Ok(WriteTextElement(writer, name, text));
}

void AssignFont(XEKStyleFont& entry, const XEKPieceStyleFont& value)
{
    entry.name = value.name;
    entry.size = value.size;
    entry.encoding = value.encoding;
    entry.style = value.style;
    entry.weight = value.weight;
}

void AssignPieceStyleText(XEKStyleText& record, const XEKPieceStyleText& value)
{
    record.color.SetARGB(value.alpha, value.red, value.green, value.blue);
    record.align = value.align;
    record.indent = value.indent;
    record.lineGap = value.lineGap;
    record.paraSpacing = value.paraSpacing;
}

} // namespace

bool IsSameColorValue(const CColorValue& a, const CColorValue& b)
{
    const int kind = a.GetKind();
    // A kind outside the known range never compares equal, not even to itself, so two colours
    // without a usable kind count as different.
    if (kind < CColorValue::kGray || kind > CColorValue::kAlphaCMYK || kind != b.GetKind())
        return false;
    if ((kind == CColorValue::kRGB || kind == CColorValue::kARGB || kind == CColorValue::kRealRGB) &&
        a.GetColorWord() != b.GetColorWord())
        return false;
    if (a.GetCount() != b.GetCount())
        return false;
    // The kinds up to kARGB keep integer components, the later ones real components; reading the
    // wrong list would compare nothing useful.
    if (kind <= CColorValue::kARGB) {
        const auto& x = a.GetIntComponents();
        const auto& y = b.GetIntComponents();
        // The empty test comes before memcmp because data() of an empty vector may be null, which
        // memcmp must not be given even for zero bytes.
        return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(int)) == 0);
    }
    const auto& x = a.GetRealComponents();
    const auto& y = b.GetRealComponents();
    // Real components are compared bit by bit, without a tolerance: 0.0 and -0.0 differ here.
    return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) == 0);
}

// ---------------------------------------------------------------- style

CXEKPieceStyle::~CXEKPieceStyle()
{
    // The style owns its records, its font entries and the effective copy, so a pointer obtained
    // from GetEffectiveStyle dies with the style.
    delete name;
    XEKDeleteOwnedList(font);
    delete text;
    delete background;
    delete margin;
    delete m_effective;
}

CXEKElement* CXEKPieceStyle::GetElement() { return EnsureElement(); }

CXEKPieceStyleElement* CXEKPieceStyle::EnsureElement() { return EnsureCompanion<CXEKPieceStyleElement>(); }

void* CXEKPieceStyle::QueryInterface(int interfaceId)
{
    // Each branch casts to the exact interface before the result becomes void*. With several base
    // classes their addresses can differ, so returning plain this would hand the caller a wrong
    // pointer.
    if (interfaceId == kXEKResourceInterfaceId)
        return static_cast<CXEKIdObject*>(this);
    if (interfaceId == kXEKPieceStyleInterfaceId)
        return static_cast<IXEKPieceStyle*>(this);
    if (interfaceId == kXEKPieceStyleEditorInterfaceId) {
        // The editor interface belongs to the companion, so asking for it creates the companion
        // when there is none yet; null means that could not be done.
        CXEKPieceStyleElement* element = EnsureElement();
        return element != nullptr ? static_cast<IXEKPieceStyleEditor*>(element) : nullptr;
    }
    return CXEKIdObject::QueryInterface(interfaceId);
}

// Does nothing without a background record, which lets EnsureBackground call it even when the
// allocation has just failed.
int CXEKPieceStyle::AttachBackgroundImage()
{
    if (background != nullptr)
        background->bgImage.SetParent(this);
    return EngineResult::kOk;
}

const wchar_t* CXEKPieceStyle::GetName() const { return name != nullptr ? name->GetStringOrNull() : nullptr; }

int CXEKPieceStyle::GetText(XEKPieceStyleText* out) const
{
    // On failure nothing is written to out, so the caller's values stay as they were.
    if (text == nullptr || out == nullptr)
        return EngineResult::kFailed;
    text->color.GetARGB(&out->alpha, &out->red, &out->green, &out->blue);
    out->align = text->align;
    out->indent = text->indent;
    out->lineGap = text->lineGap;
    out->paraSpacing = text->paraSpacing;
    return EngineResult::kOk;
}

const XEKStyleFont* CXEKPieceStyle::GetFontEntry(int index) const
{
    // GetFontCount answers 0 without a list, so the range check also keeps the access below from
    // dereferencing a null font list.
    if (index < 0 || index >= GetFontCount())
        return nullptr;
    return (*font)[static_cast<size_t>(index)];
}

int CXEKPieceStyle::GetFont(int index, XEKPieceStyleFont* out) const
{
    const XEKStyleFont* entry = GetFontEntry(index);
    if (entry == nullptr || out == nullptr)
        return EngineResult::kFailed;
    out->name = entry->name.GetString();
    out->size = entry->size;
    out->encoding = entry->encoding.GetString();
    out->style = entry->style;
    out->weight = entry->weight;
    return EngineResult::kOk;
}

int CXEKPieceStyle::GetMargin(XEKStyleMargin* out) const
{
    if (margin == nullptr || out == nullptr)
        return EngineResult::kFailed;
    *out = *margin;
    return EngineResult::kOk;
}

const CWideString* CXEKPieceStyle::GetFontName(int index) const
{
    const XEKStyleFont* entry = GetFontEntry(index);
    return entry != nullptr ? &entry->name : nullptr;
}

uint32_t CXEKPieceStyle::GetTextColor() const
{
    return text != nullptr ? text->color.GetColorWord() : kXEKStyleDefaultColor;
}

// Answers null when memory runs out; callers test the result and skip the assignment.
XEKStyleText* CXEKPieceStyle::EnsureText()
{
    if (text == nullptr)
        text = new (std::nothrow) XEKStyleText;
    return text;
}

XEKStyleMargin* CXEKPieceStyle::EnsureMargin()
{
    if (margin == nullptr)
        margin = new (std::nothrow) XEKStyleMargin;
    return margin;
}

XEKStyleBackground* CXEKPieceStyle::EnsureBackground()
{
    if (background == nullptr) {
        background = new (std::nothrow) XEKStyleBackground;
        // The image needs its parent from the moment the record exists, because the setters and
        // MakeEffectiveStyle give it a path right afterwards.
        AttachBackgroundImage();
    }
    return background;
}

// A copy stays silent, so the overrides reflow makes on it do not mark the document as changed.
// For a real style the companion is created here if needed, since it carries the modified flag.
void CXEKPieceStyle::NotifyModified()
{
    if (m_isCopy != 0)
        return;
    if (CXEKPieceStyleElement* element = EnsureElement())
        element->SetModified();
}

void CXEKPieceStyle::SetText(const XEKPieceStyleText& value)
{
    // The copy runs this same method. The recursion ends there, because a style flagged as a copy
    // is given no effective copy of its own, and its NotifyModified returns at once.
    if (m_effective != nullptr)
        m_effective->SetText(value);
    if (XEKStyleText* record = EnsureText())
        AssignPieceStyleText(*record, value);
    NotifyModified();
}

int CXEKPieceStyle::SetFont(int index, const XEKPieceStyleFont& value)
{
    // The index is checked against this style's list before the copy is touched; the copy then
    // checks it against its own list, and its answer is not used.
    if (index < 0 || index >= GetFontCount())
        return EngineResult::kFailed;
    if (m_effective != nullptr)
        m_effective->SetFont(index, value);
    AssignFont(*(*font)[static_cast<size_t>(index)], value);
    NotifyModified();
    return EngineResult::kOk;
}

int CXEKPieceStyle::AddFont(const XEKPieceStyleFont& value)
{
    if (m_effective != nullptr)
        m_effective->AddFont(value);
    const int result = AddFontEntry(value);
    // Unlike the setters, which report in any case, an entry that could not be stored is not
    // reported as a change.
    if (result == EngineResult::kOk)
        NotifyModified();
    return result;
}

// Appends to this style only, without forwarding to the copy or reporting. InitDefaults and
// MakeEffectiveStyle rely on that, as neither is an edit.
int CXEKPieceStyle::AddFontEntry(const XEKPieceStyleFont& value)
{
    if (font == nullptr) {
        font = new (std::nothrow) std::vector<XEKStyleFont*>;
        if (font == nullptr)
            return EngineResult::kOutOfMemory;
    }
    auto* entry = new (std::nothrow) XEKStyleFont;
    if (entry == nullptr)
        return EngineResult::kOutOfMemory;
    AssignFont(*entry, value);
    // push_back can throw while the list grows. The entry is not owned by the list at that point,
    // so it is deleted here and the exception becomes a result code.
    try {
        font->push_back(entry);
    } catch (const std::bad_alloc&) {
        delete entry;
        return EngineResult::kOutOfMemory;
    }
    return EngineResult::kOk;
}

void CXEKPieceStyle::SetMargin(const XEKStyleMargin& value)
{
    if (m_effective != nullptr)
        m_effective->SetMargin(value);
    if (XEKStyleMargin* record = EnsureMargin())
        *record = value;
    NotifyModified();
}

void CXEKPieceStyle::SetBackground(const CColorValue& color, const wchar_t* imagePath)
{
    if (m_effective != nullptr)
        m_effective->SetBackground(color, imagePath);
    if (XEKStyleBackground* record = EnsureBackground()) {
        record->bgColor = color;
        record->bgImage.SetPath(imagePath);
    }
    NotifyModified();
}

void CXEKPieceStyle::SetName(const wchar_t* value)
{
    if (m_effective != nullptr)
        m_effective->SetName(value);
    // An empty name is stored as no name at all, so absence has a single form and Write drops the
    // attribute.
    if (value == nullptr || value[0] == 0) {
        delete name;
        name = nullptr;
    } else if (name != nullptr) {
        *name = value;
    } else {
        name = new (std::nothrow) CWideString(value);
    }
    NotifyModified();
}

void CXEKPieceStyle::SetType(int32_t value)
{
    if (m_effective != nullptr)
        m_effective->SetType(value);
    type = value;
    NotifyModified();
}

// A failed attempt leaves m_effective null, so the next call tries again. Once made, the copy is
// no longer rebuilt from the style; it follows through the setters until DropEffectiveStyle.
CXEKPieceStyle* CXEKPieceStyle::GetEffectiveStyle()
{
    if (m_isCopy != 0)
        return nullptr;
    if (m_effective == nullptr)
        m_effective = MakeEffectiveStyle();
    return m_effective;
}

CXEKPieceStyle* CXEKPieceStyle::MakeEffectiveStyle() const
{
    auto* copy = new (std::nothrow) CXEKPieceStyle;
    if (copy == nullptr)
        return nullptr;
    // The flag is set before anything is filled in, so the new object counts as a copy from the
    // start.
    copy->m_isCopy = 1;
    copy->id = id;
    copy->setSegment = setSegment;
    copy->partSegment = partSegment;
    copy->type = type;
    copy->base = base;
    // Collects the outcome of the allocations below: a copy that lacks even one record is
    // discarded whole, because a missing record would read as the default value.
    bool complete = true;
    if (name != nullptr)
        complete &= (copy->name = new (std::nothrow) CWideString(*name)) != nullptr;
    if (text != nullptr)
        complete &= (copy->text = new (std::nothrow) XEKStyleText(*text)) != nullptr;
    if (margin != nullptr)
        complete &= (copy->margin = new (std::nothrow) XEKStyleMargin(*margin)) != nullptr;
    // The record is made through EnsureBackground and filled field by field, so that the image's
    // parent is the copy and not the source style.
    if (background != nullptr && copy->EnsureBackground() != nullptr) {
        copy->background->bgColor = background->bgColor;
        copy->background->bgImage.SetPath(background->bgImage.GetPath().GetString());
    } else if (background != nullptr) {
        complete = false;
    }
    for (int i = 0; complete && i < GetFontCount(); ++i) {
        XEKPieceStyleFont entry;
        GetFont(i, &entry);
        complete = copy->AddFontEntry(entry) == EngineResult::kOk;
    }
    if (!complete) {
        // The destructor copes with a half-filled copy, as records not yet made are null.
        delete copy;
        return nullptr;
    }
    return copy;
}

// Pointers handed out by GetEffectiveStyle are invalid after this. The next request builds a new
// copy from the style, without the overrides reflow had made.
void CXEKPieceStyle::DropEffectiveStyle()
{
    delete m_effective;
    m_effective = nullptr;
}

int CXEKPieceStyle::InitDefaults()
{
    // The entry has an empty name, so Write skips it until a name is set.
    if (AddFontEntry(XEKPieceStyleFont{L"", kXEKStyleDefaultFontSize, L"", 0, 0}) != EngineResult::kOk)
        return CXEKPieceStyleElement::kInitFont;
    EnsureText();
    if (XEKStyleBackground* record = EnsureBackground())
        record->bgColor = OpaqueArgb(255, 255, 255);
    EnsureMargin();
    return EngineResult::kOk;
}

void CXEKPieceStyle::RemapReferences(CXEKIDMap* map)
{
    if (map == nullptr)
        return;
    // 0 stands for no base and no ID, and is left alone so that it does not turn into a real
    // reference.
    if (base != 0)
        base = map->Translate(base);
    if (id != 0)
        id = map->Add(id);
}

void CXEKPieceStyle::CollectPartPaths(std::vector<CWideString>& paths) const
{
    if (background != nullptr && !background->bgImage.GetPath().IsEmpty())
        paths.push_back(background->bgImage.GetPath());
}

// ---------------------------------------------------------------- writing

void* CXEKPieceStyleElement::QueryInterface(int interfaceId)
{
    // Style() dereferences the owner, so this test has to come before the branches.
    if (m_owner == nullptr)
        return nullptr;
    if (interfaceId == kXEKPieceStyleInterfaceId)
        return static_cast<IXEKPieceStyle*>(&Style());
    if (interfaceId == kXEKIdElementInterfaceId)
        return static_cast<CXEKIdObjectElement*>(this);
    if (interfaceId == kXEKPieceStyleEditorInterfaceId)
        return static_cast<IXEKPieceStyleEditor*>(this);
    return CXEKIdObjectElement::QueryInterface(interfaceId);
}

// The attributes are written before the first child, since an attribute can only join a start tag
// that is still open. The first failure ends the writing and its code tells which part failed.
int CXEKPieceStyleElement::Write(CXMLWriter* writer, int32_t /*flag*/, int32_t version)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    const CXEKPieceStyle& style = Style();
    CXMLWriter& w = *writer;
    // The ID attribute answers the ID object's own location.
    if (const int result = WriteId(writer); result != EngineResult::kOk)
        return result;

    if (const wchar_t* styleName = style.GetName(); styleName != nullptr &&
                                                    !Ok(WriteTextAttribute(w, L"Name", CWideString(styleName))))
        return kWriteName;
    // Type went out of the format with 1.2.
    if (version < kXEKFormat12)
        if (const wchar_t* word = WrittenTypeWord(style.type);
            word != nullptr && !Ok(WriteTextAttribute(w, L"Type", CWideString(word))))
            return kWriteType;
    if (style.base != 0 && !Ok(WriteIntAttribute(w, L"Base", style.base)))
        return kWriteBase;

    // The Text element appears only when at least one value departs from its default, and then
    // holds just those values that do.
    if (const XEKStyleText* text = style.text) {
        const bool color = !IsSameColorValue(text->color, OpaqueArgb(0, 0, 0));
        const bool align = text->align != 0;
        const bool indent = Differs(text->indent, kXEKStyleDefaultIndent);
        const bool lineGap = Differs(text->lineGap, kXEKStyleDefaultLineGap);
        const bool spacing = Differs(text->paraSpacing, 0.0);
        if (color || align || indent || lineGap || spacing) {
            static const wchar_t* const kAlignWords[] = {nullptr, L"Right", L"Center", L"Justify"};
            // The range check guards the table index; 0, left alignment, is the default and has no
            // word.
            const wchar_t* alignWord = text->align >= 1 && text->align <= 3 ? kAlignWords[text->align] : nullptr;
            // The && chain fixes the order of the children and stops at the first failed write,
            // leaving the later calls undone.
            const bool ok = Ok(w.StartElement(L"Text")) && (!color || WriteColorChild(w, L"Color", text->color)) &&
                            (alignWord == nullptr || WriteWordElement(w, L"Align", alignWord)) &&
                            (!indent || WriteRealChild(w, L"Indent", text->indent)) &&
                            (!lineGap || WriteRealChild(w, L"LineGap", text->lineGap)) &&
                            (!spacing || WriteRealChild(w, L"ParaSpacing", text->paraSpacing)) &&
                            Ok(w.EndElement(L"Text"));
            if (!ok)
                return kWriteText;
        }
    }

    for (int i = 0; i < style.GetFontCount(); ++i) {
        const XEKStyleFont& entry = *style.GetFontEntry(i);
        // A font without a name or with a size that is not positive is left out; the negated test
        // also catches a NaN size.
        if (entry.name.IsEmpty() || !(entry.size > 0))
            continue;
        // Before format 1.2 the Encoding element is written even when it is empty; from 1.2 on
        // only when it has text.
        const bool encoding = version < kXEKFormat12 || !entry.encoding.IsEmpty();
        const bool ok = Ok(w.StartElement(L"Font")) && Ok(WriteTextElement(w, L"Name", entry.name)) &&
                        WriteRealChild(w, L"Size", entry.size) &&
                        (!encoding || Ok(WriteTextElement(w, L"Encoding", entry.encoding))) &&
                        (entry.style != 1 || WriteWordElement(w, L"Style", L"Italic")) &&
                        (entry.weight != 1 || WriteWordElement(w, L"Weight", L"Bold")) && Ok(w.EndElement(L"Font"));
        if (!ok)
            return kWriteFont;
    }

    if (const XEKStyleBackground* background = style.background) {
        const bool color = !IsSameColorValue(background->bgColor, OpaqueArgb(255, 255, 255));
        const bool image = !background->bgImage.GetPath().IsEmpty();
        if (color || image) {
            bool ok = Ok(w.StartElement(L"Background")) && (!color || WriteColorChild(w, L"BgColor", background->bgColor));
            if (ok && image) {
                // MakeRelative works on a local string, so the path kept in the style is not the
                // one being altered.
                CWideString path = background->bgImage.GetPath();
                w.MakeRelative(path);
                ok = Ok(WriteTextElement(w, L"BgImage", path));
            }
            if (!ok || !Ok(w.EndElement(L"Background")))
                return kWriteBackground;
        }
    }

    if (const XEKStyleMargin* margin = style.margin) {
        const double values[4] = {margin->left, margin->right, margin->top, margin->bottom};
        static const wchar_t* const kNames[4] = {L"Left", L"Right", L"Top", L"Bottom"};
        bool any = false;
        for (double value : values)
            any |= Differs(value, 0.0);
        if (any) {
            bool ok = Ok(w.StartElement(L"Margin"));
            for (int i = 0; ok && i < 4; ++i)
                if (values[i] > kPieceStyleTolerance)
                    ok = WriteRealChild(w, kNames[i], values[i]);
            if (!ok || !Ok(w.EndElement(L"Margin")))
                return kWriteMargin;
        }
    }
    return EngineResult::kOk;
}
