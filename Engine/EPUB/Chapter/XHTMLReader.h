// CEPKXHTMLReader: turns one spine chapter (an XHTML file of the package)
// into the chapter's content: the flat list of items (text runs with their
// computed styles, pictures, SVG pictures, links, block, list, table and
// ruby markers) that the layout paginates, the chapter title and the map
// from element ids to item positions. On the way it feeds the chapter's
// style sheets (linked, style elements, style and presentational
// attributes) to the package's CSS parser, gives each element the selector
// keys the cascade matches, and keeps the chain of open elements from which
// each run's style is resolved. Element-specific work is done by the tag
// handlers of the vocabulary's tag map.
//
// One reader belongs to each package and is reused for every chapter; it is
// reset after each chapter. Open elements and style ids live in vectors, so
// no nesting depth a chapter may hold exhausts the stack.
#pragma once

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/EPUB/Style/Cascade.h"
#include "Engine/EPUB/Style/ContentRecords.h"
#include "Engine/EPUB/Style/RuleStore.h"
#include "Engine/EPUB/XmlPart.h"

class CEPKVocabulary;
class IEPKChapterHost;
class CEPKStyle;
class CZipArchive;
struct EPKTagEntry;

// Reader phases.
namespace EPKReaderPhase {
constexpr int kOutside = 0;
constexpr int kHead = 1;
constexpr int kBody = 2;
constexpr int kFrameset = 3;
} // namespace EPKReaderPhase

// A chapter names few distinct tags and attributes, again and again: the
// vocabulary's answer for a name is kept here by the name's UTF-8 bytes as
// written, so a name met before costs one short comparison instead of
// widening, a folded hash and a table lookup. Names longer than a slot go to
// the vocabulary each time.
template <class Value>
class CEPKNameCache {
public:
    // The slot for the name (filled or not) and whether it holds the name;
    // null when the name is too long to keep.
    Value* Find(const char* name, bool& hit)
    {
        // The name is gathered zero-padded into whole words while it is
        // hashed, so a slot is compared word by word, with no call.
        uint64_t words[kWords] = {};
        auto* bytes = reinterpret_cast<unsigned char*>(words);
        size_t length = 0;
        uint32_t hash = 2166136261u;
        for (; name[length] != 0; ++length) {
            if (length == kLongest)
                return nullptr;
            bytes[length] = static_cast<unsigned char>(name[length]);
            hash = (hash ^ bytes[length]) * 16777619u;
        }
        Slot& slot = m_slots[(hash ^ (hash >> 16)) % kSlots];
        uint64_t differ = 0;
        for (size_t i = 0; i < kWords; ++i)
            differ |= slot.words[i] ^ words[i];
        hit = differ == 0 && slot.filled;
        if (!hit) {
            std::memcpy(slot.words, words, sizeof(words));
            slot.filled = true;
        }
        return &slot.value;
    }
    void Clear()
    {
        for (Slot& slot : m_slots)
            slot.filled = false;
    }

private:
    static constexpr size_t kSlots = 64;
    static constexpr size_t kWords = 3;
    // One byte of the words stays zero: it ends the longest name.
    static constexpr size_t kLongest = kWords * sizeof(uint64_t) - 1;
    struct Slot {
        uint64_t words[kWords] = {};
        bool filled = false;
        Value value{};
    };
    Slot m_slots[kSlots];
};

class CEPKXHTMLReader : public CEPKXmlPart {
public:
    CEPKXHTMLReader() = default;

    // Parses the chapter file at path into the entry's new content. 0; 7207
    // for a missing argument or an empty path; 8 out of memory; 7210 when
    // the entry cannot be read; 7225 when the file stopped before a body
    // began; 51020073 for a parse that failed with 1; the XML reader's other
    // codes. A parse error inside the body keeps what was read.
    int ParseChapter(CZipArchive* archive, const CWideString& path, IEPKChapterHost* host, EPKSpineEntry* chapter);

