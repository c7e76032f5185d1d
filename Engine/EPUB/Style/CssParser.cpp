/*
 * Turns style sheet text into rules in a host's rule store. LoadSheet reads a sheet from the
 * archive, decodes it and has Parse scan it character by character; an ordinary rule then passes
 * through CloseRule, ApplyRule and ReadRule into the store, while imports add sheets to the
 * caller's pending list. LoadSheet can record these steps, so that a later sheet with the same
 * bytes is filed by Share or Replay without another parse. RecordText and FileRecordedSheet
 * instead keep the rules aside first and copy them to a host later. The entry points hand their
 * input over in member fields, so calls on one parser must not overlap.
 */
#include "Engine/EPUB/Style/CssParser.h"

#include <cwchar>
#include <memory>
#include <new>

#include "Engine/Base/Charset.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Base/Zip/ZipArchive.h"
#include "Engine/EPUB/EPKResult.h"
#include "Engine/EPUB/PackagePart.h"
#include "Engine/EPUB/Style/CssDeclarations.h"
#include "Engine/EPUB/Style/FontFaces.h"
#include "Engine/EPUB/Style/IEPKStyleHost.h"
#include "Engine/EPUB/Style/ParsedSheets.h"
#include "Engine/EPUB/Style/RuleStore.h"
#include "Engine/EPUB/Style/Style.h"
#include "Engine/EPUB/XmlPart.h"

using EngineResult::Location;

