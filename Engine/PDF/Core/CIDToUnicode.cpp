/*
 * Converts characters between code-page codes or CIDs and Unicode, and between UTF-16 and UTF-32.
 * Two collections are answered from tables of 16-bit values read from resource files, and other
 * code pages go through the platform string converters. The byte-string methods cut their input
 * into codes, with the lead byte in the low half, and pass them one by one to CodeToUnicode; the
 * way back goes through UnicodeToCode. One shared instance serves callers, and its tables are
 * filled on creation or, failing that, at a later lookup.
 */
#include "Engine/PDF/Core/CIDToUnicode.h"

#include <cstring>
#include <memory>

#include "Engine/Base/ByteReader.h"
#include "Engine/Base/Charset.h"
#include "Engine/PDF/Core/MemFile.h"
#include "Engine/PDF/Core/ResourceRoot.h"
#include "Engine/PDF/Core/SharedInstance.h"

namespace {

constexpr const char* kGB1File = "Resource/CodeConvert/GB1-CIDToUnicode.dat";
constexpr const char* kCNS1File = "Resource/CodeConvert/CNS1-CIDToUnicode.dat";

// Windows-1252 characters of 0x80-0x9F for one-byte codes the code page does
// not know; its five undefined positions stand for themselves.
constexpr uint16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The byte must be 0x80 to 0xFF, since a smaller one would index outside the table. 0x80 gives
// 0x20AC, while 0xE9 stands for itself.
uint16_t Windows1252(uint32_t byte) { return byte < 0xA0 ? kWindows1252High[byte - 0x80] : uint16_t(byte); }

CDPKCIDToUnicode* MakeService() { return CDPKCIDToUnicode::Create(); }

CDPKSharedInstance<CDPKCIDToUnicode, MakeService> g_service;

// The characters of NUL-terminated code-page bytes: a byte of 0x80 or above
// and the byte after it form one code (lead byte low); a lead byte just
// before the terminator stands alone.
template <typename Visit>
void ForEachCode(const char* bytes, Visit visit)
{
    const auto* p = reinterpret_cast<const uint8_t*>(bytes);
    while (*p != 0) {
        uint32_t code = *p;
        // Stepping over two bytes when the second is the terminator would run past the end of the
        // string. The bytes 41 81 40 give the codes 0x41 and 0x4081.
        if (code >= 0x80 && p[1] != 0) {
            code |= uint32_t(p[1]) << 8;
            p += 2;
        } else {
            p += 1;
        }
        if (!visit(code))
            return;
    }
}

} // namespace

// A table that fails to load does not fail the creation: the other conversions still work, and
// LookupCID tries that load again.
CDPKCIDToUnicode* CDPKCIDToUnicode::Create()
{
    auto* service = new (std::nothrow) CDPKCIDToUnicode;
    if (service != nullptr) {
        LoadTable(service->m_gb1, kGB1File);
        LoadTable(service->m_cns1, kCNS1File);
    }
    return service;
}

CDPKCIDToUnicode* CDPKCIDToUnicode::Get() { return g_service.Get(); }

void CDPKCIDToUnicode::Shutdown() { g_service.Shutdown(); }

bool CDPKCIDToUnicode::LoadTable(CollectionTable& table, const char* fileName)
{
    std::lock_guard<std::mutex> guard(table.loadLock);
    // Another thread may have filled the table while this one waited. The lock already orders the
    // two, so a relaxed read is enough here.
    if (table.loaded.load(std::memory_order_relaxed))
        return true;
    std::string path = DPKResourcePath(fileName);
    if (path.empty())
        return false;
    CDPKMemFile file;
    if (file.Load(path.c_str(), 1) == nullptr || file.GetSize() < 2)
        return false;
    CByteSpan data(file.GetData(), file.GetSize());
    // An odd last byte is dropped: a file of 5 bytes gives 2 entries.
    size_t count = data.Size() / 2;
    table.values.resize(count);
    for (size_t i = 0; i < count; ++i)
        table.values[i] = data.U16LE(2 * i);
    // Set only after the values are complete. It pairs with the acquire read in LookupCID, which
    // then reads the table without the lock; the values must therefore not change from here on.
    table.loaded.store(true, std::memory_order_release);
    return true;
}

// Returns 0 both for a CID past the end of the table and for a table that cannot be loaded.
uint16_t CDPKCIDToUnicode::LookupCID(CollectionTable& table, const char* fileName, uint32_t cid)
{
    if (!table.loaded.load(std::memory_order_acquire) && !LoadTable(table, fileName))
        return 0;
    return cid < table.values.size() ? table.values[cid] : 0;
}

