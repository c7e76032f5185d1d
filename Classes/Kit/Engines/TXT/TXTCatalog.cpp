/*
 * Builds a text book's chapter list, from a cached property list when that is fresh and valid,
 * else by scanning the file. The scan opens the file, cuts lines out of a sliding window, decodes
 * and trims each one, tests it for a heading and records the line's byte offset. Publish then
 * replaces both the guarded entry vector, which answers position lookups, and the list of
 * dictionaries handed to callers. The mutex covers the entry vector alone; the file handle,
 * window, offsets and line buffer are unguarded, so one scan at a time may run on an object.
 */
#include "Classes/Kit/Engines/TXT/TXTCatalog.h"

#include "Classes/Annotation/DocAnnotation.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/TXT/TXTEngine.h"
#include "Platform/Foundation/PlistCodec.h"
#include "Platform/Foundation/Text.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// The file is read in windows of this size; lines are cut from them.
constexpr size_t kTxtCatalogWindow = size_t(256) << 10;

// Separators a heading may carry around 第 and its numeral.
constexpr std::u16string_view kTxtCatalogSeparators = u"《「『〖【》」』〗】.-—~．－〜。";
constexpr std::u16string_view kTxtCatalogNumerals =
    u"一二三四五六七八九零十百千两1234567890１２３４５６７８９０壹贰叁肆伍陆柒捌玖拾佰仟";
constexpr char16_t kTxtCatalogFirst = u'第';
constexpr std::u16string_view kTxtCatalogUnits = u"卷部章回节集篇话";

// What a line is trimmed of.
bool TxtCatalogTrimmed(char16_t c) { return c == u'\t' || c == u'\n' || c == u'\r' || c == u' ' || c == u'\u3000'; }

// Going through char8_t makes the path constructor read the bytes as UTF-8; a plain char string
// would be taken in the platform's narrow encoding.
std::filesystem::path TxtCatalogFsPath(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

} // namespace

CMKTXTCatalog::CMKTXTCatalog(std::u16string path, uint32_t encoding, int32_t coding)
    : filePath(std::move(path)), eStringEncoding(encoding), textCoding(coding),
      fileStartPos(CMKTXTEngine::fileStartOf(coding))
{
}

CMKTXTCatalog::~CMKTXTCatalog() { closeFile(); }

bool CMKTXTCatalog::IsWide() const { return textCoding == kMKTxtUTF16BE || textCoding == kMKTxtUTF16LE; }

// Brackets and punctuation count as blanks here, which lets the heading test step over them; the
// trimming of a line uses a narrower set.
bool CMKTXTCatalog::isBlankCharEx(char16_t c)
{
    return c == u'\t' || c == u' ' || c == u'\u3000' || kTxtCatalogSeparators.find(c) != std::u16string_view::npos;
}

bool CMKTXTCatalog::isNumberChar(char16_t c) { return kTxtCatalogNumerals.find(c) != std::u16string_view::npos; }

bool CMKTXTCatalog::isFirstChar(char16_t c) { return c == kTxtCatalogFirst; }

bool CMKTXTCatalog::isLastChar(char16_t c) { return kTxtCatalogUnits.find(c) != std::u16string_view::npos; }

pf::CValue CMKTXTCatalog::getOutline()
{
    fileStartPos = CMKTXTEngine::fileStartOf(textCoding);
    // A fresh cache file alone is not enough: if loading leaves no entries, because the list was
    // rejected or empty, control falls through to the scan.
    if (hasGeneratedOutlines(filePath)) {
        loadOutline(filePath, eStringEncoding, textCoding);
        bool loaded = false;
        {
            const std::lock_guard<std::mutex> hold(m_entriesGuard);
            loaded = !m_entries.empty();
        }
        if (loaded)
            return arrayOfCatalog();
    }
    Publish({});
    analyseCatalogFromFile(filePath);
    bool none = false;
    {
        // The lock ends with this block because deleteOutline below goes through Publish, which
        // takes the same non-recursive mutex; holding it any longer would deadlock.
        const std::lock_guard<std::mutex> hold(m_entriesGuard);
        none = m_entries.empty();
    }
    // The scan also saves an empty result, so the file is removed here and the next call scans
    // again.
    if (none)
        deleteOutline(filePath);
    return arrayOfCatalog();
}

std::optional<std::u16string> CMKTXTCatalog::getCatalogTextByPageIndex(int32_t offset) const
{
    const std::lock_guard<std::mutex> hold(m_entriesGuard);
    // upper_bound finds the first entry past the offset and the one before it is the chapter. With
    // entries at 0, 500 and 900, offset 500 stops at 900 and yields the title at 500. It relies on
    // the entries ascending by page.
    const auto after = std::upper_bound(m_entries.begin(), m_entries.end(), offset,
                                        [](int32_t o, const Entry& e) { return o < e.page; });
    if (after == m_entries.begin())
        return std::nullopt;
    return std::prev(after)->title;
}

