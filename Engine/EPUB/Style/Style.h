// CEPKStyle: the one record in which style values travel. A rule's
// declarations are stored in one, the rules matching an element are combined
// into one, the inherited style of a text run is one, and layout reads them.
// Values stay as parsed: keyword ids of the vocabulary, lengths with their
// units, colours as RGB with a kind. Nothing is converted to pixels here.
//
// A record is a header and thirteen optional groups. A group exists only when
// something touched one of its properties; a missing group reads as a group
// with nothing set. Every field has an unset value, and the operations that
// combine records copy only set fields.
//
// A record owns its groups except those that are the very groups of its
// Parent (shared by InheritStyle and MergeStyle). Shared groups are never
// written through the child: a merge that would change one gives the child a
// copy of its own first, so the parent (usually the engine-wide default
// style) never changes under its children.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "Engine/Base/WideString.h"

struct EPKManifestItem;
struct EPKFontFace;

// Length units.
namespace EPKUnit {
constexpr int kUnset = 0;
constexpr int kAuto = 1;   // auto or normal
constexpr int kNumber = 2; // no unit, a unit the engine does not know, or "normal" spacing
constexpr int kEm = 3;
constexpr int kPx = 4;
constexpr int kEx = 5;
constexpr int kPercent = 6;
constexpr int kPt = 7;
constexpr int kIn = 8;
constexpr int kCm = 9;
constexpr int kMm = 10;
constexpr int kPc = 11;
constexpr int kBaseMultiple = 12; // font-size keywords: a multiple of the base size
} // namespace EPKUnit

struct EPKLength {
    int Unit = EPKUnit::kUnset;
    double Value = 0;

    bool IsSet() const { return Unit != EPKUnit::kUnset; }
};

// Colour kinds.
namespace EPKColorKind {
constexpr int kUnset = 0;
constexpr int kRgb = 2;
constexpr int kTransparent = 3;
constexpr int kInvert = 4;
} // namespace EPKColorKind

struct EPKColor {
    int Kind = EPKColorKind::kUnset;
    int Alpha = 255;
    int Red = 0;
    int Green = 0;
    int Blue = 0;

    bool IsSet() const { return Kind != EPKColorKind::kUnset; }
};

// Border width kinds: given by Width, or a keyword.
namespace EPKWidthKind {
constexpr int kUnset = 0;
constexpr int kLength = 1;
constexpr int kThin = 2;
constexpr int kMedium = 3;
constexpr int kThick = 4;
} // namespace EPKWidthKind

struct EPKBorderSide {
    int WidthKind = EPKWidthKind::kUnset;
    EPKLength Width;
    int LineStyle = 0; // border-style id
    EPKColor Color;
};

struct EPKBoxEdges {
    EPKLength Left;
    EPKLength Top;
    EPKLength Right;
    EPKLength Bottom;
};

struct EPKFontGroup {
    std::vector<CWideString> Families;
    int FontStyle = 0; // 1 normal, 2 italic, 3 oblique
    int Weight = 0;    // 100 to 900
    EPKLength Size;
    int Variant = 0; // 1 normal, 2 small-caps
    EPKColor Color;
    EPKLength LineHeight;
    std::vector<EPKFontFace*> Faces; // resolved, not declared; not owned
};

struct EPKTextGroup {
    int Align = -1;     // 1 left, 2 right, 3 center, 4 justify; -1 unset
    int Decoration = 0; // bits: 1 underline, 2 blink, 4 overline, 8 line-through, 16 none
    int Transform = 0;  // 1 none, 2 capitalize, 3 uppercase, 4 lowercase
    EPKLength Indent;
    EPKLength WordSpacing;
    EPKLength LetterSpacing;
    int WhiteSpace = 0;  // 1 normal, 2 pre, 3 nowrap, 4 pre-wrap, 5 pre-line
    int Direction = 0;   // 1 ltr, 2 rtl
    int UnicodeBidi = 0; // 1 normal, 2 embed, 3 bidi-override
};

struct EPKListGroup {
    int ListType = 0;     // list-style-type id
    int ListPosition = 0; // 1 inside, 2 outside
    CWideString ImagePath;
    EPKManifestItem* ImageResource = nullptr; // the package's item; not owned
};

struct EPKTableGroup {
    int Collapse = 0; // 1 separate, 2 collapse
    EPKLength SpacingX;
    EPKLength SpacingY;
    int CaptionSide = 0; // 1 top, 2 bottom
    int EmptyCells = 0;  // 1 hide, 2 show
    int TableLayout = 0; // 1 automatic, 2 fixed
};

struct EPKBoxGroup {
    int Display = 0;        // display id
    int Float = 0;          // 1 none, 7 left, 8 right
    int VerticalAlign = -1; // vertical-align id; 0 given as a length; -1 unset
    EPKLength VerticalAlignLength;
    EPKLength Width;
    EPKLength MinWidth;
    EPKLength MaxWidth;
    EPKLength Height;
    EPKLength MinHeight;
    EPKLength MaxHeight;
};

