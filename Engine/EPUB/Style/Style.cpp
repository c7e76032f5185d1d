/*
 * Builds, copies, merges and frees style records, each a set of optional property groups in which
 * a null slot means a missing group. A child linked by InheritStyle may point at its parent's
 * group, and the Make methods and merges copy such a group through OwnGroup before writing to it.
 * CloneStyle places group copies in the record's own block and marks them in m_inlineGroups, so
 * the destructor must tell in-block, shared and separately allocated groups apart. It reads the
 * parent for that, so a parent must outlive its children and keep shared groups in their slots.
 */
#include "Engine/EPUB/Style/Style.h"

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

namespace {

// Made with the vocabulary by the engine's first start and freed by its last
// stop; only read in between.
std::unique_ptr<CEPKStyle> g_emptyStyle;
std::unique_ptr<CEPKStyle> g_defaultStyle;

// Field rules of the merges: a field is set when it differs from its unset
// value; with fill only it is written only while the target's is unset.
void Take(int& target, int source, bool fill, int unset = 0)
{
    // With target 3 and source 5, fill keeps 3 and a plain merge gives 5. An unset source changes
    // nothing in either mode. Fields that pass -1 as unset can carry 0 as a real value.
    if (source != unset && (!fill || target == unset))
        target = source;
}
void Take(EPKLength& target, const EPKLength& source, bool fill)
{
    if (source.IsSet() && (!fill || !target.IsSet()))
        target = source;
}
void Take(EPKColor& target, const EPKColor& source, bool fill)
{
    if (source.IsSet() && (!fill || !target.IsSet()))
        target = source;
}
// An empty string counts as unset, so no merge can clear a string that the target already has.
void Take(CWideString& target, const CWideString& source, bool fill)
{
    if (!source.IsEmpty() && (!fill || target.IsEmpty()))
        target = source;
}
// Copies the pointer, not the item, so both groups refer to the same manifest item afterwards.
void Take(EPKManifestItem*& target, EPKManifestItem* source, bool fill)
{
    if (source != nullptr && (!fill || target == nullptr))
        target = source;
}
// A list is taken whole or not at all. Merging {c} into {a, b} gives {c} without fill and leaves
// {a, b} with it; entries are never appended.
template <class T>
void Take(std::vector<T>& target, const std::vector<T>& source, bool fill)
{
    if (!source.empty() && (!fill || target.empty()))
        target = source;
}
// The parts of a side are decided one by one, so a source that sets just the color leaves the
// target's width and line style alone.
void Take(EPKBorderSide& target, const EPKBorderSide& source, bool fill)
{
    Take(target.WidthKind, source.WidthKind, fill);
    Take(target.Width, source.Width, fill);
    Take(target.LineStyle, source.LineStyle, fill);
    Take(target.Color, source.Color, fill);
}
void Take(EPKBoxEdges& target, const EPKBoxEdges& source, bool fill)
{
    Take(target.Left, source.Left, fill);
    Take(target.Top, source.Top, fill);
    Take(target.Right, source.Right, fill);
    Take(target.Bottom, source.Bottom, fill);
}

// With combine the size goes through CombineFontSize, which can multiply a relative size into the
// other one; otherwise it follows the plain rule of set or unset like the remaining fields.
void MergeFont(EPKFontGroup& t, const EPKFontGroup& s, bool fill, bool combine)
{
    Take(t.Families, s.Families, fill);
    Take(t.FontStyle, s.FontStyle, fill);
    Take(t.Weight, s.Weight, fill);
    if (combine)
        CombineFontSize(t.Size, s.Size, fill);
    else
        Take(t.Size, s.Size, fill);
    Take(t.Variant, s.Variant, fill);
    Take(t.Color, s.Color, fill);
    Take(t.LineHeight, s.LineHeight, fill);
    Take(t.Faces, s.Faces, fill);
}
void MergeText(EPKTextGroup& t, const EPKTextGroup& s, bool fill)
{
    // Unset is -1 here, so an alignment of 0 is merged as a set value.
    Take(t.Align, s.Align, fill, -1);
    Take(t.Decoration, s.Decoration, fill);
    Take(t.Transform, s.Transform, fill);
    Take(t.Indent, s.Indent, fill);
    Take(t.WordSpacing, s.WordSpacing, fill);
    Take(t.LetterSpacing, s.LetterSpacing, fill);
    Take(t.WhiteSpace, s.WhiteSpace, fill);
    Take(t.Direction, s.Direction, fill);
    Take(t.UnicodeBidi, s.UnicodeBidi, fill);
}
void MergeList(EPKListGroup& t, const EPKListGroup& s, bool fill)
{
    Take(t.ListType, s.ListType, fill);
    Take(t.ListPosition, s.ListPosition, fill);
    Take(t.ImagePath, s.ImagePath, fill);
    Take(t.ImageResource, s.ImageResource, fill);
}
void MergeTable(EPKTableGroup& t, const EPKTableGroup& s, bool fill)
{
    Take(t.Collapse, s.Collapse, fill);
    Take(t.SpacingX, s.SpacingX, fill);
    Take(t.SpacingY, s.SpacingY, fill);
    Take(t.CaptionSide, s.CaptionSide, fill);
    Take(t.EmptyCells, s.EmptyCells, fill);
    Take(t.TableLayout, s.TableLayout, fill);
}
void MergeBox(EPKBoxGroup& t, const EPKBoxGroup& s, bool fill)
{
    Take(t.Display, s.Display, fill);
    Take(t.Float, s.Float, fill);
    // As with the text alignment, 0 is a set value and -1 means unset.
    Take(t.VerticalAlign, s.VerticalAlign, fill, -1);
    Take(t.VerticalAlignLength, s.VerticalAlignLength, fill);
    Take(t.Width, s.Width, fill);
    Take(t.MinWidth, s.MinWidth, fill);
    Take(t.MaxWidth, s.MaxWidth, fill);
    Take(t.Height, s.Height, fill);
    Take(t.MinHeight, s.MinHeight, fill);
    Take(t.MaxHeight, s.MaxHeight, fill);
}
void MergeBackground(EPKBackgroundGroup& t, const EPKBackgroundGroup& s, bool fill)
{
    Take(t.Color, s.Color, fill);
    Take(t.ImagePath, s.ImagePath, fill);
    Take(t.ImageResource, s.ImageResource, fill);
    Take(t.Repeat, s.Repeat, fill);
    Take(t.Attachment, s.Attachment, fill);
    Take(t.PositionX, s.PositionX, fill);
    Take(t.PositionY, s.PositionY, fill);
}
void MergeBorder(EPKBorderGroup& t, const EPKBorderGroup& s, bool fill)
{
    Take(t.Left, s.Left, fill);
    Take(t.Top, s.Top, fill);
    Take(t.Right, s.Right, fill);
    Take(t.Bottom, s.Bottom, fill);
}
void MergeOutline(EPKOutlineGroup& t, const EPKOutlineGroup& s, bool fill)
{
    Take(t.Side, s.Side, fill);
    Take(t.Offset, s.Offset, fill);
}
void MergePageBreak(EPKPageBreakGroup& t, const EPKPageBreakGroup& s, bool fill)
{
    Take(t.Before, s.Before, fill);
    Take(t.Inside, s.Inside, fill);
    Take(t.After, s.After, fill);
}
void MergeRuby(EPKRubyGroup& t, const EPKRubyGroup& s, bool fill)
{
    Take(t.RubyPosition, s.RubyPosition, fill);
    Take(t.RubyAlign, s.RubyAlign, fill);
}

// The caller owns the result. When memory runs out it gets null, the same answer as for a source
// without the group.
template <class G>
G* CopyGroup(const G* source)
{
    if (source == nullptr)
        return nullptr;
    try {
        return new G(*source);
    } catch (const std::bad_alloc&) {
        return nullptr; // the group stays missing
    }
}

// The group in the slot, ready to be written: made when missing, copied when
// it is the parent's.
template <class G>
G* OwnGroup(CEPKStyle& style, G* CEPKStyle::*slot)
{
    G*& group = style.*slot;
    // Stays null when there is no parent or the parent lacks the group, and then nothing counts as
    // shared.
    const G* shared = style.Parent != nullptr ? style.Parent->*slot : nullptr;
    try {
        // The null test has to come first: without a parent both group and shared are null, and
        // the second branch would then copy from a null pointer.
        if (group == nullptr)
            group = new G();
        else if (group == shared)
            group = new G(*shared);
    } catch (const std::bad_alloc&) {
        // A failed allocation throws before the assignment, so the slot still holds its old value
        // here and can be compared with the parent's.
        if (group == shared)
            return nullptr; // keep sharing, write nothing
        group = nullptr;
    }
    return group;
}

// One group of a merge. Merging a group into itself changes nothing.
template <class G, class Fields>
void MergeGroup(CEPKStyle& target, const CEPKStyle& source, G* CEPKStyle::*slot, Fields fields)
{
    const G* from = source.*slot;
    G* to = target.*slot;
    // A child that shares its parent's group also ends here when merged with that parent again, so
    // the sharing survives.
    if (from == nullptr || from == to)
        return;
    // When a style inherits, the source is its parent, so a group the child lacks costs one
    // pointer instead of a copy. A target without a parent gets a full copy; no field rules are
    // needed, as there are no target values to weigh.
    if (to == nullptr) {
        const G* shared = target.Parent != nullptr ? target.Parent->*slot : nullptr;
        // Shared groups are only read through the child (see Style.h).
        target.*slot = shared != nullptr ? const_cast<G*>(shared) : CopyGroup(from);
        return;
    }
    // The target may still point at its parent's group, and writing there would change the parent
    // and all other children that share it. OwnGroup swaps in a private copy first; if that fails,
    // the merge of this group is skipped.
    to = OwnGroup(target, slot);
    if (to != nullptr)
        fields(*to, *from);
}

// An in-block group gets only its destructor call, since its memory is part of the record's block.
// A group equal to the parent's is left for the parent to free. What remains was allocated
// separately and belongs to this record; a null group is harmless there, as delete ignores it.
template <class G>
void FreeGroup(G* group, const CEPKStyle* parent, G* CEPKStyle::*slot, bool inBlock)
{
    if (inBlock)
        group->~G();
    else if (parent == nullptr || parent->*slot != group)
        delete group;
}

// The group slots in the order of the record's in-block bits.
constexpr int kFontBit = 0;
constexpr int kTextBit = 1;
constexpr int kListBit = 2;
constexpr int kTableBit = 3;
constexpr int kEdgesBit = 4;
constexpr int kBoxBit = 5;
constexpr int kPaddingBit = 6;
constexpr int kMarginBit = 7;
constexpr int kBackgroundBit = 8;
constexpr int kBorderBit = 9;
constexpr int kOutlineBit = 10;
constexpr int kPageBreakBit = 11;
constexpr int kRubyBit = 12;

// Rounds up to the next multiple of the alignment: offset 13 with alignment 8 gives (13 + 7) / 8 *
// 8 = 16, and 16 stays 16.
constexpr size_t AlignUp(size_t offset, size_t alignment) { return (offset + alignment - 1) / alignment * alignment; }

// The room a copy of the group takes after offset in a record's block.
template <class G>
void AddRoom(size_t& offset, const G* group)
{
    // A missing group takes no room, not even padding.
    if (group != nullptr)
        offset = AlignUp(offset, alignof(G)) + sizeof(G);
}

bool IsRelative(int unit) { return unit == EPKUnit::kPercent || unit == EPKUnit::kEm || unit == EPKUnit::kEx; }

// Scales a size by a relative factor (a percentage counts in hundredths).
double Scaled(double value, const EPKLength& factor)
{
    // 50 percent of 12 gives 6, and a factor of 1.5 em gives 18. An ex factor multiplies just as
    // em does.
    return factor.Unit == EPKUnit::kPercent ? value * factor.Value / 100 : value * factor.Value;
}

// The group goes into its slot at once, so the style already owns it if a later allocation throws.
// The slot must be empty before, as its old pointer is overwritten without being freed.
template <class G>
G* NewGroup(G*& slot)
{
    slot = new G();
    return slot;
}

} // namespace