void CMKTXTCatalog::Publish(std::vector<Entry> entries)
{
    // The public list is built first, since the entries are moved away below, and outside the
    // lock, so lookups wait only for the move.
    pf::CValue list = pf::CValue::Array();
    for (const Entry& e : entries) {
        pf::CValue entry = pf::CValue::Dictionary();
        entry.Set(u"title", pf::CValue::Text(e.title));
        entry.Set(u"hasChild", pf::CValue::Boolean(false));
        entry.Set(u"page", pf::CValue::Integer(e.page));
        list.Append(std::move(entry));
    }
    {
        const std::lock_guard<std::mutex> hold(m_entriesGuard);
        m_entries = std::move(entries);
    }
    setArrayOfCatalog(std::move(list));
}

std::string CMKTXTCatalog::cacheFilePath(const std::u16string& path)
{
    const std::u16string& folder = CMKSettingData::sharedSetting()->directoryOfCatalog();
    if (folder.empty() || path.empty())
        return {};
    // Named by the book's path, as its bookmark list is: books of one file
    // name in different folders keep their own lists.
    return pf::ToUTF8(folder) + "/" + CMKDocAnnotation::BookmarkFileName(path);
}

bool CMKTXTCatalog::hasGeneratedOutlines(const std::u16string& path) const
{
    const std::string cache = cacheFilePath(path);
    if (cache.empty())
        return false;
    std::error_code error;
    const auto cached = std::filesystem::last_write_time(TxtCatalogFsPath(cache), error);
    if (error)
        return false;
    // Equal times count as fresh. If the book's own time cannot be read the cache is refused.
    const auto book = std::filesystem::last_write_time(TxtCatalogFsPath(pf::ToUTF8(path)), error);
    // A book edited after its list was made is scanned again.
    return !error && cached >= book;
}

void CMKTXTCatalog::loadOutline(const std::u16string& path, uint32_t encoding, int32_t coding)
{
    eStringEncoding = encoding;
    textCoding = coding;
    fileStartPos = CMKTXTEngine::fileStartOf(coding);
    // Emptying the list first means that a failed load leaves no entries of an earlier one behind,
    // and no entries is what getOutline takes as the sign to scan.
    Publish({});
    loadOutlineData(path);
}

// On false, out may already hold the entries before the bad one, so the caller must discard it, as
// loadOutlineData does by returning before it publishes.
bool CMKTXTCatalog::EntriesFrom(const pf::CValue& list, std::vector<Entry>* out) const
{
    if (list.Kind() != pf::EValueKind::kArray)
        return false;
    std::error_code error;
    const auto size = std::filesystem::file_size(TxtCatalogFsPath(pf::ToUTF8(filePath)), error);
    if (error)
        return false;
    // Starting at -1 lets a heading at byte 0 pass the strictly ascending test, which also rejects
    // duplicates.
    int64_t previous = -1;
    for (size_t i = 0; i < list.Count(); ++i) {
        const pf::CValue entry = list.At(i);
        const pf::CValue page = entry.Get(u"page");
        const pf::CValue text = entry.Get(u"title");
        const std::u16string* title = text.TextValue();
        if (page.Kind() != pf::EValueKind::kInteger || page.IsUnsigned() || title == nullptr || title->empty() ||
            title->size() > kMaxLineUnits)
            return false;
        const int64_t at = page.AsInteger();
        // Scanned entries ascend and lie inside the file's text.
        if (at <= previous || at < fileStartPos || static_cast<uint64_t>(at) >= size)
            return false;
        previous = at;
        out->push_back({static_cast<int32_t>(at), *title});
    }
    return true;
}

bool CMKTXTCatalog::loadOutlineData(const std::u16string& path)
{
    const std::string cache = cacheFilePath(path);
    if (cache.empty())
        return false;
    std::vector<Entry> entries;
    if (!EntriesFrom(pf::ReadPlistFile(cache), &entries))
        return false;
    Publish(std::move(entries));
    return true;
}

bool CMKTXTCatalog::saveOutlineData(const std::u16string& path, const pf::CValue& list)
{
    const std::string cache = cacheFilePath(path);
    if (cache.empty() || list.Kind() != pf::EValueKind::kArray)
        return false;
    return pf::WritePlistFile(list, cache) == 0;
}

void CMKTXTCatalog::deleteOutline(const std::u16string& path)
{
    Publish({});
    const std::string cache = cacheFilePath(path);
    if (cache.empty())
        return;
    std::error_code error;
    std::filesystem::remove(TxtCatalogFsPath(cache), error);
}

