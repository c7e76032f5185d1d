/*
 * Holds a part's piece styles twice over: pieceStyle owns them in document order, and m_sorted
 * borrows the same pointers by ascending ID for the binary search behind FindStyle. Load binds the
 * part and builds that index, and AddStyle and RemoveStyle rebuild it through SortStyles after
 * they change the list. Reading code gets effective copies from GetStyle, or the whole list as CSS
 * from WriteCSS and GetCSS. The companion element passes edits on to the table and marks the part
 * changed; WritePart checks that mark before it turns the list into XML and stores it through the
 * document context.
 */
#include "Engine/VELM/Structure/StyleTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FileSystem.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/Binding/BindPart.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/IDMap.h"
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/PageContent/Resources/FileData.h"
#include "Engine/VELM/XML/XMLWriter.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

// Load's own location codes carry the page model's file number, while the companion's codes are
// built on kXEKStyleTable. Keep this in mind when tracing a code back to its source.
constexpr int kStyleTableFile = EngineResult::LocationFile::kXEKPageModel;
constexpr int kStyleTableLoadNoContext = Location(kStyleTableFile, 20);
constexpr int kStyleTableLoadNoSchema = Location(kStyleTableFile, 21);
constexpr int kStyleTableLoadParseFailed = Location(kStyleTableFile, 22);

constexpr int kProfileBasic = 1;

bool ById(const CXEKPieceStyle* a, const CXEKPieceStyle* b)
{
    // A missing style never sorts before another.
    if (a == nullptr || b == nullptr)
        return false;
    return a->id < b->id;
}

// The two overloads keep the value's type in step with the format: a double goes with %.1f and an
// int with %d. Passing an int to a %.1f format would pick the other overload and print nonsense.
void AppendFormat(CWideString& out, const wchar_t* format, double value)
{
    CWideString piece;
    piece.Format(format, value);
    out += piece;
}

void AppendFormat(CWideString& out, const wchar_t* format, int value)
{
    CWideString piece;
    piece.Format(format, value);
    out += piece;
}

// The text part of a style's rule: colour, alignment, indent, line height.
void AppendTextPart(CWideString& out, const XEKStyleText& text)
{
    // The order is the meaning of the align value, so 0 gives left, 2 gives center and 3 gives
    // justify.
    static const wchar_t* const kAlignWords[] = {L"left", L"right", L"center", L"justify"};
    const ColorBytes& color = text.color.GetColor();
    CWideString piece;
    piece.Format(L"color: #%02X%02X%02X;", color.red, color.green, color.blue);
    out += piece;
    out += L" ";
    // A value outside 0 to 3 would index past the array. It writes no text-align at all, so the
    // paragraph inherits the one around it.
    if (text.align >= 0 && text.align <= 3) {
        out += L"text-align: ";
        out += kAlignWords[text.align];
        out += L";";
    }
    out += L" ";
    AppendFormat(out, L"text-indent: %.1fem;", text.indent);
    out += L" ";
    AppendFormat(out, L"line-height: %.1fem;", text.lineGap);
}

void AppendFontPart(CWideString& out, const XEKStyleFont& font)
{
    // An unnamed font leaves out font-family, so the text keeps the inherited face but still gets
    // its size. Likewise only the value 1 writes italic or bold; other values write nothing.
    if (!font.name.IsEmpty()) {
        out += L"font-family: \"";
        out += font.name;
        out += L"\";";
    }
    out += L" ";
    AppendFormat(out, L"font-size: %.1fpt;", font.size);
    out += L" ";
    if (font.style == 1)
        out += L"font-style: italic;";
    out += L" ";
    if (font.weight == 1)
        out += L"font-weight: bold;";
}

} // namespace

CXEKStyleTable::CXEKStyleTable(CXEKNode* owner, const wchar_t* partName)
    : m_partName(partName != nullptr ? partName : L"")
{
    // Without an owner the table has no context, and later calls must cope: AddStyle then draws no
    // unit ID and WriteCSS falls back to a unit of 0.1.
    if (owner != nullptr)
        SetContext(owner->GetContext());
    m_defaultStyle.InitDefaults();
}

// Frees the styles through the owning list only. m_sorted holds the same pointers and must never
// delete them.
CXEKStyleTable::~CXEKStyleTable() { XEKDeleteOwnedList(pieceStyle); }

CXEKElement* CXEKStyleTable::GetElement() { return EnsureElement(); }

CXEKStyleTableElement* CXEKStyleTable::EnsureElement() { return EnsureCompanion<CXEKStyleTableElement>(); }