// Runs while Parent is still read, so children have to be destroyed before their parent. The
// parent's slots must also still hold the groups that were shared: a child that no longer finds
// its pointer there takes the group for its own and deletes it.
CEPKStyle::~CEPKStyle()
{
    // The shift binds tighter than the mask. With m_inlineGroups at 5, bit 2 gives 5 >> 2 & 1 = 1,
    // so List lies in the block, while bit 1 gives 0 for TextStyle.
    auto inBlock = [this](int bit) { return (m_inlineGroups >> bit & 1u) != 0; };
    FreeGroup(Font, Parent, &CEPKStyle::Font, inBlock(kFontBit));
    FreeGroup(TextStyle, Parent, &CEPKStyle::TextStyle, inBlock(kTextBit));
    FreeGroup(List, Parent, &CEPKStyle::List, inBlock(kListBit));
    FreeGroup(Table, Parent, &CEPKStyle::Table, inBlock(kTableBit));
    FreeGroup(Edges, Parent, &CEPKStyle::Edges, inBlock(kEdgesBit));
    FreeGroup(Box, Parent, &CEPKStyle::Box, inBlock(kBoxBit));
    FreeGroup(Padding, Parent, &CEPKStyle::Padding, inBlock(kPaddingBit));
    FreeGroup(Margin, Parent, &CEPKStyle::Margin, inBlock(kMarginBit));
    FreeGroup(Background, Parent, &CEPKStyle::Background, inBlock(kBackgroundBit));
    FreeGroup(Border, Parent, &CEPKStyle::Border, inBlock(kBorderBit));
    FreeGroup(Outline, Parent, &CEPKStyle::Outline, inBlock(kOutlineBit));
    FreeGroup(PageBreak, Parent, &CEPKStyle::PageBreak, inBlock(kPageBreakBit));
    FreeGroup(Ruby, Parent, &CEPKStyle::Ruby, inBlock(kRubyBit));
}