// The return value is 2 even when nothing was found; a caller recognises that case by the 0 stored
// in out. For the two table collections the code is a CID, an index into the table, and not a pair
// of bytes.
int CDPKCIDToUnicode::CodeToUnicode(int codePage, uint32_t code, uint16_t* out)
{
    uint16_t result = 0;
    if (codePage == kDPKCodePageGB1) {
        result = LookupCID(m_gb1, kGB1File, code);
    } else if (codePage == kDPKCodePageCNS1) {
        result = LookupCID(m_cns1, kCNS1File, code);
    } else {
        // The low byte goes first, as ForEachCode packs it: 0x4081 becomes the bytes 81 40. A code
        // below 0x100 becomes a one-byte string.
        const char bytes[3] = {char(code & 0xFF), char((code >> 8) & 0xFF), '\0'};
        std::unique_ptr<wchar_t[]> wide(NarrowToWidePath(bytes, codePage));
        bool converted = wide != nullptr && wide[0] != L'\0';
        if (bytes[0] != '\0' && bytes[1] == '\0') {
            // One byte: the whole 16 bits, so that half-width katakana and
            // the like survive.
            if (converted)
                result = uint16_t(uint32_t(wide[0]) & 0xFFFF);
            else if ((code & 0xFF) >= 0x80)
                result = Windows1252(code & 0xFF);
        } else if (converted) {
            result = uint16_t(uint32_t(wide[0]) & 0xFFFF);
        }
    }
    if (out != nullptr)
        *out = result;
    return 2;
}

// Returns the number of bytes in the code, and 0 for U+0000 or a character without a conversion.
int CDPKCIDToUnicode::UnicodeToCode(int codePage, uint32_t unicode, uint16_t* out)
{
    const wchar_t text[2] = {wchar_t(unicode), L'\0'};
    uint16_t code = 0;
    if (unicode != 0) {
        std::unique_ptr<char[]> narrow(WideToNarrowPath(text, codePage));
        // After a one-byte result narrow[1] is the terminator, so the high half stays 0 and the
        // code is counted as one byte.
        if (narrow != nullptr && narrow[0] != '\0')
            code = uint16_t(uint8_t(narrow[0]) | (uint16_t(uint8_t(narrow[1])) << 8));
    }
    if (out != nullptr)
        *out = code;
    if (code == 0)
        return 0;
    return code < 256 ? 1 : 2;
}

// Appends to out and returns its whole length, including what it held before the call. Characters
// without a code are left out.
int CDPKCIDToUnicode::UnicodeToMultiByte(int codePage, const uint32_t* values, int count, std::string& out)
{
    for (int i = 0; values != nullptr && i < count; ++i) {
        uint16_t code = 0;
        int bytes = UnicodeToCode(codePage, values[i] & 0xFFFF, &code);
        if (bytes >= 1)
            out.push_back(char(code & 0xFF));
        if (bytes == 2)
            out.push_back(char(code >> 8));
    }
    return int(out.size());
}

int CDPKCIDToUnicode::UTF16ToMultiByte(int codePage, const uint8_t* bytes, int byteLength, std::string& out)
{
    if (bytes == nullptr || byteLength < 2)
        return int(out.size());
    CByteSpan units(bytes, size_t(byteLength));
    // An odd last byte is ignored: 5 bytes give the units at 0 and 2.
    for (size_t i = 0; i + 1 < units.Size(); i += 2) {
        uint32_t unit = units.U16LE(i);
        UnicodeToMultiByte(codePage, &unit, 1, out);
    }
    return int(out.size());
}

// A size of 0 asks for the number of bytes needed; otherwise the bytes written are returned. No
// terminator is written or counted.
int CDPKCIDToUnicode::MultiByteToUTF16LE(int codePage, const char* bytes, uint8_t* buffer, int size)
{
    if (size < 0)
        return -1;
    if (bytes == nullptr)
        return 0;
    int64_t characters = 0;
    int written = 0;
    ForEachCode(bytes, [&](uint32_t code) {
        ++characters;
        if (size < 1)
            return true;
        // Only whole units are written: a size of 5 takes two of them, 4 bytes.
        if (buffer == nullptr || written + 1 >= size)
            return false;
        uint16_t unicode = 0;
        CodeToUnicode(codePage, code, &unicode);
        buffer[written] = uint8_t(unicode & 0xFF);
        buffer[written + 1] = uint8_t(unicode >> 8);
        written += 2;
        return true;
    });
    if (size >= 1)
        return written;
    // A size answer that does not fit the result is no answer.
    return 2 * characters > INT32_MAX ? -1 : int(2 * characters);
}