namespace {

constexpr int kCssParserFile = EngineResult::LocationFile::kEpubStyleSheets;
// ParseText and RecordText return kNoText themselves for empty text. kParseNoText comes from
// Parse, and its callers turn it into kSheetParse.
constexpr int kNoText = Location(kCssParserFile, 2343);
constexpr int kParseNoText = Location(kCssParserFile, 3718);

// Ids of the at-rule map.
constexpr int kAtFontFace = 1;
constexpr int kAtPage = 2;
constexpr int kAtMedia = 3;
constexpr int kAtImport = 4;
constexpr int kAtCharset = 5;
constexpr int kAtNamespace = 6;

constexpr wchar_t kByteOrderMark = 0xFEFF;
constexpr wchar_t kReplacement = 0xFFFD;

bool IsAsciiSpace(wchar_t c) { return c <= 127 && EPKIsCssSpace(c); }
bool IsParserQuote(wchar_t c) { return c == L'"' || c == L'\''; }

// The text with every comment replaced by one space, so that a comment
// separates tokens without taking the text before it along. An unclosed
// comment ends the text. A comment closes at the first "*/" after its "/*"
// ("/*/" does not close it).
std::vector<wchar_t> WithoutComments(const wchar_t* text)
{
    std::vector<wchar_t> out;
    // A comment is at least four characters long and becomes one, so the result never outgrows
    // this reservation.
    out.reserve(std::wcslen(text) + 1);
    for (const wchar_t* p = text; *p != 0;) {
        if (p[0] == L'/' && p[1] == L'*') {
            const wchar_t* close = p[2] != 0 ? std::wcsstr(p + 2, L"*/") : nullptr;
            if (close == nullptr)
                break;
            out.push_back(L' ');
            p = close + 2;
            continue;
        }
        out.push_back(*p++);
    }
    out.push_back(0);
    return out;
}

// The at-keyword's name lookup.
int AtRuleId(EPKRange keyword)
{
    const CEPKVocabulary* vocabulary = EPKGetVocabulary();
    // 0 stands for a keyword that is not in the map, which is why the ids above start at 1.
    int id = 0;
    if (vocabulary == nullptr || !vocabulary->FindValue(EPKValueMap::kAtRule, keyword, id))
        return 0;
    return id;
}

// The at-keyword at the start of a selector ("@media screen" gives @media).
EPKRange AtKeyword(EPKRange selector)
{
    const wchar_t* end = selector.begin;
    while (end != selector.end && !IsAsciiSpace(*end) && *end != L'{')
        ++end;
    return {selector.begin, end};
}

// The target of an @import between its keyword and its terminator: a url(),
// or a string in double or single quotes; empty when there is none.
EPKRange ImportTarget(const wchar_t* begin, const wchar_t* end)
{
    while (begin != end && EPKIsCssSpace(*begin))
        ++begin;
    if (end - begin >= 4 && std::wcsncmp(begin, L"url(", 4) == 0) {
        const wchar_t* close = begin + 4;
        while (close != end && *close != L')')
            ++close;
        if (close == end)
            return {};
        EPKRange target{begin + 4, close};
        EPKTrimRange(target);
        // Trimming comes first so that url( "a.css" ) still shows its quotes at both ends and
        // gives a.css. The length check keeps a single quote character from counting as both the
        // opening and the closing one.
        if (target.end - target.begin >= 2 && IsParserQuote(*target.begin) && target.end[-1] == *target.begin)
            target = {target.begin + 1, target.end - 1};
        return target;
    }
    // The string ends at the next quote of the same kind, and whatever follows it in the statement
    // is not looked at.
    if (begin != end && IsParserQuote(*begin)) {
        const wchar_t* close = begin + 1;
        while (close != end && *close != *begin)
            ++close;
        if (close == end)
            return {};
        return {begin + 1, close};
    }
    return {};
}

// Reports a failed allocation as false instead of throwing, so that LoadSheet gives up the
// recording but still parses the sheet.
bool CopyBytes(const uint8_t* bytes, size_t length, std::vector<uint8_t>& into)
{
    try {
        into.assign(bytes, bytes + length);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Every group the source has, the copy has: a clone that lost one to memory
// would hand every later copy of the sheet a rule short of it.
bool SameGroups(const CEPKStyle& a, const CEPKStyle& b)
{
    // Compares presence alone: two groups that both exist match whatever they contain.
    auto both = [](const void* x, const void* y) { return (x == nullptr) == (y == nullptr); };
    return both(a.Font, b.Font) && both(a.TextStyle, b.TextStyle) && both(a.List, b.List) && both(a.Table, b.Table) &&
           both(a.Edges, b.Edges) && both(a.Box, b.Box) && both(a.Padding, b.Padding) && both(a.Margin, b.Margin) &&
           both(a.Background, b.Background) && both(a.Border, b.Border) && both(a.Outline, b.Outline) &&
           both(a.PageBreak, b.PageBreak) && both(a.Ruby, b.Ruby);
}

// Files a copy of a recorded rule's record under its selectors; the store
// takes the copy, or some of it, as it would the record a parse makes. False
// when memory ran out.
bool FileStyleCopy(IEPKStyleHost* host, const CEPKStyle* recorded, const std::vector<EPKSelector>& selectors,
                   int sheetId, int ruleIndex)
{
    CEPKStyle* style = CloneStyle(recorded, 0);
    if (style == nullptr)
        return false;
    // A true result from AddRule means the store now owns the record; otherwise it is still ours
    // to destroy. A record the store did not take is no memory failure, so the function returns
    // true either way.
    if (!host->RuleStore().AddRule(style, selectors, sheetId, ruleIndex))
        DestroyStyle(style);
    return true;
}

// Faces get sources from @font-face rules, and a face without sources
// borrows those of a sibling face when a rule naming it is filed: while no
// face has sources, filing a rule's families again changes nothing.
bool AnyFaceHasSources(const EPKFontFamilies& families)
{
    for (const auto& [name, family] : families) {
        for (const auto& face : family->Faces) {
            if (!face->Sources.empty())
                return true;
        }
    }
    return false;
}

// Joins surrogate pairs into one character: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
// 0x1F600. A surrogate without its partner becomes kReplacement, and an odd last byte is dropped
// by the division.
void DecodeUtf16LE(const uint8_t* bytes, size_t length, std::vector<wchar_t>& out)
{
    const size_t units = length / 2;
    out.reserve(units + 1);
    for (size_t i = 0; i < units; ++i) {
        const uint32_t unit = bytes[2 * i] | (static_cast<uint32_t>(bytes[2 * i + 1]) << 8);
        // The bound on i keeps a high surrogate in the last unit from reading past the end; it is
        // then treated as lone.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            const uint32_t low = bytes[2 * i + 2] | (static_cast<uint32_t>(bytes[2 * i + 3]) << 8);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                out.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00)));
                ++i;
                continue;
            }
        }
        const bool lone = unit >= 0xD800 && unit <= 0xDFFF;
        // A zero unit would end the text early.
        out.push_back(lone || unit == 0 ? kReplacement : static_cast<wchar_t>(unit));
    }
}

} // namespace