void* CXEKStyleTable::QueryInterface(int interfaceId)
{
    if (interfaceId == 0)
        return this;
    // The result travels as void*, so the cast to the interface has to happen here. With several
    // base classes the interface can sit at another address than the object itself.
    if (interfaceId == kXEKStyleTableInterfaceId)
        return static_cast<IXEKStyleTable*>(this);
    // The editor interface lives on the companion, which is made on demand, so even this query can
    // run out of memory and give null.
    if (interfaceId == kXEKStyleTableEditorInterfaceId) {
        CXEKStyleTableElement* element = EnsureElement();
        return element != nullptr ? static_cast<IXEKStyleTableEditor*>(element) : nullptr;
    }
    return nullptr;
}

void* CXEKStyleTableElement::QueryInterface(int interfaceId)
{
    // Answered here without going through the table. Other IDs are passed on, so asking the
    // companion for 0 yields the table and not the companion.
    if (interfaceId == kXEKStyleTableEditorInterfaceId)
        return static_cast<IXEKStyleTableEditor*>(this);
    return m_owner != nullptr ? Table().QueryInterface(interfaceId) : nullptr;
}

int CXEKStyleTable::Load()
{
    if (m_partName.IsEmpty())
        return kEmptyPartName;
    CXEKDocContext* context = GetContext();
    // A part of the document as a whole: under the content key when the
    // document is enciphered.
    const CXEKPartKey key = context != nullptr ? context->GetPartKey(0, m_partName.GetString(), 0) : CXEKPartKey();
    const int result = XEKLoadPart(context, m_partName.GetString(), &CXEKSchemaSet::GetStyleTableSchema, this,
                                   {kStyleTableLoadNoContext, kStyleTableLoadNoSchema, kStyleTableLoadParseFailed}, &key);
    // Styles bound before a failure stay, so they stay findable too.
    const int sorted = SortStyles();
    // A load failure takes precedence over a failed sort, so the caller learns the first cause.
    return result != EngineResult::kOk ? result : sorted;
}

CXEKPieceStyle* CXEKStyleTable::GetStyleAt(int index) const
{
    if (index < 0 || index >= GetStyleCount())
        return nullptr;
    return (*pieceStyle)[static_cast<size_t>(index)];
}

CXEKPieceStyle* CXEKStyleTable::FindStyle(int32_t id) const { return FindStyleIndexed(id, nullptr); }

CXEKPieceStyle* CXEKStyleTable::FindStyleIndexed(int32_t id, int* position) const
{
    if (id == 0 || m_sorted.empty())
        return nullptr;
    // Relies on m_sorted being in ascending ID order. With IDs 4, 7, 7, 9 a search for 7 stops at
    // place 1, the first of the two; a search for 8 stops at the 9, which the ID check below then
    // rejects.
    const auto found = std::lower_bound(m_sorted.begin(), m_sorted.end(), id, [](const CXEKPieceStyle* style, int32_t key) {
        return style != nullptr && style->id < key;
    });
    if (found == m_sorted.end() || *found == nullptr || (*found)->id != id)
        return nullptr;
    // This is a place in m_sorted, not in document order, so it must not be passed to GetStyleAt
    // or RemoveStyle.
    if (position != nullptr)
        *position = static_cast<int>(found - m_sorted.begin());
    return *found;
}

CXEKPieceStyle* CXEKStyleTable::GetStyle(int index)
{
    CXEKPieceStyle* style = GetStyleAt(index);
    return style != nullptr ? style->GetEffectiveStyle() : nullptr;
}

// Drops only the effective copy; the style itself stays in the list at the same index. A bad index
// gives kFailed here, whereas RemoveStyle answers kInvalidArgument.
int CXEKStyleTable::ResetStyle(int index)
{
    CXEKPieceStyle* style = GetStyleAt(index);
    if (style == nullptr)
        return EngineResult::kFailed;
    style->DropEffectiveStyle();
    return EngineResult::kOk;
}

int CXEKStyleTable::ResetDefaultStyle()
{
    m_defaultStyle.DropEffectiveStyle();
    return EngineResult::kOk;
}

