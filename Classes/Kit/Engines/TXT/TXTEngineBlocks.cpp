// The file side of the plain-text engine: block reads forwards and
// backwards, decoding with the dirty lines, and the mapping of decoded
// lengths back to file offsets.
#include "Classes/Kit/Engines/TXT/TXTEngine.h"

#include "Platform/Foundation/Text.h"

#include <algorithm>

namespace {

// How far past a block's end (in chunks of the delimiter search) a block
// looks for a delimiter, and a line-break search for a terminator. A book
// without spaces or line ends would otherwise be read to its end for every
// page.
constexpr int64_t kTxtSearchCapChunks = 8;

// DecodeBytes puts one of these marks in front of the UTF-16 bytes it decodes, so a block from the
// middle of the file carries its byte order just as the file's start does.
constexpr char kTxtMarkBE[] = {'\xFE', '\xFF'};
constexpr char kTxtMarkLE[] = {'\xFF', '\xFE'};

bool TxtIsWide(int32_t coding) { return coding == kMKTxtUTF16BE || coding == kMKTxtUTF16LE; }

// Length of the character that starts at p (at least 1), by the coding's
// structure alone; a byte that starts none counts as one.
size_t TxtCharLength(const uint8_t* p, size_t left, int32_t coding)
{
    const uint8_t b = p[0];
    if (b < 0x80)
        return 1;
    if (coding == kMKTxtGB18030) {
        // 0x80 and 0xFF lead no character here, and a lead byte with nothing after it counts
        // alone, so a walk over damaged bytes still moves on.
        if (b == 0x80 || b == 0xFF || left < 2)
            return 1;
        // A digit as second byte marks the four-byte form: 81 30 81 30 gives 4, while the same
        // start with only three bytes left gives 1. Any other second byte makes a pair.
        if (p[1] >= 0x30 && p[1] <= 0x39)
            return left >= 4 ? 4 : 1;
        return 2;
    }
    // The high bits of the lead byte tell the length: E4 & F0 is E0, hence 3. A stray continuation
    // byte such as 0x95 matches no pattern and counts as 1.
    const size_t want = (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
    return want <= left ? want : 1;
}

// UTF-16 unit at a byte index of the file's order.
uint16_t TxtUnitAt(std::string_view bytes, size_t i, int32_t coding)
{
    // The caller must make sure that i + 1 is inside bytes. The bytes 4E 2D read as 0x4E2D in
    // big-endian order and as 0x2D4E in little-endian order.
    const auto b0 = static_cast<uint8_t>(bytes[i]), b1 = static_cast<uint8_t>(bytes[i + 1]);
    return coding == kMKTxtUTF16BE ? static_cast<uint16_t>(b0 << 8 | b1) : static_cast<uint16_t>(b1 << 8 | b0);
}

// The range whose location is offset, else the nearest one after it.
CMKTxtRange NextDirtyIn(const std::vector<CMKTxtRange>& ranges, int32_t offset)
{
    // The default location is kMKTxtNotFound, which is the answer when no range qualifies. The
    // ranges are stored in the order they were met, not by offset, so the whole list has to be
    // scanned.
    CMKTxtRange best;
    for (const CMKTxtRange& r : ranges) {
        if (r.location == offset)
            return r;
        if (r.location > offset && (best.location == kMKTxtNotFound || r.location < best.location))
            best = r;
    }
    return best;
}

// The range that ends at offset, else the nearest one ending before it.
CMKTxtRange PrevDirtyIn(const std::vector<CMKTxtRange>& ranges, int32_t offset)
{
    CMKTxtRange best;
    int64_t bestEnd = -1;
    for (const CMKTxtRange& r : ranges) {
        // Widened to 64 bits before adding, so that a range near the top of the 32-bit offsets
        // does not overflow.
        const int64_t end = int64_t{r.location} + r.length;
        if (end == offset)
            return r;
        if (end < offset && end > bestEnd) {
            best = r;
            bestEnd = end;
        }
    }
    return best;
}

} // namespace

// An empty string stands for a closed handle, a negative offset, a zero count or a failed seek,
// and the read loops below take it as their signal to stop. Each read moves the position of the
// handle, so two threads must not read through the same handle at once.
std::string CMKTXTEngine::ReadAt(pf::CFileHandle* handle, int64_t offset, size_t count)
{
    pf::CFileHandle* h = HandleOr(handle);
    if (!h->IsOpen() || offset < 0 || count == 0 || !h->Seek(offset))
        return {};
    return h->Read(count);
}

// An empty optional means that the bytes do not decode as a whole; the block readers then fall
// back to reConstructContentWithData, which tries them line by line.
std::optional<std::u16string> CMKTXTEngine::DecodeBytes(std::string_view bytes) const
{
    if (TxtIsWide(_textCoding)) {
        std::string marked(_textCoding == kMKTxtUTF16BE ? kTxtMarkBE : kTxtMarkLE, 2);
        marked.append(bytes);
        return pf::Decode(marked.data(), marked.size(), _eStringEncoding);
    }
    return pf::Decode(bytes.data(), bytes.size(), _eStringEncoding);
}

// This is the way back from decoded text to file offsets: it counts the bytes the text would take
// in the file's coding. Dirty lines are not in the text, so their bytes are not counted here; the
// skipTo functions add them.
int32_t CMKTXTEngine::byteLengthOf(std::u16string_view text) const
{
    switch (_textCoding) {
    case kMKTxtUTF16BE:
    case kMKTxtUTF16LE:
        return static_cast<int32_t>(text.size() * 2);
    case kMKTxtUTF8:
    case kMKTxtUTF8Mark:
    case kMKTxtWide: {
        int64_t bytes = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            const char16_t c = text[i];
            const bool pair =
                c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
            if (_textCoding == kMKTxtWide)
                bytes += 4;
            else
                bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : pair ? 4 : 3;
            // The pair was counted as one character, so its second half is stepped over.
            i += pair ? 1 : 0;
        }
        // Held below kMKTxtNotFound so that a length can't be mistaken for that marker.
        return static_cast<int32_t>(std::min<int64_t>(bytes, kMKTxtNotFound - 1));
    }
    default: {
        const std::optional<std::string> encoded = pf::Encode(text, _eStringEncoding);
        if (encoded)
            return static_cast<int32_t>(encoded->size());
        // Only text the decoder made is measured here; should a character
        // have no form, count each alone so that the others keep theirs.
        int64_t bytes = 0;
        for (char16_t c : text) {
            const std::optional<std::string> one = pf::Encode(std::u16string_view(&c, 1), _eStringEncoding);
            // A unit that cannot be encoded even alone counts as two bytes.
            bytes += one ? static_cast<int64_t>(one->size()) : 2;
        }
        return static_cast<int32_t>(std::min<int64_t>(bytes, kMKTxtNotFound - 1));
    }
    }
}