// Decodes as UTF-16LE when the bytes start with FF FE, and as UTF-8 otherwise. The text is cleared
// first, so a caller never sees the previous contents after a failure.
int DecodeStyleSheet(const uint8_t* bytes, size_t length, CWideString& text)
{
    text.Clear();
    if (bytes == nullptr)
        return EPKResult::kSheetDecode;
    std::vector<wchar_t> wide;
    if (length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        DecodeUtf16LE(bytes + 2, length - 2, wide);
    } else {
        // UTF-8 never decodes to more characters than it has bytes, so one slot per byte and one
        // spare are enough; the unused tail is cut off below.
        wide.resize(length + 1);
        const long count = DecodeReplacing(DecodeUTF8, bytes, length, wide.data());
        if (count < 0)
            return EPKResult::kSheetDecode;
        wide.resize(static_cast<size_t>(count));
        // A zero byte would end the text early.
        for (wchar_t& c : wide) {
            if (c == 0)
                c = kReplacement;
        }
    }
    // A byte-order mark is no part of the first selector.
    size_t start = !wide.empty() && wide[0] == kByteOrderMark ? 1 : 0;
    const size_t count = wide.size() - start;
    // A sheet that is empty, or holds a byte-order mark and nothing else, counts as a decoding
    // failure.
    if (count == 0)
        return EPKResult::kSheetDecode;
    wchar_t* buffer = text.Allocate(static_cast<uint32_t>(count));
    if (buffer == nullptr)
        return EngineResult::kOutOfMemory;
    std::wmemcpy(buffer, wide.data() + start, count);
    return EngineResult::kOk;
}

// Running out of memory here leaves m_parsedSheets null, which the other methods check for: sheets
// are then parsed afresh each time and nothing is recorded.
CEPKCssParser::CEPKCssParser() : m_parsedSheets(new (std::nothrow) CEPKParsedSheets()) {}

CEPKCssParser::~CEPKCssParser() = default;

void CEPKCssParser::SetSheetReuseLimit(size_t bytes)
{
    if (m_parsedSheets != nullptr)
        m_parsedSheets->SetLimit(bytes);
}

size_t CEPKCssParser::RecordedSheetCount() const { return m_parsedSheets != nullptr ? m_parsedSheets->Count() : 0; }

// Text and SheetName point into strings the caller owns, so they must not outlive the call that
// set them. m_steps, m_recording and m_ruleCounter are not reset here; the methods that set them
// look after them.
void CEPKCssParser::ClearContext()
{
    Sheet = nullptr;
    Host = nullptr;
    SheetId = 0;
    Text = nullptr;
    SheetName = nullptr;
    State = kSelectorState;
    Pending = nullptr;
}

// Parses text that belongs to no archive entry. With Pending null, Import returns at once, so
// imports in the text are ignored; sheetName serves as the base path for urls. Rules filed before
// a failure stay in the store.
int CEPKCssParser::ParseText(const CWideString& text, const CWideString* sheetName, int sheetId, IEPKStyleHost* host)
{
    int result = EngineResult::kOk;
    if (host == nullptr) {
        result = EPKResult::kStyleArguments;
    } else if (text.IsEmpty()) {
        result = kNoText;
    } else {
        Sheet = nullptr;
        Pending = nullptr;
        Host = host;
        SheetId = sheetId;
        Text = text.GetString();
        SheetName = sheetName;
        if (Parse() != EngineResult::kOk)
            result = EPKResult::kSheetParse;
    }
    ClearContext();
    return result;
}

