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
constexpr int kClass = 0;
constexpr int kStyle = 1;
constexpr int kAlign = 2;
constexpr int kId = 3;
constexpr int kHref = 5;
constexpr int kWidth = 6;
constexpr int kHeight = 7;
constexpr int kRel = 8;
constexpr int kType = 9;
constexpr int kFrameBorder = 10;
constexpr int kNoResize = 11;
constexpr int kMarginHeight = 12;
constexpr int kMarginWidth = 13;
constexpr int kName = 14;
constexpr int kScrolling = 15;
constexpr int kSrc = 16;
constexpr int kValign = 24;
constexpr int kBorder = 25;
} // namespace ReaderAttr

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

bool IsBlank(wchar_t c) { return c >= 1 && c <= 32; }

// The signs measured once, not with each key.
constexpr std::wstring_view kClassSign = EPKKeywords::kCssClassSign;
constexpr std::wstring_view kIdSign = EPKKeywords::kCssIdSign;

// The class keys of a list of names separated by blanks.
void AddClassKeys(EPKElement* element, const wchar_t* list, int order)
{
    const wchar_t* p = list;
    while (*p != 0) {
        while (IsBlank(*p))
            ++p;
        const wchar_t* start = p;
        while (*p != 0 && !IsBlank(*p))
            ++p;
        if (p != start)
            element->AddSelectorKey(kClassSign, start, static_cast<size_t>(p - start), order);
    }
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
    m_tagNames.Clear();
    m_attributeNames.Clear();
}

const wchar_t* CEPKXHTMLReader::WidenName(const char* name)
{
    WidenUTF8Into(m_wideName, name, std::strlen(name), 0);
    return m_wideName.data();
}