std::optional<std::string> CMKTXTEngine::readNextLineData(int32_t* offset, pf::CFileHandle* handle)
{
    return ReadDelimited(offset, handle, nullptr);
}

// Appends chunks of m_pageLineSize bytes until one holds a delimiter, and keeps that chunk only up
// to and including the delimiter. The offset moves on by exactly the bytes returned. An offset
// outside the file gives an empty optional, whereas a failing read gives whatever was gathered so
// far, possibly an empty string.
std::optional<std::string> CMKTXTEngine::ReadDelimited(int32_t* offset, pf::CFileHandle* handle, bool* delimited)
{
    if (delimited != nullptr)
        *delimited = false;
    if (offset == nullptr || *offset >= _totalFileLength || *offset < 0)
        return std::nullopt;
    std::string kept;
    // With the default line size of 100 the search gives up after 8 * 100 = 800 bytes; delimited
    // then stays false, which tells the block reader to look for a character boundary itself.
    const int64_t cap = kTxtSearchCapChunks * m_pageLineSize;
    while (*offset < _totalFileLength && static_cast<int64_t>(kept.size()) < cap) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(m_pageLineSize, _totalFileLength - *offset));
        const std::string chunk = ReadAt(handle, *offset, want);
        if (chunk.empty())
            break;
        const int32_t at = findDelimiterIndex(chunk);
        // The delimiter belongs to the bytes taken, so the next read starts just after it.
        const size_t take = at == kMKTxtNotFound ? chunk.size() : static_cast<size_t>(at) + 1;
        kept.append(chunk, 0, take);
        *offset += static_cast<int32_t>(take);
        if (at != kMKTxtNotFound) {
            if (delimited != nullptr)
                *delimited = true;
            break;
        }
    }
    return kept;
}

