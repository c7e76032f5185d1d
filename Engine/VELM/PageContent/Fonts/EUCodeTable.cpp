/*
 * Finds which character to hand an EU font so that it draws the wanted one. The character is
 * turned into its GBK code, that code is searched among the table's targets, and the matching EU
 * code is read back as if it were GBK. Lookups load the table first, so the resource root has to
 * be set before the first of them.
 */
#include "Engine/VELM/PageContent/Fonts/EUCodeTable.h"

#include <cwctype>
#include <memory>
#include <string>

#include "Engine/Base/Charset.h"

namespace {

// The GBK bytes of one wide character; 0 bytes when it has none.
size_t EncodeGbk(wchar_t c, unsigned char out[4])
{
    const wchar_t text[1] = {c};
    const char* in = reinterpret_cast<const char*>(text);
    size_t inLeft = sizeof text;
    char* to = reinterpret_cast<char*>(out);
    size_t outLeft = 4;
    // The converter moves the pointers and counts down what is left, so input left over means
    // failure, and the bytes written are 4 less the room remaining.
    if (CodeConvert(kConvWideToGBK, &in, &inLeft, &to, &outLeft) < 0 || inLeft != 0)
        return 0;
    return 4 - outLeft;
}

wchar_t DecodeGbk(uint32_t code)
{
    const unsigned char bytes[2] = {static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code)};
    const char* in = reinterpret_cast<const char*>(bytes);
    size_t inLeft = 2;
    wchar_t out[2] = {0, 0};
    char* to = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    // Exactly one wide character must have come out; anything else answers 0.
    if (CodeConvert(kConvGBKToWide, &in, &inLeft, &to, &outLeft) < 0 || outLeft != sizeof out - sizeof(wchar_t))
        return 0;
    return out[0];
}

// The GBK code an EU font is asked with for a character of one byte: the
// control and high bytes as they are, printable ASCII as its full-width form.
uint32_t SingleByteGbk(unsigned char b)
{
    if (b < 0x20 || b >= 0x7F)
        return b;
    // The default adds the byte to the full-width row: 'A', 0x41, gives 0xA3C1. The cases above it
    // do not follow that sum; '$' would land on 0xA3A4, the yuan sign.
    switch (b) {
    case ' ':
        return 0xA1A1;
    case '$':
        return 0xA1E7;
    case '-':
        return 0xAAB2;
    case '.':
        return 0xAAB1;
    case '~':
        return 0xA1AB;
    default:
        return 0xA380 + b;
    }
}

} // namespace

int CXEKEUCodeTable::SetResourceRoot(const wchar_t* path)
{
    m_resourceRoot = path != nullptr ? path : L"";
    if (m_resourceRoot.IsEmpty())
        return 0;
    // The empty path has returned already, so length minus 1 cannot wrap around.
    if (m_resourceRoot[uint32_t(m_resourceRoot.GetLength() - 1)] != L'/')
        m_resourceRoot += L"/";
    return 1;
}

void CXEKEUCodeTable::Load()
{
    if (m_table.IsLoaded())
        return;
    std::unique_ptr<char[]> root(WideToNarrowPath(m_resourceRoot.GetString(), kCodePageLocale));
    m_table.Load(root != nullptr ? std::string(root.get()) + kEUtoGBKTableFile : std::string());
}

int CXEKEUCodeTable::GetCount()
{
    Load();
    return int(m_table.Sources().size());
}

uint32_t CXEKEUCodeTable::Lookup(uint32_t euCode)
{
    Load();
    return m_table.Lookup(euCode);
}

wchar_t CXEKEUCodeTable::EncodeChar(wchar_t c)
{
    Load();
    const std::vector<uint32_t>& euCodes = m_table.Sources();
    const std::vector<uint32_t>& gbkCodes = m_table.Targets();
    if (euCodes.empty())
        return 0;
    unsigned char bytes[4];
    const size_t length = EncodeGbk(c, bytes);
    uint32_t gbk = 0;
    if (length == 2)
        gbk = uint32_t(bytes[0]) << 8 | bytes[1];
    else if (length == 1)
        gbk = SingleByteGbk(bytes[0]);
    else
        return 0;
    // The table is searched backwards, from target to source, hence the linear scan. When several
    // EU codes share a GBK code, the first one listed wins.
    for (size_t i = 0; i < gbkCodes.size(); ++i) {
        if (gbkCodes[i] == gbk)
            return DecodeGbk(euCodes[i]);
    }
    return 0;
}

int XEKIsEUEncoding(const wchar_t* name)
{
    // The tests run left to right and stop at the first mismatch, so a short name is never read
    // past its terminator. The name must have exactly five characters: "eu-bz" passes, "eu-bz2"
    // does not.
    if (name == nullptr || (name[0] != L'e' && name[0] != L'E') || (name[1] != L'u' && name[1] != L'U') ||
        name[2] != L'-' || name[3] == 0 || name[4] == 0 || name[5] != 0)
        return 0;
    static constexpr const wchar_t* kSuffixes[] = {L"BZ", L"BX", L"HZ", L"HX", L"BV", L"FX"};
    const wchar_t first = wchar_t(std::towupper(wint_t(name[3])));
    const wchar_t second = wchar_t(std::towupper(wint_t(name[4])));
    for (const wchar_t* suffix : kSuffixes) {
        if (suffix[0] == first && suffix[1] == second)
            return 1;
    }
    return 0;
}
