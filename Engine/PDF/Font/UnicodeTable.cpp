/*
 * Builds and reads tables that turn a character code or a CID into Unicode values. A table comes
 * from CMap text, from an array of 256 values or from a file with one hexadecimal value per line.
 * CMap text passes through the tokenizer to Parse, which hands the bfchar and bfrange sections to
 * their own readers, and these put their results in through Store. One array holds single values
 * by code, and a parallel array points into a list of longer sequences. Lookup tries the single
 * value first. The create functions return null when memory runs out, and otherwise give the
 * caller the one reference.
 */
#include "Engine/PDF/Font/UnicodeTable.h"

#include <cstring>
#include <memory>
#include <new>

#include "Engine/Base/NumberParse.h"
#include "Engine/PDF/Core/StdFile.h"
#include "Engine/PDF/Font/CMapTokenizer.h"
#include "Engine/PDF/Font/ResourceFiles.h"
#include "Engine/PDF/Graphics/Geometry.h"

namespace {

// A new object holds one reference; failure on the way drops it.
struct ReleaseTableOnExit {
    void operator()(CDPKUnicodeTable* object) const { object->Release(); }
};
using TableHolder = std::unique_ptr<CDPKUnicodeTable, ReleaseTableOnExit>;

constexpr int kSize = CDPKCMapTokenizer::kTokenSize;
constexpr uint32_t kFirstCapacity = 256;
constexpr size_t kFirstFileEntries = 32768;
constexpr int kFileLineSize = 64;

bool IsTableToken(const char* token, const char* text) { return std::strcmp(token, text) == 0; }

bool Bracketed(const char* token, int length) { return length >= 2 && token[0] == '<' && token[length - 1] == '>'; }

// A source code: "<XX>" or "<XXXX>".
bool SourceCode(const char* token, int length, uint32_t* code)
{
    // The byte length is dropped, so the table does not tell a one-byte code from a two-byte code
    // of the same value.
    int bytes = 0;
    return Bracketed(token, length) && DPKParseCMapCode(token, length, 2, code, &bytes);
}

// A destination in brackets: its UTF-16 units, four digits each, at most
// kMaxSequence. -1 when a digit is not hexadecimal.
int Destination(const char* token, int length, uint32_t* values)
{
    // The caller has checked the brackets, so length is at least 2. "<00660069>" has length 10 and
    // gives 8 / 4 = 2 units, 0x66 and 0x69. Fewer than four digits give 0, which callers skip like
    // -1, and digits past the last full group of four are ignored.
    int count = (length - 2) / 4;
    if (count > CDPKUnicodeTable::kMaxSequence)
        count = CDPKUnicodeTable::kMaxSequence;
    for (int k = 0; k < count; ++k) {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = token[1 + 4 * k + i];
            if (!IsHexDigit(c))
                return -1;
            value = value * 16 + uint32_t(HexDigitValue(c));
        }
        values[k] = value;
    }
    return count;
}

} // namespace

int CDPKUnicodeTable::Release()
{
    // The count is copied first because the member is gone once the object deletes itself.
    const int count = --m_refCount;
    if (count == 0)
        delete this;
    return count;
}

void CDPKUnicodeTable::Grow(uint32_t code)
{
    // Rounds up to the next multiple of 256 above code: 0 and 255 give 256, 256 gives 512. Both
    // arrays need the same length, since Store and Lookup check a code against m_single alone.
    const size_t capacity = (size_t(code) + 256) & ~size_t(0xFF);
    m_single.resize(capacity, 0);
    m_sequenceOf.resize(capacity, 0);
}

bool CDPKUnicodeTable::Store(uint32_t code, const uint32_t* values, int count)
{
    if (values == nullptr || count < 1 || count > kMaxSequence)
        return false;
    if (code >= m_single.size())
        Grow(code);
    if (count == 1) {
        m_single[code] = values[0];
        return true;
    }
    // A single value would hide the sequence in Lookup, so it is cleared. A code that already has
    // a sequence keeps that one.
    m_single[code] = 0;
    if (m_sequenceOf[code] != 0)
        return true;
    Sequence sequence{code, {}, count};
    std::memcpy(sequence.values, values, sizeof(uint32_t) * size_t(count));
    // The records grow geometrically: a range over thousands of codes must
    // not copy the array once per handful of records.
    m_sequences.push_back(sequence);
    // The size after the push is the new record's index plus one, which leaves 0 free to mean no
    // sequence.
    m_sequenceOf[code] = uint32_t(m_sequences.size());
    return true;
}

