// What the style tests share: the engine started for each test, packages to
// parse sheets into, and a text form of style records and of the rule store
// (only set fields are written), so that tables of sheets compare against
// short expectations.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "../EpubFixture.h"
#include "Engine/EPUB/Package.h"
#include "Engine/EPUB/Style/Style.h"
#include "Engine/EPUB/Vocabulary.h"

namespace StyleText {

inline std::string Narrow(const CWideString& text)
{
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i) {
        const wchar_t c = text[static_cast<uint32_t>(i)];
        if (c < 128) {
            out += static_cast<char>(c);
        } else {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "\\u%X", static_cast<unsigned>(c));
            out += buffer;
        }
    }
    return out;
}

// Writes the number, then the unit's suffix: a value of 1.5 in kEm gives "1.5em". %g drops
// trailing zeros and keeps six significant digits, so lengths that differ only beyond those read
// the same; compare Value itself where that matters.
inline std::string Length(const EPKLength& length)
{
    // Indexed by the numeric value of the unit, so the order has to follow EPKUnit; a unit
    // inserted there shifts the suffixes after it.
    static const char* const kUnits[] = {"?", "auto", "", "em", "px", "ex", "%", "pt", "in", "cm", "mm", "pc", "x"};
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g", length.Value);
    // Guards the table lookup: a unit outside 0 to 12 is written as the number plus "?unit"
    // instead of reading past the array.
    const bool known = length.Unit >= 0 && length.Unit <= 12;
    // Returned without the number, so two auto lengths read alike whatever their Value holds.
    if (length.Unit == EPKUnit::kAuto)
        return "auto";
    return std::string(buffer) + (known ? kUnits[length.Unit] : "?unit");
}

// The two special kinds are written by name, and their channels are left out. Anything else is
// read as channels, including an unset color, which is why Col checks IsSet first. Alpha follows
// in decimal only when it isn't 255: full red is "#ff0000", and the same red at alpha 128 is
// "#ff0000/128".
inline std::string Color(const EPKColor& color)
{
    if (color.Kind == EPKColorKind::kTransparent)
        return "transparent";
    if (color.Kind == EPKColorKind::kInvert)
        return "invert";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", color.Red, color.Green, color.Blue);
    std::string out = buffer;
    if (color.Alpha != 255)
        out += "/" + std::to_string(color.Alpha);
    return out;
}

// Appends " name=value" for set fields.
struct Writer {
    // Each field goes in with a leading space; Side and Group cut the first one with substr(1)
    // when they wrap the text, so a new field writer has to keep to that form.
    std::string out;
    // A value equal to unset is left out. Zero is the usual mark; fields whose mark is -1, such as
    // Align, pass it explicitly, and a 0 in them is then written.
    void Int(const char* name, int value, int unset = 0)
    {
        if (value != unset)
            out += std::string(" ") + name + "=" + std::to_string(value);
    }
    // IsSet decides, not the number, so an explicit zero length still shows, as in "top=0px".
    void Len(const char* name, const EPKLength& value)
    {
        if (value.IsSet())
            out += std::string(" ") + name + "=" + Length(value);
    }
    void Col(const char* name, const EPKColor& value)
    {
        if (value.IsSet())
            out += std::string(" ") + name + "=" + Color(value);
    }
    void Str(const char* name, const CWideString& value)
    {
        if (!value.IsEmpty())
            out += std::string(" ") + name + "=" + Narrow(value);
    }
    // Collects the side in a writer of its own, so that a side with nothing set leaves no trace at
    // all, while one with only a width keyword of 3 becomes "top(w=3)".
    void Side(const char* name, const EPKBorderSide& side)
    {
        Writer inner;
        inner.Int("w", side.WidthKind);
        inner.Len("width", side.Width);
        inner.Int("style", side.LineStyle);
        inner.Col("color", side.Color);
        if (!inner.out.empty())
            out += std::string(" ") + name + "(" + inner.out.substr(1) + ")";
    }
    void Edges(const EPKBoxEdges& edges)
    {
        Len("top", edges.Top);
        Len("right", edges.Right);
        Len("bottom", edges.Bottom);
        Len("left", edges.Left);
    }
    // A null group writes nothing, but a group that exists with no field set writes "Name{}".
    // Tests can thus tell a missing group from an empty one. The callback fills a separate writer,
    // and the separating space is added only after an earlier group: "Font{weight=700}
    // Text{align=3}".
    template <class G, class Fields>
    void Group(const char* name, const G* group, Fields fields)
    {
        if (group == nullptr)
            return;
        Writer inner;
        fields(inner, *group);
        out += std::string(out.empty() ? "" : " ") + name + "{" + (inner.out.empty() ? "" : inner.out.substr(1)) + "}";
    }
};

