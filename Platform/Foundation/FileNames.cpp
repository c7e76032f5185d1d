/*
 * Fits file names into a byte limit by cutting the readable part and adding an MD5 digest, so long
 * names that share a beginning still come out different.
 */
#include "Platform/Foundation/FileNames.h"

#include "Engine/Base/MD5.h"

namespace pf {

namespace {

std::string HexMD5(const std::string& bytes)
{
    unsigned char digest[16];
    MD5Digest(bytes.data(), static_cast<int64_t>(bytes.size()), digest);
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : digest) {
        out.push_back(kDigits[b >> 4]);
        out.push_back(kDigits[b & 15]);
    }
    return out;
}

} // namespace

std::string CutUTF8(const std::string& text, size_t limit)
{
    if (text.size() <= limit)
        return text;
    size_t end = limit;
    // Bytes of the form 10xxxxxx continue a character. Cutting two 2-byte characters at 3 steps
    // back to 2 and keeps one whole character.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

std::string ShortenedFileName(const std::string& name, std::string_view suffix, const std::string& key)
{
    const std::string digest = HexMD5(key);
    const size_t taken = suffix.size() + digest.size() + 1;
    // With the suffix ".txt", 4 + 32 + 1 bytes are taken and 218 remain for the name. The test
    // keeps the unsigned subtraction from wrapping.
    const size_t room = taken < kMaxFileNameBytes ? kMaxFileNameBytes - taken : 0;
    return CutUTF8(name, room) + "-" + digest + std::string(suffix);
}

std::string FitFileName(const std::string& name, std::string_view suffix)
{
    if (name.size() + suffix.size() <= kMaxFileNameBytes)
        return name + std::string(suffix);
    return ShortenedFileName(name, suffix, name);
}

} // namespace pf