// Once the arguments are accepted, the sheet is marked Loaded and its extracted entry discarded
// whether or not the rest succeeds, so a broken sheet is not left looking unread. Sheets first met
// through an import are appended to pending and not loaded here; that is up to the caller.
int CEPKCssParser::LoadSheet(CZipArchive* archive, EPKStyleSheet* sheet, IEPKStyleHost* host,
                             std::vector<EPKStyleSheet*>* pending)
{
    if (archive == nullptr || sheet == nullptr || host == nullptr || sheet->Path.IsEmpty() || sheet->Id == 0)
        return EPKResult::kStyleArguments;
    Sheet = sheet;
    SheetId = sheet->Id;
    Host = host;
    Pending = pending;
    SheetName = &sheet->Path;
    int result = EngineResult::kOk;
    try {
        std::unique_ptr<unsigned char[]> bytes;
        int64_t length = 0;
        CWideString text;
        const EPKParsedSheet* parsed = nullptr;
        if (!ReadWholeEntry(archive, sheet->Path.GetString(), bytes, length)) {
            result = EPKResult::kSheetRead;
        } else if (m_parsedSheets != nullptr &&
                   (parsed = m_parsedSheets->Find(bytes.get(), static_cast<size_t>(length))) != nullptr) {
            // The lookup goes by content, so the match may have been read from another path. Share
            // files no rule before it has decided that it can go through, so after a false result
            // Replay can file the whole sheet without doubling anything.
            if (!Share(*parsed))
                Replay(*parsed);
        } else if (DecodeStyleSheet(bytes.get(), static_cast<size_t>(length), text) != EngineResult::kOk) {
            result = EPKResult::kSheetDecode;
        } else {
            // Only a parse that succeeds is recorded: a copy that fails is
            // parsed again and fails as the first did.
            std::unique_ptr<EPKParsedSheet> recording;
            // Room is checked before the bytes are copied, so a sheet too large to keep costs no
            // copy.
            if (m_parsedSheets != nullptr && m_parsedSheets->HasRoomFor(static_cast<size_t>(length))) {
                recording.reset(new (std::nothrow) EPKParsedSheet());
                if (recording != nullptr && !CopyBytes(bytes.get(), static_cast<size_t>(length), recording->Bytes))
                    recording.reset();
            }
            // m_steps only borrows the recording. It must be null again before the recording is
            // moved away or destroyed.
            m_steps = recording.get();
            Text = text.GetString();
            CEPKRuleStore& store = host->RuleStore();
            // A later copy may share the entries this parse files.
            const bool tracked = recording != nullptr && store.SheetSharing() && store.TrackSheet(sheet->Id);
            // TrackSheet has to come before this call, because the parse is what files the rules
            // to be tracked.
            const int parsedResult = Parse();
            m_steps = nullptr;
            if (parsedResult != EngineResult::kOk) {
                result = EPKResult::kSheetParse;
            } else if (recording != nullptr) {
                // A recording that was stopped midway also gets here, with Complete set to false.
                // FiledSheetId is set only if tracking held to the end; while it is 0, Share
                // declines and copies go through Replay.
                recording->RuleCount = m_ruleCounter;
                if (tracked && store.TrackedWhole(sheet->Id))
                    recording->FiledSheetId = sheet->Id;
                m_parsedSheets->Add(std::move(recording));
            }
        }
    } catch (const std::bad_alloc&) {
        // Unwinding has already destroyed the recording, so the borrowed pointer would dangle.
        m_steps = nullptr;
        result = EPKResult::kSheetParse;
    }
    archive->DiscardExtracted(sheet->Path.GetString());
    sheet->Loaded = true;
    ClearContext();
    return result;
}

