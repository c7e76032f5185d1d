// CEPKElementFeeder: the object behind the HTML block processor's item
// callback. The processor pulls the elements of one inline run from it: text
// cut at character-set class changes (and at case changes under small caps)
// with its font, line breaks, inline boxes for pictures and for the room a
// float takes, and ruby groups. While it feeds, it keeps a run record per
// text run, picture and ruby segment and an index from character number to
// run record, which pagination reads after the processor has finished.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "Engine/EPUB/Layout/BookHost.h"
#include "Engine/Layout/LayoutItems.h"

class CEPKLayout;
struct EPKContentItem;
struct EPKFloatRecord;

// The element record the processor's callback fills.
using EPKTextElement = StreamLayoutItem;
// One run of a ruby group (base or annotation).
using EPKRubyRun = ComplexSubItem;

// Element kinds.
namespace EPKElementKind {
constexpr int kText = kItemText;
constexpr int kInlineBox = kItemObject;
constexpr int kRubyGroup = kItemRuby;
} // namespace EPKElementKind

struct EPKRunRecord {
    int item = 0; // index into the chapter's item list
    int charset = 0;
    int fontId = 0;
    double fontSize = 0; // px; the reduced size for sub- and superscripts
    EPKColor color{EPKColorKind::kRgb, 255, 0, 0, 0};
    const EPKLinkRef* internalLink = nullptr;
    // The run's first character (the item's text, transformed when the item
    // has a transformed copy); null for pictures.
    const wchar_t* text = nullptr;
    const EPKImageRef* image = nullptr;
    const wchar_t* externalLink = nullptr;
    int first = 0; // character number
    int length = 0;
};

// The runs of one ruby group as the processor reads them.
struct EPKRubyGroupRuns {
    std::vector<EPKRubyRun> annotation;
    std::vector<EPKRubyRun> base;
    ComplexRubyGroup group;
    int first = 0; // character number of the group's first run
};

struct EPKRubyContext {
    int position = 0;   // ruby-position of the ruby element
    int alignClass = 0; // 1 left, 2 right, 3 distribute-letter, 4 distribute-space, 0 other
    std::deque<EPKRubyGroupRuns> groups;
    size_t next = 0;
};

class CEPKElementFeeder {
public:
    explicit CEPKElementFeeder(CEPKLayout* owner) : m_owner(owner) {}
    CEPKElementFeeder(const CEPKElementFeeder&) = delete;
    CEPKElementFeeder& operator=(const CEPKElementFeeder&) = delete;

    // Starts a run: the items (indexes into the chapter's item list), the
    // available box (top left at 0, 0), whether embedded fonts may serve,
    // and the float whose room leads the run (or none).
    void Init(const std::vector<int>* items, const __MP_BOX& box, bool embeddedFonts, EPKFloatRecord* placeholder);

    // The processor's item callback: 1 with the element filled, 0 at the end
    // of the run.
    static int FeedElement(void* feeder, StreamLayoutItem* element);

    // The run record of a character number, or null.
    const EPKRunRecord* RunOf(int character) const;
    int CharacterCount() const { return m_counter; }
    size_t RunCount() const { return m_runs.size(); }

private:
    struct FontState {
        EPKFontFields fields;
        double size = 0;
        int italic = 1;
        int bold = 1;
        uint8_t subscript = 0;
        uint8_t superscript = 0;
        double reduced = 0;
        bool valid = false;
    };
    // A piece of text cut at a class or case change.
    struct Segment {
        const wchar_t* text = nullptr;
        int length = 0;
        int charset = 0;
        bool smallLower = false; // lower-case letters under small caps
    };

    int Feed(EPKTextElement& element);
    bool FeedPlaceholder(EPKTextElement& element);
    void FeedRubyGroup(EPKTextElement& element);
    void FeedPicture(EPKTextElement& element, const EPKContentItem& item, int index);
    void FeedText(EPKTextElement& element, const EPKContentItem& item, int index);
    void CollectRuby(int start);
    Segment NextSegment(const EPKContentItem& item, const wchar_t* text, const wchar_t* original, int length,
                        int offset) const;
    double SegmentFontSize(const EPKContentItem& item, bool smallLower) const;
    void LookUpFont(const CEPKStyle* style, int charset, EPKFontFields& fields, int& fontId) const;
    void UseLastFont(EPKTextElement& element);
    void ParagraphAttributes(EPKTextElement& element, const EPKContentItem& item, double fontSize) const;
    void AddRun(const EPKRunRecord& run);
    void ResolveLink(const EPKContentItem& item, EPKRunRecord& run) const;

    CEPKLayout* m_owner;
    __MP_BOX m_box;
    const std::vector<int>* m_items = nullptr;
    bool m_embeddedFonts = true;
    EPKFloatRecord* m_placeholder = nullptr;
    EPKRubyContext* m_ruby = nullptr;
    std::vector<std::unique_ptr<EPKRubyContext>> m_rubies;
    size_t m_itemIndex = 0;
    int m_offset = 0;
    int m_counter = 0;
    FontState m_lastFont;
    std::vector<int> m_runIndex; // run record per character number, -1 none
    std::vector<EPKRunRecord> m_runs;
};