// Works like MultiByteToUTF16LE, but max and the result count characters, one per 32-bit element.
int CDPKCIDToUnicode::MultiByteToUnicode(int codePage, const char* bytes, uint32_t* out, int max)
{
    if (max < 0)
        return -1;
    if (bytes == nullptr)
        return 0;
    int64_t characters = 0;
    int written = 0;
    ForEachCode(bytes, [&](uint32_t code) {
        ++characters;
        if (max < 1)
            return true;
        if (out == nullptr || written >= max)
            return false;
        uint16_t unicode = 0;
        CodeToUnicode(codePage, code, &unicode);
        out[written++] = unicode;
        return true;
    });
    if (max >= 1)
        return written;
    return characters > INT32_MAX ? -1 : int(characters);
}

// Each source element holds one UTF-16 unit. A null destination only counts; otherwise it needs
// one element more than the returned count, for the closing 0. On -1 it may be partly written and
// unterminated.
int CDPKCIDToUnicode::UTF16ToUTF32(const uint32_t* source, int count, uint32_t* destination)
{
    if (source == nullptr || count < 0)
        return -1;
    int written = 0;
    int i = 0;
    while (i < count && source[i] != 0) {
        uint32_t unit = source[i++];
        uint32_t character = unit;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // The pair's second half must be there, within the count.
            if (i >= count || source[i] < 0xDC00 || source[i] > 0xDFFF)
                return -1;
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            character = 0x10000 + ((unit & 0x3FF) << 10) + (source[i++] & 0x3FF);
        }
        if (destination != nullptr)
            destination[written] = character;
        ++written;
    }
    if (destination != nullptr)
        destination[written] = 0;
    return written;
}

int CDPKCIDToUnicode::UTF32ToUTF16(const uint32_t* source, int count, uint32_t* destination)
{
    if (source == nullptr || count < 0)
        return -1;
    int written = 0;
    for (int i = 0; i < count && source[i] != 0; ++i) {
        uint32_t value = source[i];
        if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF)
            return -1;
        if (value < 0x10000) {
            if (destination != nullptr)
                destination[written] = value;
            ++written;
        } else {
            if (destination != nullptr) {
                // Subtracting 64 takes off 0x10000 after the shift: 0x1F600 >> 10 is 125, less 64
                // is 0x3D, giving D83D, and the low ten bits give DE00.
                destination[written] = ((value >> 10) - 64) | 0xD800;
                destination[written + 1] = (value & 0x3FF) | 0xDC00;
            }
            written += 2;
        }
    }
    if (destination != nullptr)
        destination[written] = 0;
    return written;
}

int CDPKCIDToUnicode::UTF16StringToUTF32(const CWideString& source, int count, uint32_t* destination)
{
    int available = source.GetLength();
    // The count is cut to the string's length; a negative one passes through and is answered with
    // -1.
    return UTF16ToUTF32(reinterpret_cast<const uint32_t*>(source.GetString()), count < available ? count : available,
                        destination);
}

int CDPKCIDToUnicode::UTF32ToUTF16String(const uint32_t* source, int count, CWideString& out)
{
    // The first pass checks the input and counts the units, so that the buffer can be sized with
    // room for the terminator.
    int units = UTF32ToUTF16(source, count, nullptr);
    if (units < 0)
        return -1;
    std::vector<uint32_t> buffer(size_t(units) + 1);
    if (UTF32ToUTF16(source, count, buffer.data()) != units)
        return -1;
    // The cast below reads each 32-bit element as one wide character, which holds only where the
    // sizes agree.
    static_assert(sizeof(wchar_t) == sizeof(uint32_t), "wide characters are 32-bit");
    out = reinterpret_cast<const wchar_t*>(buffer.data());
    return units;
}

bool CDPKCIDToUnicode::IsGBDoubleByte(uint32_t code)
{
    uint32_t high = (code >> 8) & 0xFF;
    uint32_t low = code & 0xFF;
    return (high >= 0xA0 && high <= 0xFE) || (low >= 0xA0 && low <= 0xFE);
}

bool CDPKCIDToUnicode::IsBig5DoubleByte(uint32_t code)
{
    uint32_t high = (code >> 8) & 0xFF;
    uint32_t low = code & 0xFF;
    return (high >= 0xA1 && high <= 0xF9) || (low >= 0xA1 && low <= 0xFE) || (low >= 0x40 && low <= 0x7E);
}