// A state machine over tokens that end at punctuation. For p{color:red!important} the brace stores
// Selector "p" and opens a declaration, ":" stores Name "color", "!" stores Value "red", and "}"
// closes the rule; the word after "!" is not stored. A rule still open when the text ends is never
// closed and so files nothing.
int CEPKCssParser::Parse()
{
    if (Text == nullptr || *Text == 0)
        return kParseNoText;
    int result = EngineResult::kOk;
    try {
        std::vector<wchar_t> uncommented;
        const wchar_t* text = Text;
        if (std::wcsstr(Text, L"/*") != nullptr) {
            uncommented = WithoutComments(Text);
            text = uncommented.data();
        }
        if (m_steps != nullptr) {
            // The recording keeps the text its steps point into.
            try {
                // WithoutComments returns at least the terminator, so an empty vector here means
                // that the text had no comment.
                if (uncommented.empty())
                    m_steps->Text.assign(Text, Text + std::wcslen(Text) + 1);
                else
                    m_steps->Text = std::move(uncommented);
                text = m_steps->Text.data();
            } catch (const std::bad_alloc&) {
                // The allocation failed before text was redirected, so the parse carries on from
                // the source it already had and only the recording is lost.
                StopRecording();
            }
        }
        State = kSelectorState;
        Selector = {};
        Declarations.clear();
        m_ruleCounter = 0;
        // Open @media blocks, and how many braces the skipping state still
        // has to see closed.
        int mediaDepth = 0;
        int skipDepth = 0;
        const wchar_t* token = text;
        bool tokenHasContent = false;
        const wchar_t* p = text;
        while (*p != 0) {
            const wchar_t c = *p;
            // An "@" counts as an at-keyword only as the first content of a selector; further in,
            // it is an ordinary character.
            if (State == kSelectorState && c == L'@' && !tokenHasContent) {
                const wchar_t* next = AtRule(p);
                if (next != nullptr) {
                    p = next;
                    token = p;
                    continue;
                }
                // The at-keyword begins the selector.
                token = p++;
                tokenHasContent = true;
                continue;
            }
            // ":" and "!" end a token in one state each, so the colon in a:hover stays in the
            // selector and the one in url(http:...) stays in the value.
            const bool ends = c == L';' || c == L'{' || c == L'}' || (c == L':' && State == kNameState) ||
                              (c == L'!' && State == kValueState);
            if (!ends) {
                tokenHasContent = tokenHasContent || !EPKIsCssSpace(c);
                ++p;
                continue;
            }
            EPKRange range{token, p};
            // A blank token stores nothing, so a declaration such as "color:;" keeps an empty
            // Value. Text passed over in the skipping or importance state is not stored either.
            if (EPKTrimRange(range)) {
                if (State == kSelectorState)
                    Selector = range;
                else if ((State == kNameState || State == kValueState) && !Declarations.empty())
                    (State == kNameState ? Declarations.back().Name : Declarations.back().Value) = range;
            }
            switch (c) {
            case L'!':
                State = kImportanceState;
                break;
            case L':':
                State = kValueState;
                break;
            case L';':
                if (State == kNameState || State == kValueState || State == kImportanceState) {
                    // The next declaration is opened before it is known to exist, so "color:red;}"
                    // leaves a last entry with empty Name and Value.
                    Declarations.emplace_back();
                    State = kNameState;
                } else if (State == kSelectorState && !Selector.IsEmpty() && *Selector.begin == L'@') {
                    // An at-rule statement the engine does not know ends here.
                    Selector = {};
                } else if (State == kSelectorState) {
                    // A stray ";" spoils the selector it stands in, and the block that follows
                    // goes with it: in "x; p{color:red} q{color:red}" the depth runs 0, 1, 0 over
                    // the block of p, and reading resumes at q.
                    State = kSkipState;
                    skipDepth = 0;
                }
                break;
            case L'{':
                if (State == kSelectorState) {
                    const int atRule =
                        !Selector.IsEmpty() && *Selector.begin == L'@' ? AtRuleId(AtKeyword(Selector)) : -1;
                    if (atRule == kAtMedia) {
                        // The condition is dropped without being evaluated, so rules inside the
                        // block are filed like those outside it. Only the depth is kept, to tell
                        // the block's closing brace from a rule's.
                        ++mediaDepth;
                        Selector = {};
                    } else if (atRule == -1 || atRule == kAtFontFace || atRule == kAtPage) {
                        Declarations.emplace_back();
                        State = kNameState;
                    } else {
                        // The block of an at-rule the engine does not know.
                        State = kSkipState;
                        skipDepth = 1;
                        Selector = {};
                    }
                } else if (State == kSkipState) {
                    ++skipDepth;
                } else {
                    // A block inside declarations: the rest of the rule goes.
                    State = kSkipState;
                    // Two braces are open, the rule's and the inner block's. In p{a:b;c{d:e}f:g}
                    // the first "}" brings the depth to 1 and the second to 0. CloseRule is not
                    // called on this path, so the declarations read before the inner block are
                    // dropped too.
                    skipDepth = 2;
                }
                break;
            default: // '}'
                if (State == kSkipState) {
                    if (--skipDepth > 0)
                        break;
                    // The depth goes below zero when a "}" arrives after a stray ";" with no block
                    // opened since: in "@media print{x;}" it drops from 0 to -1, and that brace
                    // closes the @media block.
                    if (skipDepth < 0 && mediaDepth > 0)
                        --mediaDepth;
                } else if (State == kSelectorState && mediaDepth > 0) {
                    --mediaDepth;
                } else if (!Selector.IsEmpty()) {
                    CloseRule();
                }
                skipDepth = 0;
                State = kSelectorState;
                Selector = {};
                Declarations.clear();
                break;
            }
            // The next token starts after the punctuation character, which belongs to neither
            // side.
            token = ++p;
            tokenHasContent = false;
        }
    } catch (const std::bad_alloc&) {
        result = EngineResult::kOutOfMemory;
    }
    // The ranges may point into the uncommented copy, which is gone now.
    Selector = {};
    Declarations.clear();
    return result;
}

