#include "Engine/EPUB/Chapter/XHTMLReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <new>

#include "Engine/Base/Charset.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Base/NumberParse.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Zip/ZipArchive.h"
#include "Engine/EPUB/Chapter/AttributeValues.h"
#include "Engine/EPUB/Chapter/IEPKChapterHost.h"
#include "Engine/EPUB/EPKResult.h"
#include "Engine/EPUB/Keywords.h"
#include "Engine/EPUB/PackagePart.h"
#include "Engine/EPUB/Style/Cascade.h"
#include "Engine/EPUB/Style/CssParser.h"
#include "Engine/EPUB/Style/RuleStore.h"
#include "Engine/EPUB/Style/Style.h"
#include "Engine/EPUB/TagHandler.h"
#include "Engine/EPUB/Vocabulary.h"

using EngineResult::Location;

namespace {

constexpr int kXhtmlFile = EngineResult::LocationFile::kEpubStyleSheets;
constexpr int kParseFailed = Location(kXhtmlFile, 73);

// Tags the reader treats itself.
namespace Tag {
constexpr int kBase = 9;
constexpr int kBody = 14;
constexpr int kFrame = 34;
constexpr int kFrameset = 35;
constexpr int kHead = 36;
constexpr int kLink = 54;
constexpr int kMeta = 57;
constexpr int kStyle = 76;
constexpr int kTitle = 86;
} // namespace Tag

// What the head stack holds while a style or title element is open.
constexpr int kInStyle = 4;
constexpr int kInTitle = 5;

// Attribute ids of the vocabulary's maps.
namespace ReaderAttr {
constexpr int kHref = 5;
constexpr int kRel = 8;
constexpr int kType = 9;
constexpr int kFrameBorder = 10;
constexpr int kNoResize = 11;
constexpr int kMarginHeight = 12;
constexpr int kMarginWidth = 13;
constexpr int kName = 14;
constexpr int kScrolling = 15;
constexpr int kSrc = 16;
} // namespace ReaderAttr

// Where ReadSelectorKeys keeps each of the general attributes: the id, the
// class list, then those that make rules.
enum KeptSlot { kIdSlot, kClassSlot, kStyleSlot, kAlignSlot, kWidthSlot, kHeightSlot, kValignSlot, kBorderSlot, kKeptSlots };

// Items and text records of released chapters kept for reuse at most.
constexpr size_t kSpareItems = 4096;
// A kept text record keeps its text's buffer up to this many characters, so
// the next run decoded into it finds room; a longer one is freed, so that a
// few long paragraphs do not stay held for the whole book.
constexpr size_t kSpareTextRoom = 512;
// Linked sheets bring their imports this many levels deep.
constexpr int kImportLevels = 5;

int OwnFlag(int tagId)
{
    switch (tagId) {
    case 47:
        return EPKElementFlags::kImage;
    case 78:
        return EPKElementFlags::kSup;
    case 77:
        return EPKElementFlags::kSub;
    case 79:
        return EPKElementFlags::kTable;
    case 61:
        return EPKElementFlags::kOrderedList;
    case 90:
        return EPKElementFlags::kUnorderedList;
    case 28:
        return EPKElementFlags::kDefinitionList;
    default:
        return tagId >= 37 && tagId <= 42 ? EPKElementFlags::kHeading : 0;
    }
}

bool KeepsMarkerData(int type)
{
    return type == EPKItemType::kBreak || type == EPKItemType::kFrameset || type == EPKItemType::kFrame ||
           type == EPKItemType::kTableStart || type == EPKItemType::kTablePartStart;
}

constexpr int kStructureFlags = EPKElementFlags::kTable | EPKElementFlags::kOrderedList |
                                EPKElementFlags::kUnorderedList | EPKElementFlags::kDefinitionList;
constexpr int kHrTag = 43;

// The signs measured once, not with each key.
constexpr std::wstring_view kClassSign = EPKKeywords::kCssClassSign;
constexpr std::wstring_view kIdSign = EPKKeywords::kCssIdSign;

bool IsBlankByte(unsigned char c) { return c >= 1 && c <= 32; }

// The class keys of a UTF-8 list of names separated by blanks, written
// straight into the element's key text: no widened copy of the list, and
// one sizing of the text for all its keys. A blank byte is never part of a
// longer sequence, so the list splits as its widened form would.
void AddClassKeys(EPKElement* element, const char* list, size_t length, int order)
{
    static_assert(kClassSign.size() == 1, "a class key is its sign and its name");
    std::wstring& text = element->keyText;
    const size_t base = text.size();
    // Each name brings one sign and at most as many characters as bytes,
    // and names are at least one blank apart, so the keys take at most one
    // character more than the list has bytes; a widening ends with a zero.
    text.resize(base + length + 2);
    wchar_t* const begin = text.data();
    wchar_t* out = begin + base;
    const auto* p = reinterpret_cast<const unsigned char*>(list);
    const unsigned char* const end = p + length;
    while (true) {
        while (p != end && IsBlankByte(*p))
            ++p;
        if (p == end)
            break;
        const unsigned char* const name = p;
        wchar_t* const key = out;
        *out++ = kClassSign[0];
        unsigned char high = 0;
        for (; p != end && !IsBlankByte(*p); ++p) {
            high |= *p;
            *out++ = static_cast<wchar_t>(*p);
        }
        const size_t bytes = static_cast<size_t>(p - name);
        if ((high & 0x80u) != 0)
            out = WidenUTF8To(key + 1, bytes + 1, reinterpret_cast<const char*>(name), bytes);
        // Offsets are 32-bit: no element's keys come near that.
        if (static_cast<size_t>(out - begin) > UINT32_MAX)
            throw std::bad_alloc();
        EPKSelectorKey made;
        made.offset = static_cast<uint32_t>(key - begin);
        made.length = static_cast<uint32_t>(out - key);
        made.order = order;
        element->selectorKeys.push_back(made);
    }
    text.resize(static_cast<size_t>(out - begin));
}

// Whether the name is lower (in lower-case ASCII letters) in any case, as
// the vocabulary's folded comparison finds it. A byte ORed with 0x20 equals
// a lower-case letter only when it is that letter in either case, and a
// shorter name fails at its terminating zero.
bool IsFoldedName(const char* name, const char* lower)
{
    size_t i = 0;
    for (; lower[i] != 0; ++i) {
        if ((static_cast<unsigned char>(name[i]) | 0x20u) != static_cast<unsigned char>(lower[i]))
            return false;
    }
    return name[i] == 0;
}

// The names of the vocabulary's general attribute map, by slot. The map is
// fixed, and its names begin with different letters: one letter picks the
// only name to compare, so the attributes of every element need no hashed
// lookup.
constexpr const char* kKeptNames[kKeptSlots] = {"id", "class", "style", "align", "width", "height", "valign", "border"};
constexpr auto kSlotOfLetter = [] {
    std::array<signed char, 26> slots{};
    slots.fill(-1);
    for (int slot = 0; slot < kKeptSlots; ++slot) {
        const size_t letter = static_cast<size_t>(kKeptNames[slot][0] - 'a');
        if (letter >= slots.size() || slots[letter] >= 0)
            throw "each kept name begins with its own lower-case letter";
        slots[letter] = static_cast<signed char>(slot);
    }
    return slots;
}();

// The slot of a general attribute's name, or -1.
int GeneralAttributeSlot(const char* name)
{
    const unsigned letter = (static_cast<unsigned char>(name[0]) | 0x20u) - 'a';
    if (letter >= kSlotOfLetter.size())
        return -1;
    const int slot = kSlotOfLetter[letter];
    return slot >= 0 && IsFoldedName(name, kKeptNames[slot]) ? slot : -1;
}

// The number in decimal at out; the end of what was written.
wchar_t* WriteDecimal(wchar_t* out, long number)
{
    unsigned long magnitude = static_cast<unsigned long>(number);
    if (number < 0) {
        *out++ = L'-';
        magnitude = 0 - magnitude;
    }
    wchar_t digits[24];
    size_t count = 0;
    do {
        digits[count++] = static_cast<wchar_t>(L'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count != 0)
        *out++ = digits[--count];
    return out;
}

void AppendPresentational(CWideString& text, const wchar_t* property, const wchar_t* value, bool pixels)
{
    if (value == nullptr)
        return;
    text += property;
    text += L":";
    text += value;
    const size_t length = std::wcslen(value);
    if (pixels && (length == 0 || value[length - 1] != L'%'))
        text += L"px";
    text += L";";
}

} // namespace

EPKChapterContent* CEPKXHTMLReader::Content() const
{
    return m_chapter != nullptr ? m_chapter->content.get() : nullptr;
}

int CEPKXHTMLReader::ParseChapter(CZipArchive* archive, const CWideString& path, IEPKChapterHost* host,
                                  EPKSpineEntry* chapter)
{
    if (archive == nullptr || host == nullptr || chapter == nullptr || path.IsEmpty())
        return EPKResult::kChapterArguments;
    Reset();
    m_path = path;
    m_host = host;
    m_chapter = chapter;
    // The tag entries found stay for the next chapter, which names mostly
    // the same tags, until another vocabulary is built.
    m_vocabulary = EPKGetVocabulary();
    if (m_tagNamesGeneration != EPKVocabularyGeneration()) {
        m_tagNames.Clear();
        m_tagNamesGeneration = EPKVocabularyGeneration();
    }
    int result = EngineResult::kOk;
    try {
        chapter->content.reset();
        chapter->content = NewContent();
    } catch (const std::bad_alloc&) {
        Reset();
        return EngineResult::kOutOfMemory;
    }
    CEPKMemberSource source;
    IEosStream* stream = source.Open(archive, path.GetString());
    if (stream == nullptr) {
        Reset();
        return EPKResult::kChapterRead;
    }
    try {
        m_stylesParsed = chapter->sheetId != 0;
        if (m_stylesParsed) {
            m_sheets = chapter->sheets;
        } else {
            chapter->sheetId = host->NextSequenceId();
            m_sheets.assign(1, chapter->sheetId);
        }
        result = source.IsWhole() ? Parse(stream, source.Whole(), true) : Parse(stream, true);
        if (result == EPKResult::kXmlError)
            result = m_bodyStarted ? EngineResult::kOk : EPKResult::kNoBody;
        else if (result == EngineResult::kFailed)
            result = kParseFailed;
        // A body cut short by an error or by the file's end keeps the text
        // read up to there.
        if (result == EngineResult::kOk && m_bodyStarted && !m_bodyEnded && m_phase == EPKReaderPhase::kBody)
            FlushText(true, false, false);
        chapter->sheets = m_sheets;
    } catch (const std::bad_alloc&) {
        result = EngineResult::kOutOfMemory;
    }
    stream->Close();
    archive->DiscardExtracted(path.GetString());
    Reset();
    return result;
}

void CEPKXHTMLReader::Reset()
{
    m_path.Clear();
    m_host = nullptr;
    m_keptStore = nullptr;
    m_chapter = nullptr;
    m_stylesParsed = false;
    m_phase = EPKReaderPhase::kOutside;
    m_headStack.clear();
    m_tagStack.clear();
    m_endedVisible = false;
    m_bodyStarted = false;
    m_headSeen = false;
    m_bodyEnded = false;
    m_inlineCounter = 0;
    m_sheets.clear();
    m_styleIds.clear();
    m_stackNodes.assign(1, 0);
    m_elements.clear();
    m_open.clear();
    // The element paths stay for the next chapter, which mostly repeats
    // this one's; the nodes of the open elements do not.
    m_pathNodes.clear();
    m_links.clear();
    m_picture.reset();
    m_item.reset();
    m_text.clear();
    m_runText.clear();
    m_base.Clear();
    m_paragraph = 0;
    m_vocabulary = nullptr;
}

const wchar_t* CEPKXHTMLReader::WidenName(const char* name)
{
    WidenUTF8Into(m_wideName, name, std::strlen(name), 0);
    return m_wideName.data();
}

const EPKTagEntry* CEPKXHTMLReader::FindTag(const char* name)
{
    const CEPKVocabulary* vocabulary = m_vocabulary;
    if (vocabulary == nullptr || name == nullptr)
        return nullptr;
    bool hit = false;
    const EPKTagEntry** kept = m_tagNames.Find(name, hit);
    if (kept == nullptr)
        return vocabulary->FindTag(WidenName(name));
    if (!hit)
        *kept = vocabulary->FindTag(WidenName(name));
    return *kept;
}

void CEPKXHTMLReader::OnStartElementUtf8(const char* name, const char** attributes)
{
    // Every start is matched by its end (the XML reader refuses a document
    // whose tags do not nest), so the end takes the entry its start found.
    const EPKTagEntry* tag = name != nullptr && *name != 0 ? FindTag(name) : nullptr;
    m_tagStack.push_back(tag);
    if (tag == nullptr || m_chapter == nullptr)
        return;
    switch (m_phase) {
    case EPKReaderPhase::kOutside:
        StartOutside(*tag, attributes);
        break;
    case EPKReaderPhase::kHead:
        StartInHead(*tag, WidenAttributes(attributes));
        break;
    case EPKReaderPhase::kBody:
        CreateElement(attributes, tag->tagId);
        if (tag->handler != nullptr) {
            // Most elements are blocks and inline elements whose handlers
            // never look at the attributes: those stay unwidened.
            static const wchar_t* const kNone[] = {nullptr};
            const bool reads = tag->handler->ReadsAttributes() && attributes != nullptr && attributes[0] != nullptr;
            tag->handler->OnStart(*this, reads ? WidenAttributes(attributes) : const_cast<const wchar_t**>(kNone));
        }
        break;
    default:
        if (tag->tagId == Tag::kFrame)
            AddMarker(EPKItemType::kFrame, Tag::kFrame, ReadFrame(WidenAttributes(attributes)));
        break;
    }
}

void CEPKXHTMLReader::StartOutside(const EPKTagEntry& tag, const char** attributes)
{
    if (tag.tagId == Tag::kHead) {
        if (!m_headSeen && !m_bodyStarted) {
            m_phase = EPKReaderPhase::kHead;
            m_headSeen = true;
        }
        return;
    }
    // A body without a head before it reads as if an empty head came first:
    // its content is the chapter's.
    if (m_bodyStarted)
        return;
    if (tag.tagId == Tag::kBody) {
        m_bodyStarted = true;
        m_phase = EPKReaderPhase::kBody;
        m_item = NewItem();
        CreateElement(attributes, Tag::kBody);
        PushElementStyle(1, false);
        AddMarker(EPKItemType::kBody, Tag::kBody, nullptr);
    } else if (tag.tagId == Tag::kFrameset) {
        m_bodyStarted = true;
        m_phase = EPKReaderPhase::kFrameset;
        m_item.reset();
        AddMarker(EPKItemType::kFrameset, Tag::kFrameset, ReadFramesetLayout(WidenAttributes(attributes)));
    }
}

void CEPKXHTMLReader::StartInHead(const EPKTagEntry& tag, const wchar_t** attributes)
{
    switch (tag.tagId) {
    case Tag::kBase: {
        const wchar_t* href = FindChapterAttribute(attributes, L"href");
        m_base = href != nullptr ? href : L"";
        break;
    }
    case Tag::kLink:
        if (!m_stylesParsed)
            LinkStyleSheet(attributes);
        break;
    case Tag::kMeta: {
        if (HasCodePage())
            break;
        const wchar_t* content = FindChapterAttribute(attributes, L"content");
        if (content == nullptr)
            break;
        const wchar_t* charset = content;
        for (const wchar_t* p = content; *p != 0; ++p) {
            if (*p == L' ' || *p == L';' || *p == L'=')
                charset = p + 1;
        }
        const CEPKVocabulary* vocabulary = EPKGetVocabulary();
        const int codePage = vocabulary != nullptr ? vocabulary->FindCodePage(charset) : 0;
        if (codePage == 0)
            break;
        // The file is read again from its start in that code page: the head
        // begins afresh.
        SwitchCodePage(codePage);
        m_phase = EPKReaderPhase::kOutside;
        m_headSeen = false;
        m_headStack.clear();
        m_tagStack.clear();
        m_text.clear();
        break;
    }
    case Tag::kStyle:
    case Tag::kTitle:
        m_text.clear();
        m_headStack.push_back(tag.tagId == Tag::kStyle ? kInStyle : kInTitle);
        break;
    default:
        break;
    }
}

void CEPKXHTMLReader::OnEndElementUtf8()
{
    // The entry comes from the start.
    if (m_tagStack.empty())
        return;
    const EPKTagEntry* tag = m_tagStack.back();
    m_tagStack.pop_back();
    if (tag == nullptr || m_chapter == nullptr)
        return;
    switch (m_phase) {
    case EPKReaderPhase::kHead:
        if (tag->tagId == Tag::kHead) {
            m_phase = EPKReaderPhase::kOutside;
        } else if (tag->tagId == Tag::kStyle && !m_headStack.empty() && m_headStack.back() == kInStyle) {
            if (!m_stylesParsed && !m_text.empty())
                ParseChapterCss(CWideString(m_text.c_str()));
            m_text.clear();
            m_headStack.pop_back();
        } else if (tag->tagId == Tag::kTitle && !m_headStack.empty() && m_headStack.back() == kInTitle) {
            Content()->title = m_text.c_str();
            m_text.clear();
            m_headStack.pop_back();
        }
        break;
    case EPKReaderPhase::kBody:
        if (tag->handler != nullptr)
            tag->handler->OnEnd(*this);
        if (tag->tagId == Tag::kBody)
            m_bodyEnded = true;
        PopElement();
        break;
    case EPKReaderPhase::kFrameset:
        if (tag->tagId == Tag::kFrameset)
            m_phase = EPKReaderPhase::kOutside;
        break;
    default:
        break;
    }
}

void CEPKXHTMLReader::OnCharactersUtf8(const char* text, size_t length)
{
    if (text == nullptr || length == 0)
        return;
    if (m_phase == EPKReaderPhase::kBody) {
        if (!m_item)
            return;
        if (m_item->type == 0) {
            m_item->type = EPKItemType::kTextRun;
            m_item->data = NewTextData();
        }
        m_runText.append(text, length);
    } else if (m_phase == EPKReaderPhase::kHead && !m_headStack.empty()) {
        if (m_headStack.back() == kInTitle || (m_headStack.back() == kInStyle && !m_stylesParsed)) {
            const size_t count = WidenUTF8Into(m_widened, text, length, 0);
            m_text.append(m_widened.data(), count);
        }
    }
}

EPKElement* CEPKXHTMLReader::CreateElement(const char** attributes, int tagId)
{
    std::unique_ptr<EPKElement> made;
    if (!m_spareElements.empty()) {
        made = std::move(m_spareElements.back());
        m_spareElements.pop_back();
        made->style = nullptr;
    } else {
        // The spares get their whole room with the first element made, so
        // that keeping an ended element never allocates.
        if (m_spareElements.capacity() < kSpareElementCount)
            m_spareElements.reserve(kSpareElementCount);
        made = std::make_unique<EPKElement>();
    }
    EPKElement* element = made.get();
    element->tagId = tagId;
    element->styleDepth = static_cast<int>(m_styleIds.size());
    element->flags = (m_elements.empty() ? 0 : m_elements.back()->flags) | OwnFlag(tagId);
    m_open.push_back(std::move(made));
    m_elements.push_back(element);
    ReadSelectorKeys(element, attributes);
    // What the element's descendants may ask of their ancestors.
    element->filter = m_elements.size() >= 2 ? m_elements[m_elements.size() - 2]->filter : EPKKeyFilter();
    element->filter.AddTag(tagId);
    for (const EPKSelectorKey& key : element->selectorKeys)
        element->filter.AddKey(element->KeyOf(key));
    return element;
}

void CEPKXHTMLReader::ReadSelectorKeys(EPKElement* element, const char** attributes)
{
    // The general attributes the keys and rules are made of, each in a slot;
    // the last of several spellings of one name wins. Only their values are
    // widened, one after another into one buffer.
    if (attributes == nullptr || attributes[0] == nullptr)
        return;
    const char* found[kKeptSlots] = {};
    int filled[kKeptSlots];
    int count = 0;
    for (size_t i = 0; attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2) {
        const int slot = GeneralAttributeSlot(attributes[i]);
        if (slot < 0)
            continue;
        if (found[slot] == nullptr)
            filled[count++] = slot;
        found[slot] = attributes[i + 1];
    }
    if (count == 0)
        return;
    // Pointed at once the buffer has stopped growing.
    size_t offsets[kKeptSlots];
    size_t lengths[kKeptSlots];
    size_t end = 0;
    for (int n = 0; n < count; ++n) {
        const int slot = filled[n];
        lengths[slot] = std::strlen(found[slot]);
        // The class list goes into the keys as it is.
        if (slot == kClassSlot)
            continue;
        offsets[slot] = end;
        end = WidenUTF8Into(m_valueText, found[slot], lengths[slot], end);
        lengths[slot] = end - offsets[slot];
        ++end;
    }
    const wchar_t* value[kKeptSlots] = {};
    for (int n = 0; n < count; ++n) {
        if (filled[n] != kClassSlot)
            value[filled[n]] = m_valueText.data() + offsets[filled[n]];
    }
    if (value[kIdSlot] != nullptr && lengths[kIdSlot] != 0) {
        element->AddSelectorKey(kIdSign, value[kIdSlot], lengths[kIdSlot], 0);
        Content()->NoteId(CWideString(value[kIdSlot]));
    }
    // Most elements bring only their class list: no rule to make.
    bool rules = false;
    for (int slot = kStyleSlot; slot < kKeptSlots; ++slot)
        rules = rules || value[slot] != nullptr;
    if (!rules) {
        if (found[kClassSlot] != nullptr)
            AddClassKeys(element, found[kClassSlot], lengths[kClassSlot], 1);
        return;
    }
    AddRuleKeys(element, value, found[kClassSlot], lengths[kClassSlot]);
}

void CEPKXHTMLReader::AddRuleKeys(EPKElement* element, const wchar_t* const* value, const char* classList,
                                  size_t classLength)
{
    CWideString presentational;
    AppendPresentational(presentational, L"text-align", value[kAlignSlot], false);
    AppendPresentational(presentational, L"vertical-align", value[kValignSlot], false);
    AppendPresentational(presentational, L"width", value[kWidthSlot], true);
    AppendPresentational(presentational, L"height", value[kHeightSlot], true);
    AppendPresentational(presentational, L"border", value[kBorderSlot], false);

    // The class lists in their order: the generated class of the style
    // attribute, the author's classes, the presentational class. A generated
    // name is a single key.
    int order = 1;
    if (value[kStyleSlot] != nullptr) {
        const std::wstring_view name = NextInlineClass();
        if (!m_stylesParsed) {
            CWideString rule(EPKKeywords::kCssClassSign);
            rule += m_inlineName;
            rule += EPKKeywords::kCssOpenBrace;
            rule += value[kStyleSlot];
            rule += EPKKeywords::kCssCloseBrace;
            ParseChapterCss(rule);
        }
        element->AddSelectorKey(kClassSign, name.data(), name.size(), order++);
    }
    if (classList != nullptr)
        AddClassKeys(element, classList, classLength, order);
    ++order;
    if (!presentational.IsEmpty()) {
        const std::wstring_view name = NextInlineClass();
        if (!m_stylesParsed) {
            CWideString rule(EPKKeywords::kCssClassSign);
            rule += m_inlineName;
            rule += EPKKeywords::kCssOpenBrace;
            rule += presentational;
            rule += EPKKeywords::kCssCloseBrace;
            ParseChapterCss(rule);
        }
        element->AddSelectorKey(kClassSign, name.data(), name.size(), order);
    }
}

std::wstring_view CEPKXHTMLReader::NextInlineClass()
{
    // Written here rather than by a formatted print, which costs more than
    // the rest of an element's keys together: each "%ld" of the pattern
    // takes the next of the two numbers.
    static_assert(std::size(EPKKeywords::kInlineSheetName) + 2 * 20 <= sizeof(m_inlineName) / sizeof(wchar_t),
                  "a generated name fits its buffer");
    const long numbers[2] = {static_cast<long>(m_chapter->sheetId), static_cast<long>(m_inlineCounter++)};
    size_t next = 0;
    wchar_t* out = m_inlineName;
    for (const wchar_t* p = EPKKeywords::kInlineSheetName; *p != 0; ++p) {
        if (p[0] == L'%' && p[1] == L'l' && p[2] == L'd' && next < std::size(numbers)) {
            out = WriteDecimal(out, numbers[next++]);
            p += 2;
        } else {
            *out++ = *p;
        }
    }
    *out = 0;
    return std::wstring_view(m_inlineName, static_cast<size_t>(out - m_inlineName));
}

void CEPKXHTMLReader::ParseChapterCss(const CWideString& text)
{
    CEPKCssParser* parser = m_host->CssParser();
    if (parser != nullptr && !text.IsEmpty())
        parser->ParseText(text, &m_path, m_chapter->sheetId, m_host);
}

void CEPKXHTMLReader::LinkStyleSheet(const wchar_t** attributes)
{
    const CEPKVocabulary* vocabulary = EPKGetVocabulary();
    if (vocabulary == nullptr)
        return;
    const wchar_t* href = nullptr;
    const wchar_t* rel = nullptr;
    const wchar_t* type = nullptr;
    for (size_t i = 0; attributes != nullptr && attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2) {
        switch (vocabulary->FindAttribute(EPKAttributeMap::kLink, attributes[i])) {
        case ReaderAttr::kHref:
            href = attributes[i + 1];
            break;
        case ReaderAttr::kRel:
            rel = attributes[i + 1];
            break;
        case ReaderAttr::kType:
            type = attributes[i + 1];
            break;
        default:
            break;
        }
    }
    // A link without a type is a style sheet when its rel says so, as in
    // any browser.
    if ((type != nullptr && !EPKEqualNoCase(type, EPKKeywords::kTextCss)) || rel == nullptr ||
        !EPKEqualNoCase(rel, L"stylesheet") || href == nullptr || *href == 0)
        return;
    const CWideString path = ResolveReference(href);
    if (path.IsEmpty())
        return;
    EPKStyleSheet* sheet = m_host->FindOrAddStyleSheet(path, nullptr);
    CEPKCssParser* parser = m_host->CssParser();
    if (sheet == nullptr || parser == nullptr)
        return;
    if (!sheet->Loaded) {
        std::vector<EPKStyleSheet*> pending{sheet};
        for (size_t i = 0; i < pending.size(); ++i) {
            if (!pending[i]->Loaded)
                parser->LoadSheet(m_host->Archive(), pending[i], m_host, &pending);
        }
    }
    // Most sheets import nothing: the walk below would only append the sheet
    // unless the list has it already, so that is done without its stacks.
    if (sheet->Imports.empty()) {
        if (std::find(m_sheets.begin(), m_sheets.end(), sheet->Id) == m_sheets.end())
            m_sheets.push_back(sheet->Id);
        return;
    }
    // A later sheet in the list outranks an earlier one, and a sheet's own
    // rules must win over what it imports, so each sheet's imports stand
    // before it: depth first, in their order, the importer after them. Only
    // the first occurrence of a sheet counts, so one met again is passed over
    // with its imports: a sheet that imports itself many times cannot make
    // the walk grow without end.
    struct Step {
        const EPKStyleSheet* sheet;
        int level;
        bool importsDone;
    };
    std::vector<const EPKStyleSheet*> entered;
    std::vector<Step> walk{{sheet, 0, false}};
    while (!walk.empty()) {
        const Step step = walk.back();
        walk.pop_back();
        if (step.importsDone) {
            m_sheets.push_back(step.sheet->Id);
            continue;
        }
        if (std::find(m_sheets.begin(), m_sheets.end(), step.sheet->Id) != m_sheets.end() ||
            std::find(entered.begin(), entered.end(), step.sheet) != entered.end())
            continue;
        entered.push_back(step.sheet);
        walk.push_back({step.sheet, step.level, true});
        if (step.level >= kImportLevels)
            continue;
        for (auto it = step.sheet->Imports.rbegin(); it != step.sheet->Imports.rend(); ++it)
            walk.push_back({*it, step.level + 1, false});
    }
}

std::unique_ptr<EPKFrameInfo> CEPKXHTMLReader::ReadFrame(const wchar_t** attributes)
{
    const CEPKVocabulary* vocabulary = EPKGetVocabulary();
    auto frame = std::make_unique<EPKFrameInfo>();
    for (size_t i = 0;
         vocabulary != nullptr && attributes != nullptr && attributes[i] != nullptr && attributes[i + 1] != nullptr;
         i += 2) {
        const wchar_t* value = attributes[i + 1];
        switch (vocabulary->FindAttribute(EPKAttributeMap::kFrame, attributes[i])) {
        case ReaderAttr::kFrameBorder:
            frame->border = value[0] == L'1' ? 1 : 0;
            break;
        case ReaderAttr::kNoResize:
            frame->noResize = EPKEqualNoCase(value, L"noresize") ? 1 : 0;
            break;
        case ReaderAttr::kMarginHeight:
            frame->marginHeight = WideToInt(value);
            break;
        case ReaderAttr::kMarginWidth:
            frame->marginWidth = WideToInt(value);
            break;
        case ReaderAttr::kName:
            frame->name = value;
            break;
        case ReaderAttr::kScrolling:
            frame->scrolling = EPKEqualNoCase(value, L"auto")  ? 1
                               : EPKEqualNoCase(value, L"no")  ? 2
                               : EPKEqualNoCase(value, L"yes") ? 3
                                                               : 0;
            break;
        case ReaderAttr::kSrc: {
            const CWideString path = ResolveReference(value);
            EPKManifestItem* item = m_host->FindOrAddResource(path, EPKMediaKind::kFrameDocument);
            if (item == nullptr)
                break;
            if (item->mediaKind == EPKMediaKind::kXhtml)
                item->mediaKind = EPKMediaKind::kFrameDocument;
            frame->target = m_host->FindOrAddDocumentEntry(item);
            break;
        }
        default:
            break;
        }
    }
    return frame;
}

CWideString CEPKXHTMLReader::ResolveReference(const wchar_t* path) const
{
    CWideString resolved;
    // Few chapters name a base: the path then resolves as written, with no
    // joined copy.
    if (m_base.IsEmpty()) {
        ResolveHref(resolved, path, m_path.GetString());
        return resolved;
    }
    CWideString full = m_base;
    full += path != nullptr ? path : L"";
    ResolveHref(resolved, full.GetString(), m_path.GetString());
    return resolved;
}

EPKManifestItem* CEPKXHTMLReader::RegisterResource(const CWideString& path, int* resourceId)
{
    EPKManifestItem* item = m_host->FindOrAddResource(path, EPKMediaKind::kImage);
    if (item != nullptr && item->resourceId == 0)
        item->resourceId = m_host->NextSequenceId();
    if (resourceId != nullptr)
        *resourceId = item != nullptr ? item->resourceId : 0;
    return item;
}

namespace {

constexpr uint32_t kNoStackNode = UINT32_MAX;

// ComposeStyle's first asking for a stack and kind: the cascade's answer,
// kept at the stack's node when the reader follows one. Out of line, so the
// kept answer every later run takes costs no more than a look.
[[gnu::noinline]] const CEPKStyle* ComposeStyleAfresh(IEPKChapterHost* host, const std::vector<int>& ids, uint32_t node,
                                                      uint16_t usage, bool startEmpty, int kind)
{
    const CEPKStyle* composed = GetComputedStyle(host, ids, usage, startEmpty);
    if (node != kNoStackNode && composed != nullptr)
        host->RuleStore().KeepStackStyle(node, startEmpty, kind, composed);
    return composed;
}

} // namespace

const CEPKStyle* CEPKXHTMLReader::ComposeStyleSlow(uint16_t usage, bool startEmpty)
{
    const CEPKRuleStore& store = m_host->RuleStore();
    m_keptStore = &store;
    const int kind = StyleKind(usage);
    const bool followed = m_stackNodes.size() == m_styleIds.size() + 1;
    if (followed) {
        if (const CEPKStyle* kept = store.StackStyle(m_stackNodes.back(), startEmpty, kind))
            return kept;
    }
    return ComposeStyleAfresh(m_host, m_styleIds, followed ? m_stackNodes.back() : kNoStackNode, usage, startEmpty, kind);
}

const CEPKStyle* CEPKXHTMLReader::PushElementStyle(int flushMode, bool end)
{
    EPKElement* top = TopElement();
    if (top == nullptr)
        return nullptr;
    const EPKKeyFilter* ancestors = m_elements.size() >= 2 ? &m_elements[m_elements.size() - 2]->filter : nullptr;
    const CEPKStyle* style = m_host->RuleStore().ElementSharing()
                                 ? MatchSharedElement(m_host, m_elements, m_sheets, ancestors, m_paths, m_pathNodes)
                                 : MatchElement(m_host, m_elements, m_sheets, ancestors);
    top->style = style;
    const bool found = style != nullptr && style != EPKEmptyStyle();
    if (flushMode == 2 || (flushMode == 0 && found))
        FlushText(end, false, false);
    // An element without rules of its own stands on the stack as the empty
    // style (id 0): otherwise its markers and pictures would be composed from
    // the nearest styled ancestor's record whole, margins and borders included,
    // where only the inherited groups may come down.
    const int id = found ? style->Id : 0;
    if (m_styleIds.empty() || m_styleIds.back() != id) {
        const uint32_t below = m_stackNodes.empty() ? 0 : m_stackNodes.back();
        m_stackNodes.push_back(m_host->RuleStore().StackNode(below, id));
        m_styleIds.push_back(id);
    }
    return found ? style : nullptr;
}

void CEPKXHTMLReader::FlushText(bool end, bool noStyle, bool keepText)
{
    bool emitted = false;
    if (m_item && m_item->type == EPKItemType::kPicture) {
        m_item->style = ComposeStyle(EPKStyleUsage::kPicture, false);
        Emit(std::move(m_item), end);
        emitted = true;
    } else if (m_item && m_item->type == EPKItemType::kTextRun && m_item->data && !m_runText.empty()) {
        const bool startEmpty = !noStyle && !m_styleIds.empty() && m_styleIds.back() != 0;
        const CEPKStyle* style = ComposeStyle(EPKStyleUsage::kText, startEmpty);
        m_item->style = style;
        const int whiteSpace = style != nullptr && style->TextStyle != nullptr ? style->TextStyle->WhiteSpace : 0;
        auto* data = static_cast<EPKTextData*>(m_item->data.get());
        if (whiteSpace != 2 && whiteSpace != 4)
            m_runText.resize(static_cast<size_t>(
                CollapseWhiteSpaceUtf8(m_runText.data(), m_runText.size(), whiteSpace != 0 ? whiteSpace : 1, &m_endedVisible)));
        if (!data->text.AssignUTF8(m_runText.data(), m_runText.size()))
            throw std::bad_alloc();
        m_runText.clear();
        if (!data->text.IsEmpty()) {
            Emit(std::move(m_item), end);
            emitted = true;
        }
    }
    if (!emitted && !keepText && m_item && m_item->type == EPKItemType::kTextRun) {
        if (auto* data = static_cast<EPKTextData*>(m_item->data.get()))
            data->text.ClearKeepingRoom(kSpareTextRoom);
        m_item->style = nullptr;
    }
    if (!m_item)
        m_item = NewItem();
    if (m_picture) {
        if (!m_picture->shapes.empty() || !m_picture->images.empty()) {
            auto item = NewItem();
            item->type = EPKItemType::kSvgPicture;
            // Like every other item it carries a style, that of a picture.
            item->style = ComposeStyle(EPKStyleUsage::kPicture, false);
            item->data = std::move(m_picture);
            Emit(std::move(item), end);
        }
        m_picture.reset();
    }
}

void CEPKXHTMLReader::Emit(std::unique_ptr<EPKContentItem> item, bool end)
{
    EPKChapterContent* content = Content();
    auto* data = item->type == EPKItemType::kTextRun || item->type == EPKItemType::kPicture
                     ? static_cast<EPKTextData*>(item->data.get())
                     : nullptr;
    if (data != nullptr && data->link == nullptr && !m_links.empty() && m_links.back() != nullptr)
        data->link = m_links.back();
    item->position = static_cast<int>(content->items.size());
    const size_t depth = m_elements.size();
    const EPKElement* owner =
        end ? (depth >= 1 ? m_elements[depth - 1] : nullptr) : (depth >= 2 ? m_elements[depth - 2] : nullptr);
    item->flags = owner != nullptr ? owner->flags : 0;
    if (item->type == EPKItemType::kTextRun)
        item->flags |= EPKElementFlags::kTextRun;
    else if (item->type == EPKItemType::kPicture)
        item->flags |= EPKElementFlags::kImage;
    if (data != nullptr && data->link != nullptr)
        item->flags |= EPKElementFlags::kLink;
    item->paragraph = m_paragraph;
    const bool current = item.get() == m_item.get();
    content->items.push_back(std::move(item));
    if (current || !m_item)
        m_item = NewItem();
}

void CEPKXHTMLReader::AddMarker(int type, int tagId, std::unique_ptr<EPKItemData> data)
{
    EPKChapterContent* content = Content();
    if (content == nullptr)
        return;
    auto item = NewItem();
    item->type = type;
    item->tagId = tagId;
    const EPKElement* top = TopElement();
    item->flags = top != nullptr ? top->flags : 0;
    const bool outsideStructure = top == nullptr || (top->flags & kStructureFlags) == 0;
    if ((type == EPKItemType::kBlockStart && outsideStructure) ||
        (type == EPKItemType::kBreak && tagId == kHrTag && outsideStructure) || type == EPKItemType::kListStart ||
        type == EPKItemType::kFrameset || type == EPKItemType::kFrame || type == EPKItemType::kTableStart)
        ++m_paragraph;
    if (KeepsMarkerData(type))
        item->data = std::move(data);
    item->style = ComposeStyle(EPKStyleUsage::kMarker, false);
    item->position = static_cast<int>(content->items.size());
    item->paragraph = m_paragraph;
    content->items.push_back(std::move(item));
}

void CEPKXHTMLReader::PopElement()
{
    if (m_open.empty())
        return;
    std::unique_ptr<EPKElement> element = std::move(m_open.back());
    m_open.pop_back();
    m_elements.pop_back();
    if (m_pathNodes.size() > m_elements.size())
        m_pathNodes.resize(m_elements.size());
    if (static_cast<size_t>(element->styleDepth) < m_styleIds.size()) {
        m_styleIds.resize(static_cast<size_t>(element->styleDepth));
        m_stackNodes.resize(static_cast<size_t>(element->styleDepth) + 1);
    }
    SpareChildren(*element);
    // The body waits too: its list has grown to the chapter's blocks, room
    // the next chapter's body wants.
    if (!m_elements.empty())
        m_elements.back()->children.push_back(std::move(element));
    else
        SpareElement(element);
}

void CEPKXHTMLReader::SpareChildren(EPKElement& element)
{
    for (std::unique_ptr<EPKElement>& child : element.children) {
        if (!SpareElement(child))
            break;
    }
    // The rest go with their subtrees; the list keeps its room for the
    // children of the element's next use.
    element.children.clear();
}

std::unique_ptr<EPKContentItem> CEPKXHTMLReader::NewItem()
{
    if (m_spareItems.empty())
        return std::make_unique<EPKContentItem>();
    std::unique_ptr<EPKContentItem> item = std::move(m_spareItems.back());
    m_spareItems.pop_back();
    return item;
}

std::unique_ptr<EPKChapterContent> CEPKXHTMLReader::NewContent()
{
    if (m_spareContent)
        return std::move(m_spareContent);
    return std::make_unique<EPKChapterContent>();
}

std::unique_ptr<EPKTextData> CEPKXHTMLReader::NewTextData()
{
    if (m_spareTexts.empty())
        return std::make_unique<EPKTextData>();
    std::unique_ptr<EPKTextData> data = std::move(m_spareTexts.back());
    m_spareTexts.pop_back();
    return data;
}

void CEPKXHTMLReader::Recycle(std::unique_ptr<EPKChapterContent> content)
{
    if (!content)
        return;
    try {
        for (std::unique_ptr<EPKContentItem>& item : content->items) {
            if (!item || m_spareItems.size() >= kSpareItems)
                break;
            // Runs and pictures carry a text record (the chapter reader
            // makes no other kind for them); it is kept emptied.
            const bool textRecord = item->type == EPKItemType::kTextRun || item->type == EPKItemType::kPicture;
            if (textRecord && item->data && m_spareTexts.size() < kSpareItems) {
                std::unique_ptr<EPKTextData> data(static_cast<EPKTextData*>(item->data.release()));
                data->text.ClearKeepingRoom(kSpareTextRoom);
                data->picture.reset();
                data->link.reset();
                data->reserved = 0;
                m_spareTexts.push_back(std::move(data));
            }
            *item = EPKContentItem();
            m_spareItems.push_back(std::move(item));
        }
    } catch (const std::bad_alloc&) {
        // What was not kept goes with the content.
    }
    // The items not kept go now; the list keeps its room. Of two contents
    // the one with the larger list waits for the next chapter.
    content->items.clear();
    content->idMap.clear();
    content->title.Clear();
    if (!m_spareContent || m_spareContent->items.capacity() < content->items.capacity())
        m_spareContent = std::move(content);
}

EPKSvgPicture* CEPKXHTMLReader::TakeOrMakePicture()
{
    if (!m_picture)
        m_picture = std::make_unique<EPKSvgPicture>();
    return m_picture.get();
}