// The start must itself be a character boundary, since every later boundary is counted from it. If
// a read fails, the answer is the last boundary reached, which can lie well before end.
int32_t CMKTXTEngine::LastCharBoundary(int32_t start, int32_t end, pf::CFileHandle* handle)
{
    // GB 18030 cannot be resynchronised backwards: its trail bytes are lead
    // bytes as well. Characters are walked from a known boundary instead.
    constexpr size_t kWindow = 1 << 16;
    int64_t at = start;
    int32_t last = start;
    while (at < end) {
        // Four bytes more than the window are read, so a character that starts on the window's
        // last byte is still seen whole and its length is not taken for 1.
        const size_t want = static_cast<size_t>(std::min<int64_t>(kWindow + 4, int64_t{_totalFileLength} - at));
        const std::string chunk = ReadAt(handle, at, want);
        if (chunk.empty())
            break;
        const auto* p = reinterpret_cast<const uint8_t*>(chunk.data());
        size_t i = 0;
        const size_t stop = std::min<size_t>(chunk.size(), static_cast<size_t>(std::min<int64_t>(kWindow, end - at)));
        while (i < stop) {
            const size_t n = TxtCharLength(p + i, chunk.size() - i, _textCoding);
            // This character would run past end, so the boundary is where it starts. With
            // three-byte characters from 100 and an end of 104, the first ends at 103, the second
            // would end at 106, and 103 is returned.
            if (at + static_cast<int64_t>(i + n) > end)
                return static_cast<int32_t>(at + static_cast<int64_t>(i));
            i += n;
            last = static_cast<int32_t>(at + static_cast<int64_t>(i));
        }
        if (i == 0)
            break;
        // The step is the bytes walked, not the window size: the last character may reach a little
        // beyond the window, and the next chunk has to begin on a boundary.
        at += static_cast<int64_t>(i);
    }
    return last;
}

// Reads one block forwards and leaves the offset at the block's end, which is where the following
// block can start. The end is first set by _pageBlockSize and then adjusted so that no character
// is cut: UTF-16 may give back one unit, while the other codings read on to a delimiter.
std::optional<std::u16string> CMKTXTEngine::readNextBlockData(int32_t* offset, pf::CFileHandle* handle)
{
    if (offset == nullptr || *offset >= _totalFileLength || _totalFileLength <= 0)
        return std::nullopt;
    // Steps over the byte order mark, which is not part of the text.
    if (*offset < _fileStartPos)
        *offset = _fileStartPos;
    const int32_t start = *offset;
    const size_t want = static_cast<size_t>(std::min<int64_t>(_pageBlockSize, int64_t{_totalFileLength} - start));
    std::string bytes = ReadAt(handle, start, want);
    if (bytes.empty())
        return std::nullopt;
    *offset = start + static_cast<int32_t>(bytes.size());
    if (*offset < _totalFileLength) {
        if (TxtIsWide(_textCoding)) {
            // A block never ends between the two halves of a pair.
            if (bytes.size() >= 4 && bytes.size() % 2 == 0) {
                const uint16_t unit = TxtUnitAt(bytes, bytes.size() - 2, _textCoding);
                // A high surrogate as the last unit is handed to the next block. The size test
                // above keeps at least one unit in this block, so the offset still moves forward.
                if (unit >= 0xD800 && unit <= 0xDBFF) {
                    bytes.resize(bytes.size() - 2);
                    *offset -= 2;
                }
            }
        } else {
            bool delimited = false;
            // Remembers where the plain block ended, before the search for a delimiter moves the
            // offset on.
            const int32_t before = *offset;
            std::optional<std::string> rest = ReadDelimited(offset, handle, &delimited);
            if (rest)
                bytes += *rest;
            if (!delimited && *offset < _totalFileLength) {
                // No delimiter within reach: the block ends at the last whole
                // character instead.
                const int32_t cut = LastCharBoundary(start, *offset, handle);
                // A character has at most 4 bytes, so a complete walk ends no more than 3 bytes
                // before the plain block end. A cut further back means the walk stopped early, and
                // the bytes are then kept as they were read.
                if (cut > start && cut >= before - 3) {
                    bytes.resize(static_cast<size_t>(cut - start));
                    *offset = cut;
                }
            }
        }
    }
    if (std::optional<std::u16string> text = DecodeBytes(bytes))
        return text;
    // The offset already covers the whole block, dirty lines included; only the returned text
    // lacks them.
    return reConstructContentWithData(bytes, start, handle);
}