// A @font-face rule takes no rule index. Any other rule takes one even if its selectors fail to
// parse or it sets nothing, so the index of a rule depends on its place in the text and not on
// what became of the rules before it.
void CEPKCssParser::CloseRule()
{
    static constexpr wchar_t kFontFace[] = L"@font-face";
    if (EPKRangeCompare(Selector, EPKRangeOf(kFontFace)) == 0) {
        if (m_steps != nullptr)
            RecordStep(EPKSheetStep::kFontFace, {});
        ApplyFontFace();
        return;
    }
    ApplyRule(m_ruleCounter++);
}

// Handles the at-rules that are statements without a block, and returns where parsing resumes.
// Null means that the caller must treat the "@" as the start of a selector; this covers a bare
// "@", unknown keywords and those with blocks, such as @media.
const wchar_t* CEPKCssParser::AtRule(const wchar_t* p)
{
    const wchar_t* end = p + 1;
    while (*end != 0 && !IsAsciiSpace(*end) && *end != L'{')
        ++end;
    if (end == p + 1)
        return nullptr;
    const int id = AtRuleId({p, end});
    if (id != kAtCharset && id != kAtNamespace && id != kAtImport)
        return nullptr;
    // The statement runs to the next ";", carriage return or line feed.
    const wchar_t* stop = end;
    // Stopping at a line end as well means that a statement without its ";" costs one line and not
    // the rule after it.
    while (*stop != 0 && *stop != L';' && *stop != L'\r' && *stop != L'\n')
        ++stop;
    if (id == kAtImport) {
        const EPKRange target = ImportTarget(end, stop);
        // The target is recorded as written, not resolved, because a copy of the sheet at another
        // path has to resolve it against its own.
        if (m_steps != nullptr && !target.IsEmpty())
            RecordStep(EPKSheetStep::kImport, target);
        Import(target);
    }
    // At the end of the text the result stays on the terminator, so that the loop in Parse stops
    // there.
    return *stop != 0 ? stop + 1 : stop;
}

void CEPKCssParser::Import(EPKRange target)
{
    if (Pending == nullptr || Host == nullptr || target.IsEmpty())
        return;
    // The range has no terminator of its own, so it is copied before being passed on as a string.
    const std::wstring href(target.begin, target.end);
    CWideString path;
    ResolveHref(path, href.c_str(), SheetName != nullptr ? SheetName->GetString() : nullptr);
    if (path.IsEmpty())
        return;
    bool made = false;
    EPKStyleSheet* imported = Host->FindOrAddStyleSheet(path, &made);
    if (imported == nullptr)
        return;
    if (Sheet != nullptr)
        Sheet->Imports.push_back(imported);
    // Only a sheet the host has just made is queued. When a.css and b.css import each other, the
    // second import finds a known sheet, and loading comes to an end. Imports above still gets an
    // entry for each import.
    if (made)
        Pending->push_back(imported);
}

void CEPKCssParser::ApplyRule(int ruleIndex)
{
    if (Host == nullptr && m_recording == nullptr)
        return;
    std::vector<EPKSelector> selectors;
    // One failure in the list drops the whole rule, including the selectors that could be read.
    if (!ParseSelectorList(Selector, selectors))
        return;
    ReadRule(std::move(selectors), ruleIndex);
}