// Every group present, with its set fields.
inline std::string Describe(const CEPKStyle* style)
{
    if (style == nullptr)
        return "(null)";
    // The order of the calls below is the order of the text, and expectations compare whole
    // strings, so moving a group or a field changes what many tests have to expect.
    Writer w;
    w.Group("Font", style->Font, [](Writer& f, const EPKFontGroup& g) {
        // Joined by commas in list order, so {"a", "b"} reads "families=a,b"; an empty list adds
        // nothing.
        std::string families;
        for (const CWideString& name : g.Families)
            families += (families.empty() ? "" : ",") + Narrow(name);
        if (!families.empty())
            f.out += " families=" + families;
        f.Int("style", g.FontStyle);
        f.Int("weight", g.Weight);
        f.Len("size", g.Size);
        f.Int("variant", g.Variant);
        f.Col("color", g.Color);
        f.Len("line", g.LineHeight);
    });
    w.Group("Text", style->TextStyle, [](Writer& f, const EPKTextGroup& g) {
        f.Int("align", g.Align, -1);
        f.Int("decoration", g.Decoration);
        f.Int("transform", g.Transform);
        f.Len("indent", g.Indent);
        f.Len("word", g.WordSpacing);
        f.Len("letter", g.LetterSpacing);
        f.Int("white", g.WhiteSpace);
        f.Int("direction", g.Direction);
        f.Int("bidi", g.UnicodeBidi);
    });
    w.Group("List", style->List, [](Writer& f, const EPKListGroup& g) {
        f.Int("type", g.ListType);
        f.Int("position", g.ListPosition);
        f.Str("image", g.ImagePath);
        // Only the presence of the resource is written, as its address would differ from run to
        // run.
        if (g.ImageResource != nullptr)
            f.out += " item";
    });
    w.Group("Table", style->Table, [](Writer& f, const EPKTableGroup& g) {
        f.Int("collapse", g.Collapse);
        f.Len("x", g.SpacingX);
        f.Len("y", g.SpacingY);
        f.Int("caption", g.CaptionSide);
        f.Int("empty", g.EmptyCells);
        f.Int("layout", g.TableLayout);
    });
    w.Group("Edges", style->Edges, [](Writer& f, const EPKBoxEdges& g) { f.Edges(g); });
    w.Group("Box", style->Box, [](Writer& f, const EPKBoxGroup& g) {
        f.Int("display", g.Display);
        f.Int("float", g.Float);
        f.Int("valign", g.VerticalAlign, -1);
        f.Len("valignLength", g.VerticalAlignLength);
        f.Len("width", g.Width);
        f.Len("minWidth", g.MinWidth);
        f.Len("maxWidth", g.MaxWidth);
        f.Len("height", g.Height);
        f.Len("minHeight", g.MinHeight);
        f.Len("maxHeight", g.MaxHeight);
    });
    w.Group("Padding", style->Padding, [](Writer& f, const EPKBoxEdges& g) { f.Edges(g); });
    w.Group("Margin", style->Margin, [](Writer& f, const EPKBoxEdges& g) { f.Edges(g); });
    w.Group("Background", style->Background, [](Writer& f, const EPKBackgroundGroup& g) {
        f.Col("color", g.Color);
        f.Str("image", g.ImagePath);
        if (g.ImageResource != nullptr)
            f.out += " item";
        f.Int("repeat", g.Repeat);
        f.Int("attachment", g.Attachment);
        f.Len("x", g.PositionX);
        f.Len("y", g.PositionY);
    });
    w.Group("Border", style->Border, [](Writer& f, const EPKBorderGroup& g) {
        f.Side("top", g.Top);
        f.Side("right", g.Right);
        f.Side("bottom", g.Bottom);
        f.Side("left", g.Left);
    });
    w.Group("Outline", style->Outline, [](Writer& f, const EPKOutlineGroup& g) {
        f.Side("side", g.Side);
        f.Len("offset", g.Offset);
    });
    w.Group("PageBreak", style->PageBreak, [](Writer& f, const EPKPageBreakGroup& g) {
        f.Int("before", g.Before);
        f.Int("inside", g.Inside);
        f.Int("after", g.After);
    });
    w.Group("Ruby", style->Ruby, [](Writer& f, const EPKRubyGroup& g) {
        f.Int("position", g.RubyPosition);
        f.Int("align", g.RubyAlign);
    });
    return w.out;
}

