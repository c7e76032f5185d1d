// The file parser's opening: the search for "startxref", classic
// cross-reference sections and their trailers, the walk along the chain of
// sections, and the password checks that connect the security handler.
// Cross-reference streams and object streams, reconstruction, linearization
// and object loading have sources of their own (ParserXrefStream.cpp,
// ParserReconstruct.cpp, ParserLinearization.cpp, ParserObjects.cpp).
#include "Engine/PDF/Parser/Parser.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/NamePool.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "Engine/PDF/Object/PdfString.h"
#include "Engine/PDF/Parser/FileStream.h"
#include "Engine/PDF/Parser/Lexer.h"
#include "Engine/PDF/Parser/ObjectParser.h"
#include "Engine/PDF/Parser/ParserSyntax.h"

namespace {

// ReadStartXref compares kStartXrefLength bytes with memcmp, so the terminating zero of the array
// takes no part and the two constants must change together.
constexpr char kStartXref[] = "startxref";
constexpr int kStartXrefLength = 9;
// Bytes ReadTrailer looks at per step. A whole subsection header has to fit, because digits past
// the probe would be missing from the count.
constexpr int kTrailerProbe = 35;
constexpr int kTrailerKeywordLength = 7;
constexpr int kXrefKeywordLength = 4;
// A classic entry is exactly 20 bytes, as in "0000000017 00000 n" plus two line-end bytes: offset
// digits in bytes 0 to 9, generation in 11 to 15, the type letter at 17. The constants below are
// positions within that layout.
constexpr int kEntryLength = 20;
constexpr int kEntryTypeByte = 17;
constexpr int kEntryGenerationByte = 11;
constexpr int kEntryGenerationDigits = 5;
constexpr int kEntryOffsetDigits = 10;
// Digits readNumber keeps of one header number; further digits are consumed but dropped.
constexpr int kMaxHeaderDigits = 20;
// Security handlers up to this version encrypt streams with RC4 in their
// window.
constexpr double kLastRc4Version = 2.1;

} // namespace