// Moves the offset back to the nearest delimiter before it and returns the distance moved. Without
// a delimiter it goes to the start of the text; at or before that start nothing moves and the
// result is 0.
int32_t CMKTXTEngine::getPreLinePos(int32_t* offset)
{
    if (offset == nullptr || *offset <= _fileStartPos)
        return 0;
    const int32_t from = *offset;
    int64_t chunk = m_pageLineSize;
    int32_t o = from;
    while (o > _fileStartPos) {
        const int32_t start = static_cast<int32_t>(std::max<int64_t>(_fileStartPos, o - chunk));
        const std::string bytes = ReadAt(&_fileHandle, start, static_cast<size_t>(o - start));
        if (bytes.empty())
            break;
        const int32_t at = reversefindDelimiterIndex(bytes);
        if (at != kMKTxtNotFound) {
            // The found index is used as it is, without stepping past it, unlike the forward
            // search, which ends after its delimiter.
            o = start + at;
            break;
        }
        o = start;
        // Longer chunks as the search goes on: a book without delimiters is
        // searched in a few reads.
        chunk = std::min<int64_t>(chunk * 2, 1 << 20);
    }
    *offset = o;
    return from - o;
}

// On entry the offset is where the block ends, on return where it starts. The end stays fixed and
// only the start is adjusted, so the text joins exactly onto what follows it.
std::optional<std::u16string> CMKTXTEngine::readPreBlockData(int32_t* offset)
{
    if (offset == nullptr || *offset <= _fileStartPos || _totalFileLength <= 0)
        return std::nullopt;
    const int32_t e = std::min(*offset, _totalFileLength);
    int32_t s = _fileStartPos;
    // With less than a full block before e, the block simply starts at the first text byte.
    // Otherwise, for e = 10000 and a block size of 3000, the search for a start begins at 7000 and
    // goes backwards.
    if (int64_t{e} - _pageBlockSize >= _fileStartPos) {
        s = e - _pageBlockSize;
        getPreLinePos(&s);
        if (TxtIsWide(_textCoding)) {
            // The start is aligned to e, so e itself has to lie on a unit boundary. An odd
            // distance would shift every unit by one byte.
            if ((e - s) % 2 != 0)
                --s;
            // Nor does a block start between the two halves of a pair.
            const std::string head = ReadAt(&_fileHandle, s, 2);
            if (head.size() == 2 && s - 2 >= _fileStartPos) {
                const uint16_t unit = TxtUnitAt(head, 0, _textCoding);
                // A low surrogate at the start means its first half lies just before, so the block
                // takes in that unit too.
                if (unit >= 0xDC00 && unit <= 0xDFFF)
                    s -= 2;
            }
        } else if (int64_t{e} - s > int64_t{_pageBlockSize} + kTxtSearchCapChunks * m_pageLineSize) {
            // No delimiter near: the start is the last whole character at
            // most a block before e, walked to from the boundary found.
            s = LastCharBoundary(s, e - _pageBlockSize, &_fileHandle);
        }
    }
    *offset = s;
    const std::string bytes = ReadAt(&_fileHandle, s, static_cast<size_t>(e - s));
    if (std::optional<std::u16string> text = DecodeBytes(bytes))
        return text;
    return reConstructContentWithData(bytes, s, &_fileHandle);
}