// Reads Declarations into a new record. Null means either that memory ran out or that no
// declaration was recognised; located is written only when a record is returned, so callers set it
// beforehand.
std::unique_ptr<CEPKStyle> CEPKCssParser::ReadStyle(bool* located)
{
    std::unique_ptr<CEPKStyle> style(new (std::nothrow) CEPKStyle());
    if (!style)
        return nullptr;
    CEPKDeclarationReader reader(Host, SheetName != nullptr ? SheetName->GetString() : nullptr);
    bool setSomething = false;
    // Apply stands on the left of "||" so that it runs for each declaration; the other way round,
    // the first recognised one would keep the rest from being read.
    for (const EPKDeclaration& declaration : Declarations)
        setSomething = reader.Apply(*style, declaration.Name, declaration.Value) || setSomething;
    reader.Finish(*style);
    if (!setSomething)
        return nullptr;
    if (located != nullptr)
        *located = reader.UsedBasePath();
    return style;
}

void CEPKCssParser::ReadRule(std::vector<EPKSelector>&& selectors, int ruleIndex)
{
    bool located = false;
    std::unique_ptr<CEPKStyle> style = ReadStyle(&located);
    if (!style)
        return;
    if (m_recording != nullptr) {
        // The entry is made before the record is released, so if growing the list throws, the
        // unique_ptr still owns the record. From then on the EPKRecordedSheet destructor frees it.
        m_recording->Rules.emplace_back();
        EPKRecordedRule& rule = m_recording->Rules.back();
        rule.Selectors = std::move(selectors);
        rule.Style = style.release();
        rule.RuleIndex = ruleIndex;
        return;
    }
    // Recorded before the store sees the record: it may take and change it.
    if (m_steps != nullptr)
        RecordRule(selectors, *style, located, ruleIndex);
    if (Host->RuleStore().AddRule(style.get(), std::move(selectors), SheetId, ruleIndex))
        style.release(); // the store keeps it
}

// Gives up recording without disturbing the parse, which skips its recording steps once m_steps is
// null. LoadSheet still owns the recording and finds it marked as not complete.
void CEPKCssParser::StopRecording()
{
    if (m_steps != nullptr)
        m_steps->Complete = false;
    m_steps = nullptr;
}

void CEPKCssParser::RecordRule(const std::vector<EPKSelector>& selectors, const CEPKStyle& style, bool located,
                               int ruleIndex)
{
    try {
        EPKSheetStep step;
        step.RuleIndex = ruleIndex;
        step.Selectors = selectors;
        if (located) {
            step.Kind = EPKSheetStep::kLocatedRule;
            step.Declarations = Declarations;
        } else {
            step.Kind = EPKSheetStep::kRule;
            step.Style.reset(CloneStyle(&style, 0));
            if (step.Style == nullptr || !SameGroups(style, *step.Style)) {
                StopRecording();
                return;
            }
        }
        m_steps->Steps.push_back(std::move(step));
    } catch (const std::bad_alloc&) {
        StopRecording();
    }
}

void CEPKCssParser::RecordStep(int kind, EPKRange target)
{
    try {
        EPKSheetStep step;
        step.Kind = kind;
        step.Target = target;
        if (kind == EPKSheetStep::kFontFace)
            step.Declarations = Declarations;
        m_steps->Steps.push_back(std::move(step));
    } catch (const std::bad_alloc&) {
        StopRecording();
    }
}

// Repeats the recorded steps in their order for the current sheet and host. Each rule step carries
// its own index, since rules that set nothing left no step: if the second of three did so, the
// steps hold 0 and 2 while RuleCount is 3.
void CEPKCssParser::Replay(const EPKParsedSheet& sheet)
{
    m_ruleCounter = 0;
    for (const EPKSheetStep& step : sheet.Steps) {
        switch (step.Kind) {
        case EPKSheetStep::kImport:
            Import(step.Target);
            break;
        case EPKSheetStep::kFontFace:
            // ApplyFontFace and ReadStyle take their declarations from the member, so the step's
            // copy is put there as Parse would have left it.
            Declarations = step.Declarations;
            ApplyFontFace();
            break;
        case EPKSheetStep::kLocatedRule: {
            Declarations = step.Declarations;
            std::vector<EPKSelector> selectors = step.Selectors;
            ReadRule(std::move(selectors), step.RuleIndex);
            break;
        }
        default:
            FileStyleCopy(Host, step.Style.get(), step.Selectors, SheetId, step.RuleIndex);
            break;
        }
    }
    Declarations.clear();
    m_ruleCounter = sheet.RuleCount;
}