// Refuses to run while a file is already open, so each successful call needs a closeFile before
// the next. Every failure after the fopen closes the handle again.
bool CMKTXTCatalog::openFile(const std::u16string& path)
{
    if (fpReader != nullptr)
        return false;
    fpReader = std::fopen(pf::ToUTF8(path).c_str(), "rb");
    if (fpReader == nullptr)
        return false;
    int64_t size = -1;
    if (std::fseek(fpReader, 0, SEEK_END) == 0)
        size = ftello(fpReader);
    // Offsets are 32-bit, as the engine's.
    if (size < 0 || size > INT32_MAX - 1) {
        closeFile();
        return false;
    }
    m_totalFileLength = static_cast<int32_t>(size);
    // The minimum covers a file shorter than the byte-order mark its coding implies: the scan then
    // begins at the end and reads nothing.
    m_currentOffset = m_startOffset = std::min(fileStartPos, m_totalFileLength);
    m_window.clear();
    m_windowStart = 0;
    return true;
}

void CMKTXTCatalog::closeFile()
{
    if (fpReader != nullptr)
        std::fclose(fpReader);
    fpReader = nullptr;
    m_window.clear();
    m_window.shrink_to_fit();
}

// Makes the window start at or before offset. In a file of 1,000,000 bytes, the first call reads
// bytes 0 to 262143; a line at 262000 that asks for 997 bytes would end at 262997, so the window
// is read anew from 262000. Requests that fit inside the window cost no read.
bool CMKTXTCatalog::Fill(int64_t offset, size_t count)
{
    if (fpReader == nullptr || offset < 0 || offset >= m_totalFileLength)
        return false;
    const int64_t end = std::min<int64_t>(offset + static_cast<int64_t>(count), m_totalFileLength);
    if (offset >= m_windowStart && end <= m_windowStart + static_cast<int64_t>(m_window.size()))
        return true;
    const size_t want = static_cast<size_t>(std::min<int64_t>(
        std::max<int64_t>(static_cast<int64_t>(kTxtCatalogWindow), end - offset), m_totalFileLength - offset));
    m_window.resize(want);
    m_windowStart = offset;
    if (fseeko(fpReader, offset, SEEK_SET) != 0) {
        m_window.clear();
        return false;
    }
    // A short read shrinks the window, so true promises at least one byte at offset but not count
    // bytes; callers must bound their views by the window's size.
    m_window.resize(std::fread(m_window.data(), 1, want, fpReader));
    return !m_window.empty();
}

int32_t CMKTXTCatalog::findlineIndex(std::string_view bytes) const
{
    if (!IsWide()) {
        const void* at = std::memchr(bytes.data(), '\n', bytes.size());
        return at != nullptr ? static_cast<int32_t>(static_cast<const char*>(at) - bytes.data()) : -1;
    }
    // A line feed of UTF-16 is a whole unit, never a 0A byte of another.
    const char first = textCoding == kMKTxtUTF16LE ? '\n' : '\0';
    const char second = textCoding == kMKTxtUTF16LE ? '\0' : '\n';
    // Steps by whole units, so bytes must begin on a unit boundary. In the little-endian bytes 41
    // 0A 00 4E the pair 0A 00 straddles two characters and is rightly passed over. An odd last
    // byte is ignored.
    for (size_t k = 0; k + 1 < bytes.size(); k += 2) {
        if (bytes[k] == first && bytes[k + 1] == second)
            return static_cast<int32_t>(k);
    }
    return -1;
}

// An empty result does not mean the end of the file: it also stands for a skipped line. Each call
// made before the end moves m_currentOffset forward, which is what lets the scan loop finish.
std::optional<std::string> CMKTXTCatalog::readNextLineData()
{
    m_startOffset = m_currentOffset;
    const int32_t start = m_startOffset;
    if (start >= m_totalFileLength)
        return std::nullopt;
    const int32_t unit = IsWide() ? 2 : 1;
    const int32_t rest = m_totalFileLength - start;
    // A buffered line read of 8-bit text stops a byte short of the chunk.
    const int32_t limit = std::min(IsWide() ? kLineChunk : kLineChunk - 1, rest);
    if (!Fill(start, static_cast<size_t>(limit))) {
        m_currentOffset = m_totalFileLength;
        return std::nullopt;
    }
    const size_t from = static_cast<size_t>(start - m_windowStart);
    const std::string_view chunk(m_window.data() + from, std::min<size_t>(limit, m_window.size() - from));
    const int32_t i = findlineIndex(chunk);
    if (i >= 0) {
        // i counts from the line's start: with start 100 and i 20 the line is 20 bytes and the
        // next begins at 121, or at 122 in UTF-16. A CR before the line feed stays in the bytes
        // and is trimmed after decoding.
        m_currentOffset = start + i + unit;
        return std::string(chunk.substr(0, static_cast<size_t>(i)));
    }
    // The last line without a line feed is not examined; a line longer than
    // the chunk is passed over to just after its line feed.
    int64_t at = start + static_cast<int64_t>(chunk.size());
    // Entered only when a full chunk held no line feed and the file goes on after it; a short read
    // or the file's last chunk goes straight to the end.
    while (chunk.size() == static_cast<size_t>(limit) && limit < rest && at < m_totalFileLength) {
        if (!Fill(at, kTxtCatalogWindow))
            break;
        const size_t off = static_cast<size_t>(at - m_windowStart);
        const std::string_view more(m_window.data() + off, m_window.size() - off);
        const int32_t k = findlineIndex(more);
        if (k >= 0) {
            m_currentOffset = static_cast<int32_t>(at + k + unit);
            return std::nullopt;
        }
        // An odd byte of UTF-16 left over is looked at with the next window.
        const size_t whole = IsWide() ? more.size() & ~size_t{1} : more.size();
        // A single leftover byte of UTF-16 would advance by nothing, and the loop would never end
        // without this break.
        if (whole == 0)
            break;
        at += static_cast<int64_t>(whole);
    }
    m_currentOffset = m_totalFileLength;
    return std::nullopt;
}