int32_t CMKTXTEngine::findNextLineBreak(int32_t offset, pf::CFileHandle* handle)
{
    return FindNextLineBreakWithin(offset, handle, int64_t{_totalFileLength});
}

// Returns the file offset of the first line break at or after offset. The limit is exclusive, and
// kMKTxtNotFound covers an offset outside the file, a failed read and no break before the limit.
int32_t CMKTXTEngine::FindNextLineBreakWithin(int32_t offset, pf::CFileHandle* handle, int64_t limit)
{
    if (offset < 0 || offset >= _totalFileLength)
        return kMKTxtNotFound;
    int64_t at = offset;
    const int64_t end = std::min<int64_t>(_totalFileLength, limit);
    while (at < end) {
        const std::string chunk = ReadAt(handle, at, static_cast<size_t>(std::min<int64_t>(m_pageLineSize, end - at)));
        if (chunk.empty())
            break;
        const int32_t r = findFirstLineBreak(chunk);
        if (r != kMKTxtNotFound)
            return static_cast<int32_t>(at + r);
        // Moves on by the bytes really read, so a short read leaves no gap in the search.
        at += static_cast<int64_t>(chunk.size());
    }
    return kMKTxtNotFound;
}

int32_t CMKTXTEngine::findPrevLineBreak(int32_t offset, pf::CFileHandle* handle)
{
    return FindPrevLineBreakWithin(offset, handle, 0);
}

// Returns the last line break strictly before offset, as a file offset. Chunks are read from the
// back, and each one ends where the one after it began.
int32_t CMKTXTEngine::FindPrevLineBreakWithin(int32_t offset, pf::CFileHandle* handle, int64_t limit)
{
    if (offset < _fileStartPos)
        return kMKTxtNotFound;
    int64_t o = std::min(offset, _totalFileLength);
    // The search never goes into the mark before the text, even when the caller's limit is lower
    // or negative.
    const int64_t floor = std::max<int64_t>(_fileStartPos, limit);
    while (o > floor) {
        const int64_t start = std::max<int64_t>(floor, o - m_pageLineSize);
        const std::string bytes = ReadAt(handle, start, static_cast<size_t>(o - start));
        if (bytes.empty())
            break;
        const int32_t r = reverseFindFirstLineBreak(bytes);
        if (r != kMKTxtNotFound)
            return static_cast<int32_t>(start + r);
        o = start;
    }
    return kMKTxtNotFound;
}

void CMKTXTEngine::ignoreInvalidChar(int32_t* offset)
{
    if (offset == nullptr)
        return;
    const std::string bytes = ReadAt(&_fileHandle, *offset, 100);
    size_t i = 0;
    while (i < bytes.size() && (bytes[i] == '\n' || bytes[i] == '\r'))
        ++i;
    *offset += static_cast<int32_t>(i);
}