// The Make methods return a group that may be written without touching the parent, or null when
// memory ran out. A missing group is made fresh, not filled from the parent.
EPKFontGroup* CEPKStyle::MakeFont() { return OwnGroup(*this, &CEPKStyle::Font); }
EPKTextGroup* CEPKStyle::MakeTextStyle() { return OwnGroup(*this, &CEPKStyle::TextStyle); }
EPKListGroup* CEPKStyle::MakeList() { return OwnGroup(*this, &CEPKStyle::List); }
EPKTableGroup* CEPKStyle::MakeTable() { return OwnGroup(*this, &CEPKStyle::Table); }
EPKBoxGroup* CEPKStyle::MakeBox() { return OwnGroup(*this, &CEPKStyle::Box); }
EPKBoxEdges* CEPKStyle::MakePadding() { return OwnGroup(*this, &CEPKStyle::Padding); }
EPKBoxEdges* CEPKStyle::MakeMargin() { return OwnGroup(*this, &CEPKStyle::Margin); }
EPKBackgroundGroup* CEPKStyle::MakeBackground() { return OwnGroup(*this, &CEPKStyle::Background); }
EPKBorderGroup* CEPKStyle::MakeBorder() { return OwnGroup(*this, &CEPKStyle::Border); }
EPKOutlineGroup* CEPKStyle::MakeOutline() { return OwnGroup(*this, &CEPKStyle::Outline); }
EPKPageBreakGroup* CEPKStyle::MakePageBreak() { return OwnGroup(*this, &CEPKStyle::PageBreak); }
EPKRubyGroup* CEPKStyle::MakeRuby() { return OwnGroup(*this, &CEPKStyle::Ruby); }