    // The operations of the tag handlers.
    //
    // Closes the current item: a picture, or a text run with collected
    // characters, is given its style and emitted; with end the item takes
    // the flags of the top element, otherwise those of its parent.
    // noStyle composes a run's style with the innermost element's own
    // groups; keepText keeps an unemitted run's text. A pending SVG picture
    // is emitted (or dropped when empty) afterwards.
    void FlushText(bool end, bool noStyle, bool keepText);
    // Matches the top element, stores its style, flushes the text before it
    // (flushMode 2 always, 0 when a style was found, 1 never) and pushes the
    // style's id. The style, or null when none was found.
    const CEPKStyle* PushElementStyle(int flushMode, bool end);
    // Appends a marker item; types 4, 12, 14, 16 and 18 keep the data.
    void AddMarker(int type, int tagId, std::unique_ptr<EPKItemData> data);
    // The chapter-relative path, after the base reference, inside the
    // package.
    CWideString ResolveReference(const wchar_t* path) const;
    // The package's item for a resolved path (an image unless known
    // otherwise) and its resource id; null when the package lacks the file.
    EPKManifestItem* RegisterResource(const CWideString& path, int* resourceId);

    // Takes a released chapter's content: its items and their text
    // records wait, emptied and up to a bound, for the chapters read next,
    // so a book does not allocate and free an item and a record for each
    // run of each chapter; the content itself waits too, with its list.
    void Recycle(std::unique_ptr<EPKChapterContent> content);
    // A new item, or a spare one (as made).
    std::unique_ptr<EPKContentItem> NewItem();
    // A new text record, or a spare one (as made).
    std::unique_ptr<EPKTextData> NewTextData();
    // A new chapter content, or the spare one (emptied, its list of items
    // keeping its room).
    std::unique_ptr<EPKChapterContent> NewContent();

    IEPKChapterHost* Host() const { return m_host; }
    EPKChapterContent* Content() const;
    EPKElement* TopElement() const { return m_elements.empty() ? nullptr : m_elements.back(); }
    EPKContentItem* CurrentItem() const { return m_item.get(); }
    void SetCurrentItem(std::unique_ptr<EPKContentItem> item) { m_item = std::move(item); }
    void SetEndedVisible(bool value) { m_endedVisible = value; }
    EPKSvgPicture* PendingPicture() const { return m_picture.get(); }
    EPKSvgPicture* TakeOrMakePicture();
    std::vector<std::shared_ptr<EPKLinkRef>>& Links() { return m_links; }
    void StopReading() { Stop(); }
    using CEPKXmlPart::FindAttribute;

protected:
    // Events arrive as UTF-8: tags and attribute names are found by their
    // bytes, and only the attribute values the reader keeps are widened. A
    // run's text is collected, collapsed and widened as bytes, once, when
    // the run ends.
    bool ReadsUtf8() const override { return true; }
    void OnStartElementUtf8(const char* name, const char** attributes) override;
    void OnEndElementUtf8() override;
    void OnCharactersUtf8(const char* text, size_t length) override;
    bool IgnoresCase() const override { return true; }

private:
    // The vocabulary's entry of a tag name, or null for a name it does not
    // know.
    const EPKTagEntry* FindTag(const char* name);
    void StartInHead(const EPKTagEntry& tag, const wchar_t** attributes);
    void StartOutside(const EPKTagEntry& tag, const char** attributes);
    EPKElement* CreateElement(const char** attributes, int tagId);
    // The element's id and class keys, and the rules of its style and
    // presentational attributes.
    void ReadSelectorKeys(EPKElement* element, const char** attributes);
    // The keys of an element whose attributes make rules (style or
    // presentational ones), and those rules on a first reading: the widened
    // values by slot, null where absent, and the class list as read.
    void AddRuleKeys(EPKElement* element, const wchar_t* const* value, const char* classList, size_t classLength);
    // The chapter's own CSS under the inline sheet id.
    void ParseChapterCss(const CWideString& text);
    // The next generated class name, without its sign, in m_inlineName.
    std::wstring_view NextInlineClass();
    void LinkStyleSheet(const wchar_t** attributes);
    std::unique_ptr<EPKFrameInfo> ReadFrame(const wchar_t** attributes);
    // Runs and markers under one stack of ids ask for the same record again
    // and again, in chapter after chapter: the stack's node keeps it, and
    // only a first asking goes on to the cascade. The kept answer is taken
    // in line, through the store the first asking found.
    const CEPKStyle* ComposeStyle(uint16_t usage, bool startEmpty)
    {
        if (m_keptStore != nullptr && m_stackNodes.size() == m_styleIds.size() + 1) {
            if (const CEPKStyle* kept = m_keptStore->StackStyle(m_stackNodes.back(), startEmpty, StyleKind(usage)))
                return kept;
        }
        return ComposeStyleSlow(usage, startEmpty);
    }
    const CEPKStyle* ComposeStyleSlow(uint16_t usage, bool startEmpty);
    // The kind of use a stack node keeps a style for: 0 text, 1 picture, 2 marker.
    static int StyleKind(uint16_t usage)
    {
        return usage == EPKStyleUsage::kText ? 0 : usage == EPKStyleUsage::kPicture ? 1 : 2;
    }
    void Emit(std::unique_ptr<EPKContentItem> item, bool end);
    void PopElement();
    // Empties the element's list of ended children into the spares.
    void SpareChildren(EPKElement& element);
    // Keeps an ended element, emptied of its keys and children, for reuse;
    // false (the element left to its owner) when the spares are full. The
    // room for them all is reserved with the first element made, so this
    // never allocates.
    bool SpareElement(std::unique_ptr<EPKElement>& element)
    {
        if (m_spareElements.size() >= kSpareElementCount)
            return false;
        // Its own children went when it ended.
        element->ClearSelectorKeys();
        element->children.clear();
        m_spareElements.push_back(std::move(element));
        return true;
    }
    void Reset();