// Called when a block does not decode as a whole. Each line is decoded alone, so one bad line
// costs only itself: good lines are joined into the result and bad ones are recorded as dirty
// ranges. Layout lengths can later be mapped to offsets only because of these records.
std::u16string CMKTXTEngine::reConstructContentWithData(std::string_view bytes, int32_t offset, pf::CFileHandle* handle)
{
    std::u16string result;
    const int64_t reach = kTxtSearchCapChunks * m_pageLineSize;
    const int64_t blockEnd = int64_t{offset} + static_cast<int64_t>(bytes.size());
    size_t c = 0;
    while (c < bytes.size()) {
        const int32_t e = findNextLineBreakFromStart(bytes, static_cast<int32_t>(c));
        const int32_t lineStart = offset + static_cast<int32_t>(c);
        // No terminator is left in the block, so this is its last piece and the loop ends after
        // it.
        if (e == kMKTxtNotFound) {
            if (std::optional<std::u16string> text = DecodeBytes(bytes.substr(c))) {
                result += *text;
            } else {
                // The dirty line runs on to its terminator in the file, looked
                // for within reach of the block; beyond it the block's end.
                const int32_t end = FindNextLineBreakWithin(lineStart, handle, blockEnd + reach);
                // last is inclusive, hence the + 1 in the length below.
                const int64_t last = end == kMKTxtNotFound ? blockEnd - 1 : end;
                AddDirtyLine({lineStart, static_cast<int32_t>(last - lineStart + 1)});
            }
            break;
        }
        const size_t length = static_cast<size_t>(e) - c + 1;
        if (std::optional<std::u16string> text = DecodeBytes(bytes.substr(c, length))) {
            result += *text;
        } else {
            // The first line of the block may have begun before it, so its real start is looked
            // for backwards. For a block at 5000 whose bad line ends at index 40, with the
            // previous break at 4979, the range starts at 4980 and has 5000 + 40 - 4980 + 1 = 61
            // bytes.
            const int32_t prev = FindPrevLineBreakWithin(lineStart, handle, int64_t{offset} - reach);
            const int32_t from = prev == kMKTxtNotFound ? std::max(lineStart, _fileStartPos) : prev + 1;
            const int32_t from2 = std::min(from, lineStart);
            AddDirtyLine({from2, offset + e - from2 + 1});
        }
        c = static_cast<size_t>(e) + 1;
    }
    return result;
}

void CMKTXTEngine::AddDirtyLine(const CMKTxtRange& range)
{
    if (range.length <= 0 || range.location < 0)
        return;
    // The page-break pass and the paging may both meet the same bad line on different threads. The
    // lock guards the list, and the search keeps an identical range from being added twice.
    const std::lock_guard<std::mutex> hold(m_dirtyGuard);
    if (std::find(_dirtyLines.begin(), _dirtyLines.end(), range) == _dirtyLines.end())
        _dirtyLines.push_back(range);
}

bool CMKTXTEngine::isDirtyLineSaved(const CMKTxtRange& range)
{
    const std::lock_guard<std::mutex> hold(m_dirtyGuard);
    return std::find(_dirtyLines.begin(), _dirtyLines.end(), range) != _dirtyLines.end();
}

std::vector<CMKTxtRange> CMKTXTEngine::dirtyLines() const
{
    // Returns a copy, so callers can go through the ranges without holding the lock.
    const std::lock_guard<std::mutex> hold(m_dirtyGuard);
    return _dirtyLines;
}

CMKTxtRange CMKTXTEngine::findNextDirtyLineFrom(int32_t offset) { return NextDirtyIn(dirtyLines(), offset); }

CMKTxtRange CMKTXTEngine::findPrevDirtyLineFrom(int32_t offset) { return PrevDirtyIn(dirtyLines(), offset); }

// Goes count bytes of decoded text forwards from offset, with dirty ranges crossed for free. For a
// dirty range of 20 bytes at 100, offset 90 and count 15: 10 bytes reach 100, c jumps to 120, and
// the remaining 5 give 125.
int32_t CMKTXTEngine::skipToNextValidOffsetFrom(int32_t offset, int32_t count)
{
    const std::vector<CMKTxtRange> ranges = dirtyLines();
    if (count <= 0 || ranges.empty())
        return offset + std::max(count, 0);
    int64_t c = offset;
    int64_t n = count;
    for (;;) {
        CMKTxtRange r = NextDirtyIn(ranges, static_cast<int32_t>(c));
        // A range that holds c (found from another block's cut) counts from c.
        for (const CMKTxtRange& d : ranges) {
            if (d.location < c && c < int64_t{d.location} + d.length) {
                // The range is cut to begin at c, which makes the distance to it 0: the rest of
                // the dirty line is skipped without using up any of the count.
                r = {static_cast<int32_t>(c), static_cast<int32_t>(int64_t{d.location} + d.length - c)};
                break;
            }
        }
        if (r.location == kMKTxtNotFound || n < r.location - c)
            return static_cast<int32_t>(std::min<int64_t>(c + n, kMKTxtNotFound - 1));
        // When the count ends exactly at a dirty line, the result lies behind that line, so the
        // next page does not start on it. In the example above a count of 10 gives 120.
        if (n == r.location - c)
            return static_cast<int32_t>(int64_t{r.location} + r.length);
        n -= r.location - c;
        c = int64_t{r.location} + r.length;
    }
}