// Lets the current sheet use the entries that an earlier sheet with the same bytes filed, adding
// only what is its own. The first loop tests and prepares without filing any rule, so false can be
// returned freely; after BeginSharedSheet succeeds the work is carried through.
bool CEPKCssParser::Share(const EPKParsedSheet& sheet)
{
    CEPKRuleStore& store = Host->RuleStore();
    if (sheet.FiledSheetId == 0 || !store.SheetSharing() || AnyFaceHasSources(Host->FontFamilies()))
        return false;
    // The rules that resolved urls are read against this copy's path. Each
    // must set something here as it did there, or the copy's entries of
    // their shapes would not stand where the first copy's stand.
    std::vector<std::unique_ptr<CEPKStyle>> located;
    // These point into the steps of the recording, which must stay in place while the store uses
    // them.
    std::vector<const std::vector<EPKSelector>*> own;
    for (const EPKSheetStep& step : sheet.Steps) {
        // Faces register sources resolved at the path.
        if (step.Kind == EPKSheetStep::kFontFace)
            return false;
        if (step.Kind != EPKSheetStep::kLocatedRule)
            continue;
        Declarations = step.Declarations;
        std::unique_ptr<CEPKStyle> style = ReadStyle(nullptr);
        Declarations.clear();
        if (style == nullptr)
            return false;
        located.push_back(std::move(style));
        own.push_back(&step.Selectors);
    }
    // From here on, each way out must call EndSharedSheet, the exception path included.
    if (!store.BeginSharedSheet(sheet.FiledSheetId, SheetId, own))
        return false;
    try {
        size_t next = 0;
        for (const EPKSheetStep& step : sheet.Steps) {
            if (step.Kind == EPKSheetStep::kImport) {
                Import(step.Target);
            } else if (step.Kind == EPKSheetStep::kLocatedRule) {
                // Both loops visit the located steps in the same order, so next picks the record
                // that was read for this step.
                CEPKStyle* style = located[next++].release();
                if (!store.AddRule(style, step.Selectors, SheetId, step.RuleIndex))
                    DestroyStyle(style);
            } else if (store.FilesAny(step.Selectors)) {
                // A step whose selectors FilesAny turns down is passed over, which leaves it to
                // the shared entries.
                FileStyleCopy(Host, step.Style.get(), step.Selectors, SheetId, step.RuleIndex);
            }
        }
    } catch (...) {
        store.EndSharedSheet();
        throw;
    }
    store.EndSharedSheet();
    m_ruleCounter = sheet.RuleCount;
    return true;
}

EPKRecordedSheet::~EPKRecordedSheet()
{
    for (EPKRecordedRule& rule : Rules)
        DestroyStyle(rule.Style);
}

// Parses without a host: ClearContext leaves Host null, so imports are ignored and ReadRule puts
// the rules into the given sheet instead of a store. After a failure, the rules read up to that
// point remain there, and RuleCount covers them.
int CEPKCssParser::RecordText(const CWideString& text, const CWideString* sheetName, EPKRecordedSheet& into)
{
    if (text.IsEmpty())
        return kNoText;
    ClearContext();
    Text = text.GetString();
    SheetName = sheetName;
    m_recording = &into;
    const int result = Parse() == EngineResult::kOk ? EngineResult::kOk : EPKResult::kSheetParse;
    into.RuleCount = m_ruleCounter;
    m_recording = nullptr;
    ClearContext();
    return result;
}

// Files clones and leaves the recorded sheet unchanged, so one recording can be filed under
// several sheet ids or hosts. If memory runs out midway, the rules already filed stay in the
// store.
int CEPKCssParser::FileRecordedSheet(const EPKRecordedSheet& sheet, int sheetId, IEPKStyleHost* host)
{
    if (host == nullptr)
        return EPKResult::kStyleArguments;
    for (const EPKRecordedRule& rule : sheet.Rules) {
        if (!FileStyleCopy(host, rule.Style, rule.Selectors, sheetId, rule.RuleIndex))
            return EngineResult::kOutOfMemory;
    }
    m_ruleCounter = sheet.RuleCount;
    return EngineResult::kOk;
}