int CXEKStyleTable::AddStyle(int index, CXEKPieceStyle** out)
{
    // Cleared before anything can fail, so the caller never sees a stale pointer after an error.
    if (out != nullptr)
        *out = nullptr;
    if (pieceStyle == nullptr) {
        pieceStyle = new (std::nothrow) std::vector<CXEKPieceStyle*>;
        if (pieceStyle == nullptr)
            return EngineResult::kOutOfMemory;
    }
    // The smart pointer owns the style until the list has taken it, so a failed InitDefaults or a
    // throwing insert frees it.
    std::unique_ptr<CXEKPieceStyle> style(new (std::nothrow) CXEKPieceStyle);
    if (style == nullptr || style->InitDefaults() != EngineResult::kOk)
        return EngineResult::kOutOfMemory;
    style->SetParent(this);
    if (CXEKDocContext* context = GetContext())
        style->id = context->NextUnitID();
    // Clamps the index into the list: with four styles, -3 becomes 0 and 9 becomes 4. The lower
    // bound must be applied before the cast, since a negative number turned into size_t is huge
    // and would land at the end.
    const size_t place = std::min(static_cast<size_t>(std::max(index, 0)), pieceStyle->size());
    try {
        pieceStyle->insert(pieceStyle->begin() + static_cast<std::ptrdiff_t>(place), style.get());
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    CXEKPieceStyle* added = style.release();
    if (SortStyles() != EngineResult::kOk)
        return EngineResult::kOutOfMemory;
    if (out != nullptr)
        *out = added;
    return EngineResult::kOk;
}

int CXEKStyleTable::RemoveStyle(int index)
{
    if (pieceStyle == nullptr || index < 0 || index >= GetStyleCount())
        return EngineResult::kInvalidArgument;
    // From here until SortStyles has run, m_sorted still contains the deleted pointer, so no
    // lookup may come in between.
    delete (*pieceStyle)[static_cast<size_t>(index)];
    pieceStyle->erase(pieceStyle->begin() + index);
    return SortStyles();
}

int CXEKStyleTable::Clear()
{
    if (pieceStyle == nullptr)
        return EngineResult::kInvalidArgument;
    for (CXEKPieceStyle* style : *pieceStyle)
        delete style;
    // The emptied vector is kept, so a second Clear succeeds; kInvalidArgument is only for a table
    // that has no list yet.
    pieceStyle->clear();
    m_sorted.clear();
    return EngineResult::kOk;
}

int CXEKStyleTable::GetSizeLimit(double* out) const
{
    // With the limit off, out is left as it was, so callers must look at the return value before
    // using it.
    if (m_sizeLimitOn == 0)
        return 0;
    if (out != nullptr)
        *out = m_sizeLimit;
    return 1;
}

void CXEKStyleTable::SetSizeLimit(double value, int enable)
{
    // A limit that is not a number would switch the limit on and then never
    // lower anything; such values count as no value.
    if (!(value > 0) || !std::isfinite(value))
        return;
    // The check above applies to switching off as well: SetSizeLimit(0, 0) returns early and
    // leaves the limit on, so a positive value is needed either way. Switching off keeps the
    // stored limit value.
    if (enable != 0) {
        m_sizeLimit = value;
        m_sizeLimitOn = 1;
    } else {
        m_sizeLimitOn = 0;
    }
}

void CXEKStyleTable::ApplySizeLimit(double* size) const
{
    // Only ever lowers: with a limit of 10, a size of 12 becomes 10 and a size of 8 stays.
    if (size != nullptr && m_sizeLimitOn != 0 && m_sizeLimit < *size)
        *size = m_sizeLimit;
}

int CXEKStyleTable::WriteCSS(CWideString& out) const
{
    // Returns before out is cleared, so the caller's string survives when there are no styles.
    if (GetStyleCount() == 0)
        return EngineResult::kFailed;
    const CXEKDocContext* context = GetContext();
    const double unitSize = context != nullptr ? context->GetUnit() : 0.1;
    out.Clear();
    for (const CXEKPieceStyle* style : *pieceStyle) {
        if (style == nullptr)
            continue;
        CWideString rule;
        AppendFormat(rule, L".style%d { ", style->id);
        // Collected apart from the rule because it is a CSS rule with its own selector and can
        // only follow once the style's braces are closed.
        CWideString spacing;
        if (const XEKStyleText* text = style->text) {
            AppendTextPart(rule, *text);
            // The gap is the larger of the paragraph spacing and the line gap beyond one line.
            // With spacing 0.2 and line gap 1.5, 1.5 exceeds 1.2, so the margin is 0.5em; with
            // spacing 0 and line gap 1.0 it stays 0 and no rule is written.
            double s = text->paraSpacing;
            if (text->lineGap > s + 1.0)
                s = text->lineGap - 1.0;
            if (s >= 0.1) {
                AppendFormat(spacing, L"p + p.style%d { ", style->id);
                AppendFormat(spacing, L"margin-top: %.1fem; ", s);
                spacing += L"}\n";
            }
        }
        // Only the first font entry reaches the CSS.
        if (const XEKStyleFont* font = style->GetFontEntry(0))
            AppendFontPart(rule, *font);
        if (const XEKStyleMargin* margin = style->margin) {
            // Margins are stored in document units and scaled to millimetres: at the fallback unit
            // of 0.1, a margin of 50 is written as 5.0mm.
            AppendFormat(rule, L"margin-left: %.1fmm; ", margin->left * unitSize);
            AppendFormat(rule, L"margin-right: %.1fmm; ", margin->right * unitSize);
            AppendFormat(rule, L"margin-top: %.1fmm; ", margin->top * unitSize);
            AppendFormat(rule, L"margin-bottom: %.1fmm; ", margin->bottom * unitSize);
        }
        rule += L"}\n";
        out += rule;
        out += spacing;
    }
    return EngineResult::kOk;
}

int CXEKStyleTable::GetCSS(wchar_t** out) const
{
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    *out = nullptr;
    CWideString css;
    // The result can be ignored because css starts out empty: without styles the caller receives a
    // string holding just the terminator.
    WriteCSS(css);
    const size_t length = static_cast<size_t>(css.GetLength());
    // Allocated with new[] to match the delete[] in FreeCSS, through which the caller gives it
    // back.
    auto* copy = new (std::nothrow) wchar_t[length + 1];
    if (copy == nullptr)
        return EngineResult::kOutOfMemory;
    std::memcpy(copy, css.GetString(), length * sizeof(wchar_t));
    copy[length] = 0;
    *out = copy;
    return EngineResult::kOk;
}

int CXEKStyleTable::CollectPartPaths(std::vector<CWideString>& paths) const
{
    for (int i = 0; i < GetStyleCount(); ++i)
        if (const CXEKPieceStyle* style = GetStyleAt(i))
            style->CollectPartPaths(paths);
    return EngineResult::kOk;
}

int CXEKStyleTable::SortStyles()
{
    // Cleared first, so that a failed copy leaves an empty index and not one with pointers to
    // styles RemoveStyle has already deleted.
    m_sorted.clear();
    try {
        if (pieceStyle != nullptr)
            m_sorted.assign(pieceStyle->begin(), pieceStyle->end());
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    // The stable sort keeps styles with equal IDs in document order, which makes FindStyle return
    // the earliest of them.
    std::stable_sort(m_sorted.begin(), m_sorted.end(), ById);
    return EngineResult::kOk;
}

// ---------------------------------------------------------------- companion

int CXEKStyleTableElement::AddStyle(int index, CXEKPieceStyle** out)
{
    const int result = Table().AddStyle(index, out);
    // The part is marked changed whatever the result, as in the other edits that forward to the
    // table.
    SetModified();
    return result;
}

int CXEKStyleTableElement::AppendStyle(CXEKPieceStyle** out)
{
    const int result = Table().AppendStyle(out);
    SetModified();
    return result;
}

int CXEKStyleTableElement::RemoveStyle(int index)
{
    const int result = Table().RemoveStyle(index);
    SetModified();
    // Failures are given this companion's location code, as in Clear; AddStyle and AppendStyle
    // return the table's code as it is.
    return Propagate(result, kRemoveFailed);
}

int CXEKStyleTableElement::Clear()
{
    const int result = Table().Clear();
    SetModified();
    return Propagate(result, kClearFailed);
}

int CXEKStyleTableElement::CopyFrom(CXEKStyleTable* other)
{
    CXEKStyleTable& table = Table();
    // The table itself is refused because the loop below reads the count afresh on each pass;
    // appending to the list being read would never reach its end.
    if (other == nullptr || other == &table)
        return EngineResult::kInvalidArgument;
    // Nothing to copy counts as success and does not mark the part changed.
    if (other->GetStyleCount() == 0)
        return EngineResult::kOk;
    if (table.pieceStyle == nullptr) {
        table.pieceStyle = new (std::nothrow) std::vector<CXEKPieceStyle*>;
        if (table.pieceStyle == nullptr)
            return EngineResult::kOutOfMemory;
    }
    CXEKDocContext* context = table.GetContext();
    CXEKIDMap* map = context != nullptr ? context->GetIDMap() : nullptr;
    for (int i = 0; i < other->GetStyleCount(); ++i) {
        const CXEKPieceStyle* source = other->GetStyleAt(i);
        if (source == nullptr)
            continue;
        std::unique_ptr<CXEKPieceStyle> copy(source->MakeEffectiveStyle());
        if (copy == nullptr)
            return EngineResult::kOutOfMemory;
        // The duplicate joins the list as a style in its own right, so its copy mark is taken off.
        copy->m_isCopy = 0;
        copy->SetParent(&table);
        copy->RemapReferences(map);
        try {
            table.pieceStyle->push_back(copy.get());
        } catch (const std::bad_alloc&) {
            return EngineResult::kOutOfMemory;
        }
        // Ownership passes to the list only after push_back has succeeded; released earlier, the
        // style would leak if it threw.
        copy.release();
    }
    SetModified();
    return EngineResult::kOk;
}

int CXEKStyleTableElement::WriteXML(IEosStream* stream, int32_t profile, int32_t version)
{
    if (stream == nullptr)
        return EngineResult::kInvalidArgument;
    std::unique_ptr<CXMLWriter> writer(CreateXMLWriter(stream, &Table().m_partName));
    if (writer == nullptr)
        return kNoWriter;
    int result = Propagate(writer->WriteDeclaration(nullptr), kWriteDeclaration);
    if (result == EngineResult::kOk)
        result = Propagate(writer->StartElement(L"StyleTable"), kWriteStart);
    if (result != EngineResult::kOk)
        return result;
    const CXEKStyleTable& table = Table();
    if (table.GetStyleCount() == 0)
        return kNoStyles;
    for (int i = 0; i < table.GetStyleCount(); ++i) {
        CXEKPieceStyle* style = table.GetStyleAt(i);
        CXEKPieceStyleElement* element = style != nullptr ? style->EnsureElement() : nullptr;
        if (element == nullptr)
            return EngineResult::kOutOfMemory;
        // The steps run in order and stop at the first failure, whose code stays in result. All
        // three share kWriteStyle, so the code alone does not tell which one failed.
        if ((result = Propagate(writer->StartElement(L"PieceStyle"), kWriteStyle)) != EngineResult::kOk ||
            (result = Propagate(element->Write(writer.get(), profile, version), kWriteStyle)) != EngineResult::kOk ||
            (result = Propagate(writer->EndElement(L"PieceStyle"), kWriteStyle)) != EngineResult::kOk)
            return result;
    }
    if ((result = Propagate(writer->EndElement(L"StyleTable"), kWriteEnd)) != EngineResult::kOk)
        return result;
    return Propagate(writer->Close(), kWriteEnd);
}

int CXEKStyleTableElement::WritePart(int32_t profile, int32_t version)
{
    // The profile is tested before the version, so profile 1 yields 23 even for an old format.
    if (profile == kProfileBasic)
        return 23;
    if (version <= kXEKFormat10)
        return 22;
    CXEKStyleTable& table = Table();
    CXEKDocContext* context = table.GetContext();
    const bool changed = m_state.touched != 0 || m_state.modified != 0 || (context != nullptr && context->GetWriteAll());
    // An empty table is skipped here and reported as success, whereas WriteXML called directly on
    // one returns kNoStyles after the start tag has been written.
    if (changed && table.GetStyleCount() > 0) {
        if (table.m_partName.IsEmpty())
            return CXEKStyleTable::kEmptyPartName;
        if (context == nullptr)
            return kStorePart;
        IEosStream* made = nullptr;
        int result = CreateStream(&made, 3, nullptr, 0);
        // Success without a stream is turned into kFailed first, so that it is reported as an
        // error and not as kOk.
        if (result != EngineResult::kOk || made == nullptr)
            return Propagate(result == EngineResult::kOk ? EngineResult::kFailed : result, kNoStream);
        XEKStreamPtr stream(made);
        if ((result = WriteXML(stream.get(), profile, version)) != EngineResult::kOk)
            return result;
        // The binary container can be read back only with the package's
        // schema; without one the part is deflated.
        int filter = kXEKFilterDeflate;
        CVPKPackage* target = context->GetTargetPackage();
        CWideString schema;
        if (target != nullptr && target->GetSchemaPath(schema) == EngineResult::kOk && FileExists(schema.GetString()))
            filter = kXEKFilterSXC;
        result = context->WritePartFromStream(table.m_partName.GetString(), stream.get(), context->GetBaseKeyIfActive(),
                                              filter);
        if (result != EngineResult::kOk)
            return Propagate(result, kStorePart);
    }
    // With a target package in place this call leaves the change marks set, even after the part
    // has been stored.
    if (context == nullptr || !context->HasTargetPackage())
        ClearModified();
    return EngineResult::kOk;
}