    // Tag entries by name, of the vocabulary built as m_tagNamesGeneration.
    CEPKNameCache<const EPKTagEntry*> m_tagNames;
    uint64_t m_tagNamesGeneration = 0;
    // The vocabulary of the chapter being read.
    const CEPKVocabulary* m_vocabulary = nullptr;
    // The name widened into m_wideName.
    const wchar_t* WidenName(const char* name);

    CWideString m_path;
    IEPKChapterHost* m_host = nullptr;
    // The host's rule store, once a composing asked the host for it; it
    // stays the same through a chapter.
    const CEPKRuleStore* m_keptStore = nullptr;
    EPKSpineEntry* m_chapter = nullptr;
    bool m_stylesParsed = false; // a second reading: the chapter's CSS is in the store already
    int m_phase = EPKReaderPhase::kOutside;
    std::vector<int> m_headStack;
    // The vocabulary entry of each open tag (null for a tag it does not
    // know), outermost first.
    std::vector<const EPKTagEntry*> m_tagStack;
    bool m_endedVisible = false;
    bool m_bodyStarted = false;
    bool m_headSeen = false;
    bool m_bodyEnded = false;
    int m_inlineCounter = 0;
    // The latest generated class name: a prefix and two numbers of at most
    // 20 characters each.
    wchar_t m_inlineName[64] = {};
    std::vector<int> m_sheets;
    std::vector<int> m_styleIds;
    // The rule store's node of each height of the style-id stack (the
    // empty stack first), where the styles composed for it are kept.
    // Made with room for the root node, so that Reset, which also runs when
    // a parse finds no memory, never allocates.
    std::vector<uint32_t> m_stackNodes = std::vector<uint32_t>(1, 0);
    // The open elements, body first: owned here until each ends and joins
    // its parent's ended children; m_elements views the same chain.
    std::vector<std::unique_ptr<EPKElement>> m_open;
    std::vector<EPKElement*> m_elements;
    // The element paths of the chapters read, and the path node of the
    // first open elements (cut as they end, completed when an element is
    // matched).
    CEPKElementPaths m_paths;
    std::vector<uint32_t> m_pathNodes;
    // Ended elements are let go when their parent ends: up to a bound they
    // wait here, emptied, for the elements that follow, so a chapter does
    // not allocate and free a record, a key list and a child list for each.
    static constexpr size_t kSpareElementCount = 256;
    std::vector<std::unique_ptr<EPKElement>> m_spareElements;
    std::vector<std::unique_ptr<EPKContentItem>> m_spareItems;
    std::vector<std::unique_ptr<EPKTextData>> m_spareTexts;
    // The content of a released chapter, emptied: the next chapter's list
    // of items starts with the room the last one grew, instead of growing
    // through every size again.
    std::unique_ptr<EPKChapterContent> m_spareContent;
    std::vector<std::shared_ptr<EPKLinkRef>> m_links;
    std::unique_ptr<EPKSvgPicture> m_picture;
    std::unique_ptr<EPKContentItem> m_item;
    std::wstring m_text;   // the text of the head's title or style element
    std::string m_runText; // the UTF-8 text of the current run
    std::vector<wchar_t> m_widened;
    std::vector<wchar_t> m_wideName;
    // The attribute values ReadSelectorKeys keeps, widened one after another.
    std::vector<wchar_t> m_valueText;
    CWideString m_base;
    int m_paragraph = 0;
};