const EPKTagEntry* CEPKXHTMLReader::FindTag(const char* name)
{
    const CEPKVocabulary* vocabulary = EPKGetVocabulary();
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

int CEPKXHTMLReader::FindGeneralAttribute(const CEPKVocabulary& vocabulary, const char* name)
{
    bool hit = false;
    int* kept = m_attributeNames.Find(name, hit);
    if (kept == nullptr)
        return vocabulary.FindAttribute(EPKAttributeMap::kGeneral, WidenName(name));
    if (!hit)
        *kept = vocabulary.FindAttribute(EPKAttributeMap::kGeneral, WidenName(name));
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
    static constexpr int kKept[] = {ReaderAttr::kId,    ReaderAttr::kClass, ReaderAttr::kStyle,
                                    ReaderAttr::kAlign, ReaderAttr::kWidth, ReaderAttr::kHeight,
                                    ReaderAttr::kValign, ReaderAttr::kBorder};
    constexpr int kKeptCount = static_cast<int>(std::size(kKept));
    constexpr int kGeneralIds = 26;
    static constexpr auto kSlotOfId = [] {
        std::array<signed char, kGeneralIds> slots{};
        slots.fill(-1);
        for (int slot = 0; slot < kKeptCount; ++slot)
            slots[static_cast<size_t>(kKept[slot])] = static_cast<signed char>(slot);
        return slots;
    }();
    const CEPKVocabulary* vocabulary = EPKGetVocabulary();
    if (vocabulary == nullptr || attributes == nullptr || attributes[0] == nullptr)
        return;
    const char* found[kKeptCount] = {};
    int filled[kKeptCount];
    int count = 0;
    bool styling = false; // any kept attribute besides the id
    for (size_t i = 0; attributes[i] != nullptr && attributes[i + 1] != nullptr; i += 2) {
        const int id = FindGeneralAttribute(*vocabulary, attributes[i]);
        const int slot = id >= 0 && id < kGeneralIds ? kSlotOfId[static_cast<size_t>(id)] : -1;
        if (slot < 0)
            continue;
        if (found[slot] == nullptr)
            filled[count++] = slot;
        found[slot] = attributes[i + 1];
        styling = styling || slot != 0;
    }
    if (count == 0)
        return;
    // Pointed at once the buffer has stopped growing.
    size_t offsets[kKeptCount];
    size_t end = 0;
    for (int n = 0; n < count; ++n) {
        const int slot = filled[n];
        offsets[slot] = end;
        end = WidenUTF8Into(m_valueText, found[slot], std::strlen(found[slot]), end) + 1;
    }
    const wchar_t* kept[kKeptCount] = {};
    for (int n = 0; n < count; ++n)
        kept[filled[n]] = m_valueText.data() + offsets[filled[n]];
    auto value = [&kept](int id) { return kept[kSlotOfId[static_cast<size_t>(id)]]; };
    if (const wchar_t* id = value(ReaderAttr::kId); id != nullptr && *id != 0) {
        element->AddSelectorKey(kIdSign, id, std::wcslen(id), 0);
        Content()->NoteId(CWideString(id));
    }
    if (!styling)
        return;
    // Most elements bring only their class list: no rule to make.
    const bool rules = value(ReaderAttr::kStyle) != nullptr || value(ReaderAttr::kAlign) != nullptr ||
                       value(ReaderAttr::kValign) != nullptr || value(ReaderAttr::kWidth) != nullptr ||
                       value(ReaderAttr::kHeight) != nullptr || value(ReaderAttr::kBorder) != nullptr;
    if (!rules) {
        AddClassKeys(element, value(ReaderAttr::kClass), 1);
        return;
    }

    CWideString presentational;
    AppendPresentational(presentational, L"text-align", value(ReaderAttr::kAlign), false);
    AppendPresentational(presentational, L"vertical-align", value(ReaderAttr::kValign), false);
    AppendPresentational(presentational, L"width", value(ReaderAttr::kWidth), true);
    AppendPresentational(presentational, L"height", value(ReaderAttr::kHeight), true);
    AppendPresentational(presentational, L"border", value(ReaderAttr::kBorder), false);

    // The class lists in their order: the generated class of the style
    // attribute, the author's classes, the presentational class.
    CWideString styleName, presentationalName;
    const wchar_t* lists[3] = {};
    int listCount = 0;
    if (value(ReaderAttr::kStyle) != nullptr) {
        styleName = NextInlineClass();
        if (!m_stylesParsed) {
            CWideString rule = CWideString(EPKKeywords::kCssClassSign) + styleName;
            rule += EPKKeywords::kCssOpenBrace;
            rule += value(ReaderAttr::kStyle);
            rule += EPKKeywords::kCssCloseBrace;
            ParseChapterCss(rule);
        }
        lists[listCount++] = styleName.GetString();
    }
    lists[listCount++] = value(ReaderAttr::kClass) != nullptr ? value(ReaderAttr::kClass) : L"";
    if (!presentational.IsEmpty()) {
        presentationalName = NextInlineClass();
        if (!m_stylesParsed) {
            CWideString rule = CWideString(EPKKeywords::kCssClassSign) + presentationalName;
            rule += EPKKeywords::kCssOpenBrace;
            rule += presentational;
            rule += EPKKeywords::kCssCloseBrace;
            ParseChapterCss(rule);
        }
        lists[listCount++] = presentationalName.GetString();
    }
    for (int order = 1; order <= listCount; ++order)
        AddClassKeys(element, lists[order - 1], order);
}

CWideString CEPKXHTMLReader::NextInlineClass()
{
    CWideString name;
    name.Format(EPKKeywords::kInlineSheetName, static_cast<long>(m_chapter->sheetId),
                static_cast<long>(m_inlineCounter++));
    return name;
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

const CEPKStyle* CEPKXHTMLReader::ComposeStyle(uint16_t usage, bool startEmpty)
{
    // Runs and markers under one stack of ids ask for the same record again
    // and again, in chapter after chapter: the stack's node keeps it.
    const int kind = usage == EPKStyleUsage::kText ? 0 : usage == EPKStyleUsage::kPicture ? 1 : 2;
    if (m_stackNodes.size() != m_styleIds.size() + 1)
        return GetComputedStyle(m_host, m_styleIds, usage, startEmpty);
    CEPKRuleStore& store = m_host->RuleStore();
    const uint32_t node = m_stackNodes.back();
    const CEPKStyle* composed = store.StackStyle(node, startEmpty, kind);
    if (composed == nullptr) {
        composed = GetComputedStyle(m_host, m_styleIds, usage, startEmpty);
        store.KeepStackStyle(node, startEmpty, kind, composed);
    }
    return composed;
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