// The same walk backwards. With the dirty range of 20 bytes at 100, offset 125 and count 15, 5
// bytes lead back to 120, c jumps to 100 and the other 10 give 90.
int32_t CMKTXTEngine::skipToPrevValidOffsetFrom(int32_t offset, int32_t count)
{
    const std::vector<CMKTxtRange> ranges = dirtyLines();
    if (count <= 0 || ranges.empty())
        return offset - std::max(count, 0);
    int64_t c = offset;
    int64_t n = count;
    for (;;) {
        CMKTxtRange r = PrevDirtyIn(ranges, static_cast<int32_t>(c));
        for (const CMKTxtRange& d : ranges) {
            if (d.location < c && c < int64_t{d.location} + d.length) {
                r = {d.location, static_cast<int32_t>(c - d.location)};
                break;
            }
        }
        if (r.location == kMKTxtNotFound)
            return static_cast<int32_t>(c - n);
        const int64_t v = c - (int64_t{r.location} + r.length);
        // A count that ends exactly at the end of a dirty line stops there: offset 125 and count 5
        // give 120, not 100.
        if (n <= v)
            return static_cast<int32_t>(c - n);
        n -= v;
        c = r.location;
    }
}

bool CMKTXTEngine::isNewParagraph(int32_t offset, pf::CFileHandle* handle)
{
    const int32_t k = TxtIsWide(_textCoding) ? 4 : 2;
    // An offset with fewer than k bytes of text before it counts as the start of a paragraph, as
    // there is nothing to compare.
    if (int64_t{offset} - k < _fileStartPos)
        return true;
    if (offset - k >= _totalFileLength)
        return false;
    const std::string b = ReadAt(handle, offset - k, static_cast<size_t>(k));
    if (b.size() != static_cast<size_t>(k))
        return false;
    // A line ends in LF, CR LF or a lone CR: the unit before the offset
    // decides, so a page after any of them starts a paragraph.
    if (_textCoding == kMKTxtUTF16BE)
        return b[2] == '\0' && (b[3] == '\n' || b[3] == '\r');
    // In UTF-16 both bytes of the unit are tested, since a byte 0x0A can also be half of another
    // character, as in U+4E0A.
    if (_textCoding == kMKTxtUTF16LE)
        return b[3] == '\0' && (b[2] == '\n' || b[2] == '\r');
    return b[1] == '\n' || b[1] == '\r';
}

std::u16string CMKTXTEngine::peekTextAt(int32_t offset, size_t units)
{
    if (units == 0 || offset < _fileStartPos || offset >= _totalFileLength)
        return {};
    // Four bytes a unit hold any coding's characters; the bytes are cut
    // back until they end on a whole character.
    const size_t want = std::min<size_t>(units * 4, static_cast<size_t>(_totalFileLength - offset));
    std::string bytes = ReadAt(&_fileHandle, offset, want);
    const size_t step = TxtIsWide(_textCoding) ? 2 : 1;
    if (step == 2 && bytes.size() % 2 != 0)
        bytes.pop_back();
    // Up to three steps are dropped, enough for a four-byte character cut after its third byte. If
    // the last character is three bytes long and two were read, two tries fail and the third
    // decodes.
    for (int tries = 0; tries < 4 && !bytes.empty(); ++tries) {
        if (std::optional<std::u16string> text = DecodeBytes(bytes))
            return text->substr(0, std::min(units, text->size()));
        bytes.resize(bytes.size() - std::min(step, bytes.size()));
    }
    return {};
}

float CMKTXTEngine::getPercentForPosition(int32_t offset) const
{
    return _totalFileLength > 0 ? static_cast<float>(offset) / static_cast<float>(_totalFileLength) : 0.0f;
}