int CDPKUnicodeTable::AddMapping(uint32_t code, const uint32_t* values, int count)
{
    if (code > 256)
        return 0;
    try {
        return Store(code, values, count) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int CDPKUnicodeTable::Lookup(uint32_t code, uint32_t* out, int max) const
{
    if (out == nullptr || max < 1 || code >= m_single.size())
        return 0;
    // Zero means no single value, so a code mapped to U+0000 alone reads as unmapped.
    if (m_single[code] != 0) {
        out[0] = m_single[code];
        return 1;
    }
    const uint32_t index = m_sequenceOf[code];
    if (index == 0)
        return 0;
    const Sequence& sequence = m_sequences[index - 1];
    // A sequence longer than the caller's buffer is cut to its first max values.
    const int count = sequence.count < max ? sequence.count : max;
    std::memcpy(out, sequence.values, sizeof(uint32_t) * size_t(count));
    return count;
}

CDPKUnicodeTable* CDPKUnicodeTable::CreateFromCMapText(const char* text, int codeWidth)
{
    (void)codeWidth;
    // The length stops at the first zero byte; text that may contain one has to go to
    // CreateFromCMapBytes with its real length.
    return CreateFromCMapBytes(text, text != nullptr ? std::strlen(text) : 0);
}

CDPKUnicodeTable* CDPKUnicodeTable::CreateFromCMapBytes(const char* text, size_t length)
{
    try {
        TableHolder table(new CDPKUnicodeTable);
        table->Grow(0);
        CDPKCMapTokenizer tokens(text, length);
        // If memory runs out during parsing, the holder releases the half-filled table and the
        // caller gets null, not a partial map.
        table->Parse(tokens, 0);
        return table.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

CDPKUnicodeTable* CDPKUnicodeTable::CreateFrom256(const uint32_t* values)
{
    try {
        TableHolder table(new CDPKUnicodeTable);
        table->Grow(0);
        // Grow(0) has made exactly 256 entries, so the copy fits; values must hold as many. A null
        // array leaves a table without mappings.
        if (values != nullptr)
            std::memcpy(table->m_single.data(), values, sizeof(uint32_t) * kFirstCapacity);
        return table.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void CDPKUnicodeTable::Parse(CDPKCMapTokenizer& tokens, int depth)
{
    char previous[kSize];
    char current[kSize];
    int previousLength = 0;
    int length = 0;
    tokens.NextToken(previous, kSize, &previousLength);
    while (tokens.NextToken(current, kSize, &length) != 0) {
        if (IsTableToken(current, "usecmap")) {
            // The operand comes before the operator, as in "/Name usecmap", so the last token is
            // kept in previous. The named file is read into this same table at this point, and
            // single values that follow replace its own. The depth limit ends a chain of files
            // that name each other.
            if (previous[0] == '/' && depth < kMaxUseDepth) {
                std::unique_ptr<CDPKStdFile> file(DPKOpenCMapFile(previous + 1));
                if (file != nullptr) {
                    CDPKCMapTokenizer used(file.get());
                    Parse(used, depth + 1);
                }
            }
            tokens.NextToken(previous, kSize, &previousLength);
        } else if (IsTableToken(current, "beginbfchar")) {
            ParseBfChar(tokens);
        } else if (IsTableToken(current, "beginbfrange")) {
            ParseBfRange(tokens);
        } else {
            // The extra byte carries the terminator, which the string comparisons need.
            std::memcpy(previous, current, size_t(length) + 1);
            previousLength = length;
        }
    }
}

void CDPKUnicodeTable::ParseBfChar(CDPKCMapTokenizer& tokens)
{
    char source[kSize];
    char target[kSize];
    int sourceLength = 0;
    int targetLength = 0;
    for (;;) {
        if (tokens.NextToken(source, kSize, &sourceLength) == 0 || IsTableToken(source, "endbfchar"))
            return;
        if (tokens.NextToken(target, kSize, &targetLength) == 0 || IsTableToken(target, "endbfchar"))
            return;
        uint32_t code;
        // Both tokens of the pair are already read, so skipping a bad pair leaves the next one
        // aligned.
        if (!SourceCode(source, sourceLength, &code) || !Bracketed(target, targetLength))
            continue;
        uint32_t values[kMaxSequence];
        const int count = Destination(target, targetLength, values);
        if (count < 1)
            continue;
        // A six-character destination is one UTF-16 unit, the single value.
        Store(code, values, targetLength == 6 ? 1 : count);
    }
}

void CDPKUnicodeTable::ParseBfRange(CDPKCMapTokenizer& tokens)
{
    char lowToken[kSize];
    char highToken[kSize];
    char target[kSize];
    int lowLength = 0;
    int highLength = 0;
    int targetLength = 0;
    for (;;) {
        if (tokens.NextToken(lowToken, kSize, &lowLength) == 0 || IsTableToken(lowToken, "endbfrange"))
            return;
        if (IsTableToken(lowToken, "]"))
            continue; // left over from an array longer than its range
        if (tokens.NextToken(highToken, kSize, &highLength) == 0 || IsTableToken(highToken, "endbfrange"))
            return;
        if (tokens.NextToken(target, kSize, &targetLength) == 0 || IsTableToken(target, "endbfrange"))
            return;
        uint32_t low, high;
        if (!SourceCode(lowToken, lowLength, &low) || !SourceCode(highToken, highLength, &high))
            continue;
        if (IsTableToken(target, "[")) {
            // Elements go to the codes from low upward, one each. An element without brackets or
            // with bad digits still uses up its code, which gets no mapping from it. An array
            // shorter than the range ends the loop at its "]".
            for (uint32_t code = low; code <= high; ++code) {
                char element[kSize];
                int elementLength = 0;
                if (tokens.NextToken(element, kSize, &elementLength) == 0 || IsTableToken(element, "]"))
                    break;
                if (!Bracketed(element, elementLength))
                    continue;
                uint32_t values[kMaxSequence];
                const int count = Destination(element, elementLength, values);
                if (count >= 1)
                    Store(code, values, elementLength == 6 ? 1 : count);
            }
            continue;
        }
        if (!Bracketed(target, targetLength))
            continue;
        uint32_t values[kMaxSequence];
        const int count = Destination(target, targetLength, values);
        if (count < 1)
            continue;
        const bool single = targetLength == 6;
        const uint32_t last = values[count - 1];
        for (uint32_t code = low, k = 0; code <= high; ++code, ++k) {
            // Only the last unit counts up, with no carry into the one before. For "<10> <12>
            // <00660069>", code 0x10 gets 66 69, 0x11 gets 66 6A and 0x12 gets 66 6B. A low code
            // above the high one stores nothing.
            values[count - 1] = last + k;
            Store(code, values, single ? 1 : count);
        }
    }
}

CDPKUnicodeTable* CDPKUnicodeTable::LoadCIDToUnicodeFile(const char* collection)
{
    std::unique_ptr<CDPKStdFile> file(DPKOpenUnicodeTableFile(collection));
    if (file == nullptr)
        return nullptr;
    try {
        std::vector<uint32_t> values;
        values.reserve(kFirstFileEntries);
        char line[kFileLineSize];
        while (file->ReadLine(line, kFileLineSize) > 0) {
            int32_t value = 0;
            DPKParseHex(line, value);
            // The position in the file is the index, the first line being CID 0, so every line
            // read must add an entry whatever it holds.
            values.push_back(uint32_t(value));
        }
        TableHolder table(new CDPKUnicodeTable);
        table->m_name = collection;
        table->m_single = std::move(values);
        // This table is not sized by Grow, so the sequence index is given the same length here;
        // Lookup reads it for any code inside m_single whose value is 0.
        table->m_sequenceOf.assign(table->m_single.size(), 0);
        return table.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