// Each step is its tag id, its key text and its combinator character inside angle brackets. A
// descendant step on tag 27 reads "<27 >" and a child step "<27>>", where the first ">" is the
// combinator. A zero combinator writes nothing, as for a subject: "<64.x>".
inline std::string Steps(const std::vector<EPKSelectorStep>& steps)
{
    std::string out;
    for (const EPKSelectorStep& step : steps) {
        out += "<" + std::to_string(step.Tag) + Narrow(step.KeyText);
        if (step.Combinator != 0)
            out += static_cast<char>(step.Combinator);
        out += ">";
    }
    return out;
}

// The store as lines "bucket [steps] sheet/index: style", buckets in map
// order: keys (with and without tag), tags, universal.
inline std::string DescribeStore(const CEPKRuleStore& store, bool withSheet = false)
{
    std::string out;
    // Writes one line per entry in the list's own order, so the text also shows the order in which
    // the entries are held.
    auto entries = [&](const std::string& bucket, const CEPKRuleEntries& list) {
        for (const EPKRuleEntry& entry : list.Entries()) {
            out += bucket + Steps(entry.Steps);
            if (withSheet)
                out += " " + std::to_string(entry.SheetId) + "/" + std::to_string(entry.RuleIndex);
            out += ": " + Describe(entry.Style) + "\n";
        }
    };
    // Under each key the entries without a tag come before those split by tag, so ".x: " stands
    // ahead of ".x@64: ".
    for (const auto& [key, bucket] : store.KeyBuckets) {
        entries(Narrow(key), bucket.Entries);
        for (const auto& [tag, list] : bucket.ByTag)
            entries(Narrow(key) + "@" + std::to_string(tag), list);
    }
    for (const auto& [tag, list] : store.TagBuckets)
        entries("tag" + std::to_string(tag), list);
    entries("*", store.UniversalEntries);
    return out;
}

} // namespace StyleText

// The engine started, and fresh packages (not opened: the sheets go straight
// into their rule stores).
class StyleTest : public EpubBookTest {
protected:
    // The path names no real book, which does no harm because the package is constructed but not
    // opened. Each call gives separate rules and sequence ids, so sheets parsed in one test can't
    // fold into each other by accident.
    std::unique_ptr<CEPKPackage> NewPackage()
    {
        return std::make_unique<CEPKPackage>(L"/nonexistent.epub", folder.WidePath().c_str());
    }
    // Parses the sheet into a fresh package under sheet id 7 and the sheet
    // name "OEBPS/style.css"; the store's text.
    std::string ParseSheet(const std::wstring& css, bool withSheet = false)
    {
        // The package is destroyed on return, so only text leaves this method. A test that needs
        // the entries or records themselves has to hold a package from NewPackage and parse into
        // it.
        auto package = NewPackage();
        const CWideString name(L"OEBPS/style.css");
        package->CssParser()->ParseText(CWideString(css.c_str()), &name, 7, package.get());
        return StyleText::DescribeStore(package->RuleStore(), withSheet);
    }
    // Gives the id that FindTagBucket takes and that the store's text shows after "tag", so tests
    // can name an element instead of its number.
    static int Tag(const wchar_t* name) { return EPKGetVocabulary()->FindSelectorTag(EPKRangeOf(name)); }
};