struct EPKBackgroundGroup {
    EPKColor Color;
    CWideString ImagePath;
    EPKManifestItem* ImageResource = nullptr; // not owned
    int Repeat = 0;                           // 1 repeat, 2 no-repeat, 3 repeat-x, 4 repeat-y
    int Attachment = 0;                       // 1 scroll, 2 fixed
    EPKLength PositionX;
    EPKLength PositionY;
};

struct EPKBorderGroup {
    EPKBorderSide Left;
    EPKBorderSide Top;
    EPKBorderSide Right;
    EPKBorderSide Bottom;
};

struct EPKOutlineGroup {
    EPKBorderSide Side;
    EPKLength Offset;
};

struct EPKPageBreakGroup {
    int Before = 0; // page-break ids: 1 auto, 2 always, 3 avoid, 4 left, 5 right, 6 null
    int Inside = 0;
    int After = 0;
};

struct EPKRubyGroup {
    int RubyPosition = 0; // 1 above, 2 inline
    int RubyAlign = 0;    // 1 auto ... 7 line-edge
};

class CEPKStyle {
public:
    CEPKStyle() = default;
    // Frees the groups not shared with Parent.
    ~CEPKStyle();
    CEPKStyle(const CEPKStyle&) = delete;
    CEPKStyle& operator=(const CEPKStyle&) = delete;

    // A copy made by CloneStyle is one block holding the record and its
    // groups: it is let go whole, whatever its size, so records are
    // allocated and freed without sizes.
    static void* operator new(size_t size) { return ::operator new(size); }
    static void* operator new(size_t size, const std::nothrow_t& tag) noexcept { return ::operator new(size, tag); }
    static void operator delete(void* block) { ::operator delete(block); }
    static void operator delete(void* block, const std::nothrow_t&) noexcept { ::operator delete(block); }

    int Id = 0;
    std::vector<int> Key; // ids of the records this one was made from, in increasing priority
    uint16_t Usage = 0;

private:
    friend CEPKStyle* CloneStyle(const CEPKStyle* source, int id);
    // Bits of the groups that live in the record's own block (by their
    // order below); those are ended, not freed, with the record.
    uint16_t m_inlineGroups = 0;

public:
    EPKFontGroup* Font = nullptr;
    EPKTextGroup* TextStyle = nullptr;
    EPKListGroup* List = nullptr;
    EPKTableGroup* Table = nullptr;
    EPKBoxEdges* Edges = nullptr; // no declaration writes it
    EPKBoxGroup* Box = nullptr;
    EPKBoxEdges* Padding = nullptr;
    EPKBoxEdges* Margin = nullptr;
    EPKBackgroundGroup* Background = nullptr;
    EPKBorderGroup* Border = nullptr;
    EPKOutlineGroup* Outline = nullptr;
    EPKPageBreakGroup* PageBreak = nullptr;
    EPKRubyGroup* Ruby = nullptr;
    const CEPKStyle* Parent = nullptr;

    // The group, made (every field unset) when missing, or given a copy of
    // its own when it is shared with Parent; null when memory runs out.
    EPKFontGroup* MakeFont();
    EPKTextGroup* MakeTextStyle();
    EPKListGroup* MakeList();
    EPKTableGroup* MakeTable();
    EPKBoxGroup* MakeBox();
    EPKBoxEdges* MakePadding();
    EPKBoxEdges* MakeMargin();
    EPKBackgroundGroup* MakeBackground();
    EPKBorderGroup* MakeBorder();
    EPKOutlineGroup* MakeOutline();
    EPKPageBreakGroup* MakePageBreak();
    EPKRubyGroup* MakeRuby();
};

// A new record with the given id, an empty key, no usage, no parent and a
// deep copy of every group of the source (a null source copies nothing).
// Null when memory runs out; a group that cannot be copied stays missing.
CEPKStyle* CloneStyle(const CEPKStyle* source, int id);

// For every group of the source, every set field is copied into the target;
// with fillOnly only into fields still unset there. A group the target lacks
// becomes its Parent's group when the parent has it (shared; the source's
// fields are not applied to it), else a copy of the source's group.
void MergeStyle(CEPKStyle* target, const CEPKStyle* source, bool fillOnly);
// The same restricted to the inherited groups (font, text, list, table); with
// combineFontSizes the font size goes through CombineFontSize.
void MergeInheritedGroups(CEPKStyle* target, const CEPKStyle* source, bool fillOnly, bool combineFontSizes);
// Font-size arithmetic. With fillOnly the source is the parent: a relative
// target (%, em, ex) is multiplied by it and takes its unit. Otherwise the
// source is a rule: a relative source scales the target, an absolute one
// replaces it. An unset target takes the source; an unset source changes
// nothing.
void CombineFontSize(EPKLength& target, const EPKLength& source, bool fillOnly);
// Sets Parent and fills every unset field and missing group from it.
void InheritStyle(CEPKStyle* style, const CEPKStyle* parent);
void DestroyStyle(CEPKStyle* style);

// The engine-wide records: the empty style (id 0, no groups; a match of no
// rule) and the default style (every group, the initial values). Made by the
// vocabulary's set-up, freed by its tear-down; null outside.
const CEPKStyle* EPKEmptyStyle();
const CEPKStyle* EPKDefaultStyle();
// False when memory runs out (nothing is kept then).
bool EPKCreateGlobalStyles();
void EPKDestroyGlobalStyles();