// Reads at most n characters and stops at the first that is no digit: "00012 " gives 12, and text
// without a leading digit gives 0, so a caller that must tell "no number" from zero has to count
// the digits itself.
int64_t DPKParseDigits(const char* text, int n)
{
    int64_t value = 0;
    for (int i = 0; i < n && DPKIsDigit(text[i]); ++i) {
        // Below INT64_MAX / 10 one more digit cannot overflow. Once the value reaches that bound,
        // later digits are passed over and it stays a huge number, which the callers' range checks
        // then reject or clamp.
        if (value < INT64_MAX / 10)
            value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Reads through a window on the file. When the stream is of another kind or the offset is negative
// nothing is started, and the reader then answers as if at the end of input.
CDPKSyntaxReader::CDPKSyntaxReader(CDPKParser& owner, CDPKByteStream* file, int32_t offset, int32_t length)
{
    if (file == nullptr || offset < 0 || file->GetStreamType() > kDPKStreamInlineImage)
        return;
    Start(owner, static_cast<CDPKRawStream*>(file)->OpenWindow(offset, length, CDPKValue::Null()));
}

CDPKSyntaxReader::CDPKSyntaxReader(CDPKParser& owner, CDPKByteStream* source) { Start(owner, source); }

// Builds the chain source, lexer, object parser. Each step can fail and leave the rest unset, so
// the other methods test the last link they use.
void CDPKSyntaxReader::Start(CDPKParser& owner, CDPKByteStream* source)
{
    m_owner = &owner;
    m_source = source;
    if (m_source == nullptr)
        return;
    m_source->AddRef();
    m_lexer = CDPKLexer::Create(m_source, owner.GetNamePool());
    if (m_lexer == nullptr)
        return;
    m_lexer->AddRef();
    m_objects = CDPKObjectParser::Create(&owner, m_lexer);
}

// Takes the chain down in reverse: the object parser first, since its tokens and its own lexer
// reference came from the lexer, then the lexer, then the source both read from.
CDPKSyntaxReader::~CDPKSyntaxReader()
{
    delete m_objects;
    if (m_lexer != nullptr)
        m_lexer->Release();
    if (m_source != nullptr) {
        // A window gives the shared file back its position.
        m_source->Restore();
        m_source->Release();
    }
}

// Moves the reader to another offset of its source. The object parser is made anew because it
// holds two tokens read ahead from the old place; the seek has to come before Create, which reads
// the first two tokens at once.
bool CDPKSyntaxReader::Restart(int32_t offset)
{
    if (m_lexer == nullptr)
        return false;
    delete m_objects;
    m_lexer->Seek(offset);
    m_objects = CDPKObjectParser::Create(m_owner, m_lexer);
    return m_objects != nullptr;
}

// Reads "n g obj" and leaves the first token of the object's value current. For "12 0 obj <<" the
// tokens 12 and 0 are current and next; two advances make "obj" current and a third reaches "<<".
// On false the outputs may already be written and tokens consumed, so the caller cannot go on from
// the same place without a Restart.
bool CDPKSyntaxReader::ReadHeader(int& number, int& generation)
{
    if (m_objects == nullptr)
        return false;
    const CDPKValue& current = m_objects->GetCurrent();
    const CDPKValue& next = m_objects->GetNext();
    if (current.GetTag() != kDPKTagInteger || next.GetTag() != kDPKTagInteger)
        return false;
    // Both numbers are taken before the first Advance, because current and next refer to the
    // parser's own token slots, which Advance changes.
    number = current.GetInteger();
    generation = next.GetInteger();
    if (number < 0 || generation < 0 || generation > 65535)
        return false;
    m_objects->Advance();
    m_objects->Advance();
    if (m_objects->GetCurrent().GetMarker() != kDPKMarkerObj)
        return false;
    m_objects->Advance();
    return true;
}

// Parses one direct value without a key, so strings come out as they stand in the file. A reader
// that could not be started gives end of input.
void CDPKSyntaxReader::Next(CDPKValue& out)
{
    if (m_objects == nullptr) {
        out.SetEndOfInput();
        return;
    }
    m_objects->ParseObject(out, nullptr, 0, 0, 0);
}

DPKDocInfo::~DPKDocInfo()
{
    for (wchar_t*& text : texts) {
        delete[] text;
        text = nullptr;
    }
}

CDPKParser::CDPKParser()
{
    // Starts as the identity map: until SetFilterIdEntry changes an entry, MapFilterId returns
    // each id unchanged.
    for (int i = 0; i <= kFilterIdCount; ++i)
        m_filterIds[i] = i;
    m_namePool = new (std::nothrow) CDPKNamePool;
    if (m_namePool != nullptr)
        m_namePool->AddRef();
}

CDPKParser::~CDPKParser() { Release(); }

// Ids outside 1 to kFilterIdCount pass through unmapped; SetFilterIdEntry refuses the same ids, so
// slot 0 cannot be changed.
int32_t CDPKParser::MapFilterId(int32_t id) const
{
    if (id < 1 || id > kFilterIdCount)
        return id;
    return m_filterIds[id];
}

bool CDPKParser::SetFilterIdEntry(int index, int32_t value)
{
    if (index < 1 || index > kFilterIdCount)
        return false;
    m_filterIds[index] = value;
    return true;
}

// The table, the strings and the lists throw when memory runs out. That is caught here and becomes
// a failed open; what was already read stays until the next Release.
void CDPKParser::Open(CDPKByteStream* stream, int cacheStreams)
{
    try {
        Parse(stream, cacheStreams);
    } catch (const std::bad_alloc&) {
        m_ok = false;
        m_opened = false;
    }
}

// The decoded streams, their order and their byte count describe one cache and must be emptied
// together, or the count would no longer match what is held.
void CDPKParser::DropDecodedObjStms()
{
    m_decodedObjStms.clear();
    m_decodedObjStmOrder.clear();
    m_decodedObjStmBytes = 0;
}

// Returns the parser to its empty state, and can be called repeatedly because the released
// pointers are nulled. The name pool goes too; Parse makes a new one when it finds none.
void CDPKParser::Release()
{
    // Values may hold windows on the file and pool names: they go first.
    m_table.clear();
    DropDecodedObjStms();
    m_size = 0;
    m_linearizationDict.Drop();
    m_trailer.Drop();
    m_streamTrailer.Drop();
    m_xrefStream.Drop();
    m_security.Release();
    m_idStrings[0].clear();
    m_idStrings[1].clear();
    m_idBytes[0].clear();
    m_idBytes[1].clear();
    m_hasID = false;
    m_pageObjects.clear();
    m_visitedSections.clear();
    m_scanned = false;
    m_scannedOffsets.clear();
    // The readers go before the file stream is released: a reader's destructor still restores the
    // position of the file its window shares.
    for (CDPKSyntaxReader* reader : m_readers)
        delete reader;
    m_readers.clear();
    m_readersInUse = 0;
    m_loading.clear();
    m_ok = false;
    m_opened = false;
    if (m_stream != nullptr) {
        m_stream->Release();
        m_stream = nullptr;
    }
    if (m_namePool != nullptr) {
        m_namePool->Release();
        m_namePool = nullptr;
    }
}

// Tries the cross-reference sections the file names and falls back to Reconstruct when startxref
// leads nowhere usable or a section in the chain is damaged. Each fallback starts from an empty
// table and size, so entries of a half-read chain cannot mix with rebuilt ones.
void CDPKParser::Parse(CDPKByteStream* stream, int cacheStreams)
{
    CDPKNamePool* pool = m_namePool;
    // Detached from the member so that Release, which would drop the pool, finds none.
    m_namePool = nullptr; // kept across the reset below
    Release();
    m_namePool = pool != nullptr ? pool : new (std::nothrow) CDPKNamePool;
    if (pool == nullptr && m_namePool != nullptr)
        m_namePool->AddRef();
    m_linearized = false;
    m_hintOffset = m_pageCount = 0;
    m_sharedFirstPage = m_firstSharedObject = m_firstSharedOffset = m_firstPageObject = m_sharedTotal = 0;
    m_startXref = 0;
    m_rootNumber = m_rootGeneration = 0;
    m_usesXrefStreams = false;
    m_widths[0] = m_widths[1] = m_widths[2] = 0;
    m_cacheStreams = cacheStreams != 0;
    m_ok = true;
    if (stream == nullptr || m_namePool == nullptr) {
        m_ok = false;
        return;
    }
    m_stream = stream;
    m_stream->AddRef();
    m_streamStart =
        m_stream->GetStreamType() <= kDPKStreamInlineImage ? static_cast<CDPKRawStream*>(m_stream)->GetStart() : 0;
    // Every number below the file's length may be used; numbers above it
    // are entered only as the file names them.
    m_table.SetDenseLimit(size_t(std::max<int64_t>(m_stream->GetLength(), 1)));

    ReadLinearization();
    int32_t offset = ReadStartXref();
    if (offset != 0) {
        // ReadStartXref has already taken Size from the newest trailer, so the table starts with
        // that many unset entries.
        m_table.assign(size_t(m_size));
        // Each call reads one link and moves offset to the previous one. Zero means both "chain
        // finished" and "damaged", which is why m_ok is tested afterwards.
        while (ReadXrefChain(offset) != 0) {
        }
        if (!m_ok) {
            m_table.clear();
            DropDecodedObjStms();
            m_size = 0;
            m_ok = Reconstruct();
        }
    } else {
        // A trailer without Root may have named a Size: the rebuilt table
        // has its own.
        m_table.clear();
        DropDecodedObjStms();
        m_size = 0;
        m_ok = Reconstruct();
    }
    if (!m_ok)
        return;
    ReadHintTable();
    // An Encrypt dictionary that names a handler other than the standard one
    // keeps the file closed.
    if (ReadEncrypt() && !m_security.IsStandardHandler())
        m_ok = false;
    // m_opened records that the structure was read, while m_ok later follows the password result.
    // A refused password therefore clears only m_ok, and another one can still be tried.
    m_opened = m_ok;
}

int32_t CDPKParser::MaxTableSize() const { return kMaxObjectNumber + 1; }

// A negative Size is refused and leaves m_size as it was; one too large is cut to the table's
// maximum.
bool CDPKParser::SetSizeFrom(int32_t size)
{
    if (size < 0)
        return false;
    m_size = std::min(size, MaxTableSize());
    return true;
}

// Records the offset as well as testing it, so call it once per section about to be read. With
// sections at 5000 and 1200 whose Prev entries name each other, the third call, again for 5000,
// returns false and the walk ends.
bool CDPKParser::FirstVisit(int32_t offset)
{
    if (std::find(m_visitedSections.begin(), m_visitedSections.end(), offset) != m_visitedSections.end())
        return false;
    m_visitedSections.push_back(offset);
    return true;
}

// Returns the offset of the newest section once its trailer data has been taken, or 0 when there
// is none to use, which sends Parse to Reconstruct. m_startXref keeps the number found even if the
// section there is then refused.
int32_t CDPKParser::ReadStartXref()
{
    char buffer[kStartXrefWindow + 1];
    m_stream->Seek(-kStartXrefWindow);
    int32_t got = 0;
    m_stream->Read(buffer, kStartXrefWindow, &got);
    if (got < 0)
        got = 0;
    buffer[got] = 0;
    int at = -1;
    // Searches backwards, so the last "startxref" in the buffer wins; a file with appended updates
    // can hold several. With fewer than nine bytes read the loop does not run.
    for (int p = got - kStartXrefLength; p >= 0; --p) {
        if (std::memcmp(buffer + p, kStartXref, kStartXrefLength) == 0) {
            at = p;
            break;
        }
    }
    if (at < 0)
        return 0;
    int p = at + kStartXrefLength;
    while (p < got && DPKIsWhiteSpace(buffer[p]))
        ++p;
    const int64_t number = DPKParseDigits(buffer + p, got - p);
    if (number <= 0 || number > INT32_MAX)
        return 0;
    const auto offset = int32_t(number);
    m_startXref = offset;

    char keyword[kXrefKeywordLength];
    // Offsets in the file count from where the PDF data starts, so m_streamStart is added at each
    // seek.
    m_stream->Seek(m_streamStart + offset);
    got = 0;
    m_stream->Read(keyword, kXrefKeywordLength, &got);
    if (got == kXrefKeywordLength && std::memcmp(keyword, "xref", kXrefKeywordLength) == 0)
        return ReadTrailer(offset);

    // No "xref" keyword: the offset must then lead to an indirect stream object whose Type is
    // XRef.
    CDPKSyntaxReader reader(*this, m_stream, m_streamStart + offset, -1);
    int number2 = 0, generation = 0;
    if (!reader.ReadHeader(number2, generation))
        return 0;
    CDPKValue value;
    reader.Objects().ParseObject(value, nullptr, 1, number2, generation);
    if (!value.IsStream())
        return 0;
    const CDPKValue& dict = static_cast<CDPKStream*>(value.GetObject())->GetDictValue();
    if (!dict.IsDict() || !dict.GetDict()->HasType(DPKNames::XRef))
        return 0;
    m_usesXrefStreams = true;
    ReadTrailerDict(value);
    return offset;
}

// Takes Size, Root and ID from a trailer dictionary and returns true only when Size is a usable
// integer and Root a reference. ID is optional. Whatever was found is stored even when the result
// is false.
bool CDPKParser::TakeTrailerEntries(const CDPKValue& trailer, bool& hasSize, bool& hasRoot)
{
    hasSize = hasRoot = false;
    const CDPKDict* dict = trailer.GetDict();
    if (dict == nullptr)
        return false;
    CDPKValue value;
    dict->GetRaw(value, DPKNames::Size);
    if (value.IsInteger())
        hasSize = SetSizeFrom(value.GetInteger());
    dict->GetRaw(value, DPKNames::Root);
    int number = 0, generation = 0;
    if (value.GetRef(number, generation)) {
        m_rootNumber = number;
        m_rootGeneration = generation;
        hasRoot = true;
    }
    dict->GetRaw(value, DPKNames::ID);
    const CDPKArray* ids = value.GetArray();
    if (ids != nullptr && ids->GetCount() == 2) {
        m_hasID = true;
        for (int i = 0; i < 2; ++i) {
            CDPKValue element;
            ids->GetAtRaw(element, i);
            const CDPKString* s = element.GetString();
            if (s == nullptr)
                continue;
            const auto* bytes = reinterpret_cast<const char*>(s->GetBytes());
            // The full bytes and a copy cut at the first zero byte are both kept: an ID of bytes
            // 41 00 42 gives three bytes here and one in m_idStrings.
            m_idBytes[i].assign(bytes, size_t(s->GetLength()));
            m_idStrings[i].assign(bytes, ::strnlen(bytes, size_t(s->GetLength())));
        }
    }
    return hasSize && hasRoot;
}

// Finds the trailer without reading entries, by stepping over each subsection's computed size.
// Returns offset when the trailer names both Size and Root, else 0. A "trailer" keyword with fewer
// than 35 bytes left from its start to the file's end also gives 0.
int32_t CDPKParser::ReadTrailer(int32_t offset)
{
    const int64_t fileEnd = int64_t(m_streamStart) + m_stream->GetLength();
    int64_t position = int64_t(m_streamStart) + offset + kXrefKeywordLength;
    char probe[kTrailerProbe];
    for (;;) {
        if (position + kTrailerProbe > fileEnd)
            return 0;
        m_stream->Seek(int32_t(position));
        int32_t got = 0;
        m_stream->Read(probe, kTrailerProbe, &got);
        if (got < kTrailerProbe)
            return 0;
        if (std::memcmp(probe, "trailer", kTrailerKeywordLength) == 0)
            break;
        // The first byte is white space or a digit from here on, so p ends at 1 or more and every
        // pass moves forward.
        if (!DPKIsWhiteSpace(probe[0]) && !DPKIsDigit(probe[0]))
            return 0;
        // Over a subsection header: white space, the first number, white
        // space, the count, white space; then the count's 20-byte entries.
        int p = 0;
        while (p < kTrailerProbe && DPKIsWhiteSpace(probe[p]))
            ++p;
        while (p < kTrailerProbe && DPKIsDigit(probe[p]))
            ++p;
        while (p < kTrailerProbe && DPKIsWhiteSpace(probe[p]))
            ++p;
        const int digits = p;
        while (p < kTrailerProbe && DPKIsDigit(probe[p]))
            ++p;
        const int64_t count = DPKParseDigits(probe + digits, p - digits);
        while (p < kTrailerProbe && DPKIsWhiteSpace(probe[p]))
            ++p;
        // Bounds the count by the bytes left, which also keeps the multiplication below from
        // overflowing.
        if (count > (fileEnd - position) / kEntryLength)
            return 0;
        // After "xref", the text "\n0 6\n" gives p = 5 and count = 6, so the position moves 5 +
        // 120 = 125 bytes, to the next subsection or the trailer. Mere white space before
        // "trailer" gives count 0 and moves over the white space alone.
        position += p + kEntryLength * count;
    }
    CDPKSyntaxReader reader(*this, m_stream, int32_t(position + kTrailerKeywordLength), -1);
    reader.Next(m_trailer);
    bool hasSize = false, hasRoot = false;
    return TakeTrailerEntries(m_trailer, hasSize, hasRoot) ? offset : 0;
}

// Reads one classic section with its XRefStm, or a run of cross-reference streams. Returns 1 with
// offset set to Prev when there is an older section to read, and 0 at the end or, with m_ok
// cleared, on damage. Sections come newest first, which the rule that a set entry is kept depends
// on.
int CDPKParser::ReadXrefChain(int32_t& offset)
{
    // A section read before (a Prev leading back) ends the chain.
    if (!FirstVisit(offset))
        return 0;
    const int r = ReadXrefTable(offset);
    if (r < 0) {
        m_ok = false;
        return 0;
    }
    // No "xref" keyword here, so the offset is tried as a cross-reference stream. A positive
    // result means offset now names a further section, which must pass FirstVisit too.
    if (r == 0) {
        for (;;) {
            const int s = ReadXrefStream(offset);
            if (s < 0) {
                m_ok = false;
                return 0;
            }
            if (s == 0 || !FirstVisit(offset))
                return 0;
        }
    }
    // ReadXrefTable only peeked at the "t" that ended the table, so the stream still stands at the
    // start of "trailer".
    CDPKSyntaxReader reader(*this, m_stream, m_stream->Tell(), -1);
    CDPKValue value;
    reader.Next(value);
    if (value.GetMarker() != kDPKMarkerTrailer) {
        m_ok = false;
        return 0;
    }
    // A local value: m_trailer must remain the trailer startxref led to, not an older one.
    CDPKValue trailer;
    reader.Next(trailer);
    const CDPKDict* dict = trailer.GetDict();
    if (dict == nullptr) {
        m_ok = false;
        return 0;
    }
    // The stream named by XRefStm is read before Prev is followed. The other way round, older
    // tables would fill entries first and the newer ones would come too late.
    dict->GetRaw(value, DPKNames::XRefStm);
    if (value.IsInteger() && FirstVisit(value.GetInteger())) {
        int32_t streamOffset = value.GetInteger();
        for (;;) {
            const int s = ReadXrefStream(streamOffset);
            if (s < 0) {
                m_ok = false;
                return 0;
            }
            if (s == 0 || !FirstVisit(streamOffset))
                break;
        }
    }
    dict->GetRaw(value, DPKNames::Prev);
    if (value.IsInteger()) {
        offset = value.GetInteger();
        return 1;
    }
    return 0;
}

// Fills the table from one classic section. Returns 1 with the stream at the "t" of the trailer, 0
// when no "xref" stands at offset, and -1 when the section breaks off or holds something
// unreadable.
int CDPKParser::ReadXrefTable(int32_t offset)
{
    if (offset < 0)
        return 0;
    m_stream->Seek(m_streamStart + offset);
    int c = m_stream->NextByte();
    while (c >= 0 && DPKIsWhiteSpace(c))
        c = m_stream->NextByte();
    char keyword[kXrefKeywordLength] = {char(c)};
    for (int i = 1; i < kXrefKeywordLength; ++i)
        keyword[i] = char(m_stream->NextByte());
    if (c < 0 || std::memcmp(keyword, "xref", kXrefKeywordLength) != 0)
        return 0;

    // Reads digits with NextByte (the byte that ends them is consumed too);
    // -1 when there are none.
    auto readNumber = [this]() -> int64_t {
        char digits[kMaxHeaderDigits];
        int n = 0;
        int b = m_stream->NextByte();
        while (DPKIsDigit(b)) {
            if (n < kMaxHeaderDigits)
                digits[n++] = char(b);
            b = m_stream->NextByte();
        }
        return n == 0 ? -1 : DPKParseDigits(digits, n);
    };
    auto skipWhiteSpace = [this]() {
        for (int b = m_stream->PeekByte(); b >= 0 && DPKIsWhiteSpace(b); b = m_stream->PeekByte())
            m_stream->SkipByte();
    };

    char entry[kEntryLength];
    for (;;) {
        const int b = m_stream->PeekByte();
        if (b < 0)
            return -1;
        if (DPKIsWhiteSpace(b)) {
            m_stream->SkipByte();
            continue;
        }
        if (b == 't')
            return 1;
        const int64_t first = readNumber();
        if (first < 0)
            return -1;
        skipWhiteSpace();
        const int64_t count = readNumber();
        if (count < 0)
            return -1;
        skipWhiteSpace();
        // Entries beyond the file's end cannot be there.
        const int64_t end = std::min<int64_t>(first, INT32_MAX) + std::min<int64_t>(count, m_stream->GetLength());
        for (int64_t i = std::min<int64_t>(first, INT32_MAX); i < end; ++i) {
            // All 20 bytes are consumed before the entry is judged, so a skipped entry still
            // leaves the stream at the start of the next one.
            for (char& byte : entry) {
                const int next = m_stream->NextByte();
                if (next < 0)
                    return -1;
                byte = char(next);
            }
            // A subsection past Size (a writer that numbered its objects
            // high, or counted only the older sections) still lists its
            // objects: the table grows to hold them, up to the format's
            // maximum.
            if (i >= MaxTableSize())
                continue;
            if (i >= m_size) {
                m_size = int32_t(i) + 1;
                if (m_table.size() < size_t(m_size))
                    m_table.resize(size_t(m_size));
            }
            DPKXrefEntry& e = m_table[size_t(i)];
            // An entry already set came from a newer section, or earlier in this one, and wins.
            // This holds for free entries too, so an object deleted by an update is not revived by
            // an older table.
            if (e.type != DPKXrefEntry::kUnset)
                continue;
            const int64_t place = DPKParseDigits(entry, kEntryOffsetDigits);
            const int64_t generation = DPKParseDigits(entry + kEntryGenerationByte, kEntryGenerationDigits);
            // In a free entry the first field is not an offset but the number of the next free
            // object, so it goes into number and offset is set to -1.
            if (entry[kEntryTypeByte] == 'f') {
                e.type = DPKXrefEntry::kFree;
                e.number = DPKClampToInt32(place);
                e.offset = -1;
            } else if (entry[kEntryTypeByte] == 'n') {
                e.type = DPKXrefEntry::kInUse;
                e.number = int32_t(i);
                // An offset that no 32-bit position reaches points nowhere.
                e.offset = place <= INT32_MAX ? int32_t(place) : -1;
            } else {
                return -1;
            }
            e.generation = int32_t(generation);
        }
    }
}

// Null for a number outside the table. Both limits are tested because m_size and the table's own
// size are kept separately.
const DPKXrefEntry* CDPKParser::GetXrefEntry(int32_t number) const
{
    if (number < 0 || number >= m_size || size_t(number) >= m_table.size())
        return nullptr;
    return &m_table[size_t(number)];
}

bool CDPKParser::ReadEncrypt() { return m_security.ReadEncrypt(m_trailer, m_streamTrailer); }

// Needs a successful Open. A call refused before the password is checked leaves m_ok alone, unlike
// in AuthenticateWithCallback, which clears it.
bool CDPKParser::Authenticate(const uint8_t* password, int length)
{
    // A file without an Encrypt dictionary needs no password.
    if (m_opened && !m_security.IsEncryptPresent())
        return true;
    if (!m_opened || !m_security.IsStandardHandler())
        return false;
    const bool accepted = m_security.Authenticate(password, length);
    // Objects cached before the key was known may hold strings still encrypted; dropping them
    // makes later loads decrypt.
    if (accepted)
        DropObjectsLoadedBeforeDecryption();
    m_ok = accepted;
    return accepted;
}

bool CDPKParser::AuthenticateWithCallback(void* context)
{
    if (m_opened && !m_security.IsEncryptPresent())
        return true;
    if (!m_opened || !m_security.IsStandardHandler()) {
        m_ok = false;
        return false;
    }
    const bool accepted = m_security.AuthenticateWithCallback(context);
    if (accepted)
        DropObjectsLoadedBeforeDecryption();
    m_ok = accepted;
    return accepted;
}

// Empties every cached object but the Encrypt dictionary's own, whose strings are not encrypted.
// When Encrypt is written directly in the trailer, keep stays -1, matches no number, and all are
// dropped.
void CDPKParser::DropObjectsLoadedBeforeDecryption()
{
    int keep = -1, generation = 0;
    CDPKValue encrypt;
    if (const CDPKDict* trailer = (m_trailer.IsDict() ? m_trailer : m_streamTrailer).GetDict()) {
        trailer->GetRaw(encrypt, DPKNames::Encrypt);
        encrypt.GetRef(keep, generation);
    }
    m_table.ForEach([keep](size_t number, DPKXrefEntry& e) {
        if (int(number) != keep)
            e.cached.SetNone();
    });
    DropDecodedObjStms();
}

// Cross-reference streams are stored unencrypted, since they must be readable before any key
// exists; the handler decides on the rest.
bool CDPKParser::IsStreamEncrypted(const CDPKDict& dictionary)
{
    return !dictionary.HasType(DPKNames::XRef) && m_security.IsStreamEncrypted(dictionary);
}

// Gives a file window the RC4 state for one object, set up from its number and generation, so a
// window must not be reused for another object without a new call. Streams that are not file
// windows are left alone.
void CDPKParser::SetObjectKey(CDPKRawStream* window, const uint8_t* key, int number, int generation, int keyBits)
{
    if (window == nullptr || window->GetStreamType() != kDPKStreamWindow)
        return;
    auto* file = static_cast<CDPKFileStream*>(window);
    std::unique_ptr<CDPKRc4Cipher> state;
    if (IsSecurityActive() && GetSecurityVersion() <= kLastRc4Version) {
        state.reset(new (std::nothrow) CDPKRc4Cipher);
        if (state && !state->Init(key, number, generation, keyBits))
            state.reset();
    }
    // Also called with a null state, as for handler versions above kLastRc4Version, which replaces
    // any state the window had before.
    file->SetRc4State(std::move(state));
}