bool CMKTXTCatalog::formatLineText(std::u16string_view line)
{
    oulineContentLength = 0;
    // The length is tested before trimming, so indentation counts: 40 spaces and a 10-character
    // heading make 50 units and are refused. The upper bound also keeps the copy below inside
    // pOulineContent.
    if (line.size() < kMinLineUnits || line.size() > kMaxLineUnits)
        return false;
    size_t first = 0, last = line.size();
    while (first < last && TxtCatalogTrimmed(line[first]))
        ++first;
    while (last > first && TxtCatalogTrimmed(line[last - 1]))
        --last;
    // A line of blanks only is kept whole: accepted, never a heading.
    const std::u16string_view kept = first < last ? line.substr(first, last - first) : line;
    std::copy(kept.begin(), kept.end(), pOulineContent);
    oulineContentLength = kept.size();
    return oulineContentLength > 0;
}

// Only the first 第 is tried, and it must open the line or follow a blank. In 【第十二回】 it is found at
// 1 after the bracket, 十 and 二 are the numeral and 回 at 4 is the unit, so the line is a heading.
// 他第一章 fails because 他 is no blank. Whatever follows the unit is not looked at.
bool CMKTXTCatalog::analyseLineText() const
{
    const char16_t* c = pOulineContent;
    const size_t n = oulineContentLength;
    size_t i = 0;
    while (i < n && !isFirstChar(c[i]))
        ++i;
    if (i == n || (i > 0 && !isBlankCharEx(c[i - 1])))
        return false;
    ++i;
    while (i < n && isBlankCharEx(c[i]))
        ++i;
    if (i == n || !isNumberChar(c[i]))
        return false;
    ++i;
    while (i < n && (isBlankCharEx(c[i]) || isNumberChar(c[i])))
        ++i;
    return i < n && isLastChar(c[i]);
}

void CMKTXTCatalog::analyseCatalogFromFile(const std::u16string& path)
{
    if (!openFile(path))
        return;
    // A line cut from the middle of the file carries no byte-order mark, so for UTF-16 the order
    // has to be named in the encoding instead of left to the decoder.
    const uint32_t lineEncoding = textCoding == kMKTxtUTF16LE   ? pf::kEncodingUTF16LE
                                  : textCoding == kMKTxtUTF16BE ? pf::kEncodingUTF16BE
                                                                : eStringEncoding;
    std::vector<Entry> found;
    int accepted = 0;
    while (m_currentOffset < m_totalFileLength && !shouldStopOutline()) {
        const std::optional<std::string> bytes = readNextLineData();
        if (!bytes || bytes->empty())
            continue;
        // A line that does not decode is simply not a heading.
        const std::optional<std::u16string> text = pf::Decode(bytes->data(), bytes->size(), lineEncoding);
        if (!text || !formatLineText(*text))
            continue;
        // Counts lines of acceptable length, not headings, so progress still moves through a long
        // stretch without chapters.
        if (++accepted % kProgressLines == 0 && !shouldStopOutline()) {
            if (CMKDocCatalogDelegate* to = delegate())
                to->generatingProcess(static_cast<float>(m_currentOffset) / static_cast<float>(m_totalFileLength));
        }
        // m_startOffset still belongs to the line just read, as the next read is what changes it;
        // it becomes the entry's page.
        if (analyseLineText())
            found.push_back({m_startOffset, std::u16string(lineUnderTest())});
    }
    closeFile();
    // The flag is read once, before publishing. A stopped scan still publishes the headings found
    // so far but does not save them, so a partial list never passes for a fresh cache.
    const bool stopped = shouldStopOutline();
    Publish(std::move(found));
    if (!stopped)
        saveOutlineData(path, arrayOfCatalog());
}