// Copies the groups but not the Parent link, so the copy shares nothing, even where the source
// points at its own parent's groups. A null source gives a bare record with the id; null comes
// back only when the block can't be allocated.
CEPKStyle* CloneStyle(const CEPKStyle* source, int id)
{
    // Books make thousands of copies and let them all go together: a copy's
    // groups are known at once, so they share the record's block, which
    // costs one allocation and one free instead of one per group.
    size_t size = sizeof(CEPKStyle);
    // Keep this order equal to the place calls below, because the padding depends on it. From
    // offset 8, a group of size 4 and alignment 4 followed by one of size 8 and alignment 8 ends
    // at 24; the other way round it ends at 20.
    if (source != nullptr) {
        AddRoom(size, source->Font);
        AddRoom(size, source->TextStyle);
        AddRoom(size, source->List);
        AddRoom(size, source->Table);
        AddRoom(size, source->Edges);
        AddRoom(size, source->Box);
        AddRoom(size, source->Padding);
        AddRoom(size, source->Margin);
        AddRoom(size, source->Background);
        AddRoom(size, source->Border);
        AddRoom(size, source->Outline);
        AddRoom(size, source->PageBreak);
        AddRoom(size, source->Ruby);
    }
    // The block comes from plain operator new, which guarantees just the default alignment.
    // Offsets rounded within the block give aligned addresses only if no type asks for more.
    static_assert(alignof(CEPKStyle) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    void* block = ::operator new(size, std::nothrow);
    if (block == nullptr)
        return nullptr;
    CEPKStyle* style = ::new (block) CEPKStyle();
    style->Id = id;
    if (source == nullptr)
        return style;
    size_t offset = sizeof(CEPKStyle);
    uint16_t placed = 0; // bits of the groups copied into the block
    // Slots have different group types, so the lambda is generic. The member access yields a
    // reference to a pointer, and both are stripped to get the group type itself.
    auto place = [&](auto slot, int bit) {
        using G = std::remove_pointer_t<std::remove_reference_t<decltype(style->*slot)>>;
        static_assert(alignof(G) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        const G* from = source->*slot;
        if (from == nullptr)
            return;
        offset = AlignUp(offset, alignof(G));
        void* room = static_cast<char*>(block) + offset;
        // Moves on before the copy is tried, so a failed copy leaves a gap and later groups still
        // land where the size calculation put them.
        offset += sizeof(G);
        try {
            style->*slot = new (room) G(*from);
            // Set only after the copy succeeded. A bit without a constructed group would make the
            // destructor call ~G on a null slot.
            placed = static_cast<uint16_t>(placed | (1u << bit));
        } catch (const std::bad_alloc&) {
            // The group stays missing.
        }
    };
    place(&CEPKStyle::Font, kFontBit);
    place(&CEPKStyle::TextStyle, kTextBit);
    place(&CEPKStyle::List, kListBit);
    place(&CEPKStyle::Table, kTableBit);
    place(&CEPKStyle::Edges, kEdgesBit);
    place(&CEPKStyle::Box, kBoxBit);
    place(&CEPKStyle::Padding, kPaddingBit);
    place(&CEPKStyle::Margin, kMarginBit);
    place(&CEPKStyle::Background, kBackgroundBit);
    place(&CEPKStyle::Border, kBorderBit);
    place(&CEPKStyle::Outline, kOutlineBit);
    place(&CEPKStyle::PageBreak, kPageBreakBit);
    place(&CEPKStyle::Ruby, kRubyBit);
    style->m_inlineGroups = placed;
    return style;
}

// Merges just the font, text, list and table groups. With fillOnly the target keeps what it has
// set and source acts as the parent; without it the set values of source win.
void MergeInheritedGroups(CEPKStyle* target, const CEPKStyle* source, bool fillOnly, bool combineFontSizes)
{
    if (target == nullptr || source == nullptr || target == source)
        return;
    MergeGroup(*target, *source, &CEPKStyle::Font,
               [&](EPKFontGroup& t, const EPKFontGroup& s) { MergeFont(t, s, fillOnly, combineFontSizes); });
    MergeGroup(*target, *source, &CEPKStyle::TextStyle,
               [&](EPKTextGroup& t, const EPKTextGroup& s) { MergeText(t, s, fillOnly); });
    MergeGroup(*target, *source, &CEPKStyle::List,
               [&](EPKListGroup& t, const EPKListGroup& s) { MergeList(t, s, fillOnly); });
    MergeGroup(*target, *source, &CEPKStyle::Table,
               [&](EPKTableGroup& t, const EPKTableGroup& s) { MergeTable(t, s, fillOnly); });
}

void MergeStyle(CEPKStyle* target, const CEPKStyle* source, bool fillOnly)
{
    if (target == nullptr || source == nullptr || target == source)
        return;
    // Font sizes are not combined here, so a relative size of the child stays relative in a full
    // merge.
    MergeInheritedGroups(target, source, fillOnly, false);
    // Serves padding, margin and Edges, which share one type.
    auto edges = [&](EPKBoxEdges& t, const EPKBoxEdges& s) { Take(t, s, fillOnly); };
    MergeGroup(*target, *source, &CEPKStyle::Background,
               [&](EPKBackgroundGroup& t, const EPKBackgroundGroup& s) { MergeBackground(t, s, fillOnly); });
    MergeGroup(*target, *source, &CEPKStyle::Box,
               [&](EPKBoxGroup& t, const EPKBoxGroup& s) { MergeBox(t, s, fillOnly); });
    MergeGroup(*target, *source, &CEPKStyle::Padding, edges);
    MergeGroup(*target, *source, &CEPKStyle::Margin, edges);
    MergeGroup(*target, *source, &CEPKStyle::Border,
               [&](EPKBorderGroup& t, const EPKBorderGroup& s) { MergeBorder(t, s, fillOnly); });
    MergeGroup(*target, *source, &CEPKStyle::Outline,
               [&](EPKOutlineGroup& t, const EPKOutlineGroup& s) { MergeOutline(t, s, fillOnly); });
    MergeGroup(*target, *source, &CEPKStyle::PageBreak,
               [&](EPKPageBreakGroup& t, const EPKPageBreakGroup& s) { MergePageBreak(t, s, fillOnly); });
    MergeGroup(*target, *source, &CEPKStyle::Ruby,
               [&](EPKRubyGroup& t, const EPKRubyGroup& s) { MergeRuby(t, s, fillOnly); });
    MergeGroup(*target, *source, &CEPKStyle::Edges, edges);
}

// Resolves relative sizes against the other style. The direction depends on fillOnly: with it the
// target is the factor, without it the source is.
void CombineFontSize(EPKLength& target, const EPKLength& source, bool fillOnly)
{
    if (!source.IsSet())
        return;
    // With nothing to combine, the source is taken as it is, even when it is relative.
    if (!target.IsSet()) {
        target = source;
        return;
    }
    if (fillOnly) {
        // The source is the parent: only a relative child size depends on it,
        // and the child takes the parent's unit.
        if (source.Unit == EPKUnit::kAuto || !IsRelative(target.Unit))
            return;
        // A child of 150 percent under a 20 px parent becomes 150 * 20 / 100 = 30 and takes px
        // below. The unit must change last, since it selects the formula here. If the parent is
        // relative too, the result stays relative: 150 percent of 80 percent is 120 percent.
        target.Value =
            target.Unit == EPKUnit::kPercent ? target.Value * source.Value / 100 : target.Value * source.Value;
        target.Unit = source.Unit;
        return;
    }
    // A source of 1.5 em on a 20 px target gives 30, and the target keeps its px. Any other source
    // replaces both value and unit.
    if (IsRelative(source.Unit))
        target.Value = Scaled(target.Value, source);
    else
        target = source;
}

// Meant for a style that doesn't yet share groups with another parent: after relinking, the old
// parent's groups would no longer match the new one's and would be freed as the style's own.
void InheritStyle(CEPKStyle* style, const CEPKStyle* parent)
{
    if (style == nullptr || parent == nullptr || style == parent)
        return;
    // Must be set before the merge, because MergeGroup finds the groups to share through Parent.
    // Otherwise each missing group would be copied, not shared.
    style->Parent = parent;
    MergeStyle(style, parent, true);
}

// Accepts null. Styles that inherit from this one must be destroyed first, as their destructors
// read its slots.
void DestroyStyle(CEPKStyle* style) { delete style; }

// Both getters return null before the global styles are made and after they are destroyed. The
// caller does not own the result.
const CEPKStyle* EPKEmptyStyle() { return g_emptyStyle.get(); }
const CEPKStyle* EPKDefaultStyle() { return g_defaultStyle.get(); }

// Builds both records locally and publishes them only when complete, so on false the globals are
// as they were and the partly built style frees its groups. Calling it again after success deletes
// the earlier records, and pointers from the getters go stale.
bool EPKCreateGlobalStyles()
{
    try {
        auto empty = std::make_unique<CEPKStyle>();
        auto style = std::make_unique<CEPKStyle>();
        CEPKStyle& d = *style;
        const EPKLength zeroPx{EPKUnit::kPx, 0};
        const EPKLength autoLength{EPKUnit::kAuto, 0};

        EPKFontGroup* font = NewGroup(d.Font);
        font->FontStyle = 1;
        font->Weight = 400;
        font->Size = {EPKUnit::kEm, 1};
        font->Variant = 1;
        font->LineHeight = autoLength;

        EPKTextGroup* text = NewGroup(d.TextStyle);
        // This is the unset value of the merge rules, so merging the default style never changes a
        // target's alignment. VerticalAlign below works the same way.
        text->Align = -1;
        text->Decoration = 16;
        text->Transform = 1;
        text->Indent = autoLength;
        text->WordSpacing = autoLength;
        text->LetterSpacing = autoLength;
        text->WhiteSpace = 1;
        text->Direction = 1;
        // Zero counts as unset in MergeText, so this value is never passed on by a field merge.
        text->UnicodeBidi = 0;

        EPKListGroup* list = NewGroup(d.List);
        list->ListType = 2;
        list->ListPosition = 2;

        EPKTableGroup* table = NewGroup(d.Table);
        table->Collapse = 1;
        table->CaptionSide = 1;
        table->EmptyCells = 2;
        table->TableLayout = 1;

        d.Edges = new EPKBoxEdges{zeroPx, zeroPx, zeroPx, zeroPx};
        *NewGroup(d.Padding) = {zeroPx, zeroPx, zeroPx, zeroPx};
        *NewGroup(d.Margin) = {zeroPx, zeroPx, zeroPx, zeroPx};

        EPKBoxGroup* box = NewGroup(d.Box);
        box->Display = 1;
        box->Float = 1;
        box->VerticalAlign = -1;
        box->Width = box->MinWidth = box->MaxWidth = autoLength;
        box->Height = box->MinHeight = box->MaxHeight = autoLength;

        EPKBackgroundGroup* background = NewGroup(d.Background);
        background->Color.Kind = EPKColorKind::kTransparent;
        background->Repeat = 1;
        background->Attachment = 1;
        background->PositionX = {EPKUnit::kPercent, 0};
        background->PositionY = {EPKUnit::kPercent, 0};

        EPKBorderGroup* border = NewGroup(d.Border);
        // Only the width kind is set; the other parts of each side keep what a new group starts
        // with.
        for (EPKBorderSide* side : {&border->Left, &border->Top, &border->Right, &border->Bottom})
            side->WidthKind = EPKWidthKind::kMedium;

        EPKOutlineGroup* outline = NewGroup(d.Outline);
        outline->Side.WidthKind = EPKWidthKind::kMedium;
        outline->Side.LineStyle = 1;
        outline->Side.Color.Kind = EPKColorKind::kInvert;

        EPKPageBreakGroup* pageBreak = NewGroup(d.PageBreak);
        pageBreak->Before = pageBreak->Inside = pageBreak->After = 1;

        EPKRubyGroup* ruby = NewGroup(d.Ruby);
        ruby->RubyPosition = 1;
        ruby->RubyAlign = 1;

        g_emptyStyle = std::move(empty);
        g_defaultStyle = std::move(style);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Styles that inherited from a global record must be gone by now, since their destructors still
// look into it.
void EPKDestroyGlobalStyles()
{
    g_defaultStyle.reset();
    g_emptyStyle.reset();
}
