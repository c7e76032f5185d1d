#include "Engine/TXT/TxtFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <sys/stat.h>

#include "Engine/Base/Charset.h"
#include "Engine/Base/EngineResult.h"

namespace {

using EngineResult::Location;

constexpr int kTxtFileFile = EngineResult::LocationFile::kTxtFile;
constexpr int kOpenFailed = Location(kTxtFileFile, 10);
constexpr int kStatFailed = Location(kTxtFileFile, 11);
constexpr int kNotRegularFile = Location(kTxtFileFile, 12);
constexpr int kTooLarge = Location(kTxtFileFile, 13);
constexpr int kReadFailed = Location(kTxtFileFile, 14);
constexpr int kNotText = Location(kTxtFileFile, 20);
constexpr int kWideUnicode = Location(kTxtFileFile, 21);

constexpr uint8_t kUtf8Bom[] = {0xEF, 0xBB, 0xBF};
constexpr wchar_t kReplacement = 0xFFFD;

bool HasBom(const uint8_t* data, size_t size)
{
    return size >= sizeof kUtf8Bom && std::memcmp(data, kUtf8Bom, sizeof kUtf8Bom) == 0;
}

int GbkStep(const char** in, size_t* inLeft, wchar_t** out, size_t* outLeft)
{
    char* dst = reinterpret_cast<char*>(*out);
    size_t dstLeft = *outLeft * sizeof(wchar_t);
    const int r = CodeConvert(CodePageToConverter(kCodePageGBK, kConvertDecode), in, inLeft, &dst, &dstLeft);
    const int saved = errno;
    *out = reinterpret_cast<wchar_t*>(dst);
    *outLeft = dstLeft / sizeof(wchar_t);
    errno = saved;
    return r;
}

// Valid UTF-8 throughout; a sequence cut off by the end of the data (a file
// truncated inside a character) still counts.
bool IsUTF8(const uint8_t* data, size_t size)
{
    wchar_t scratch[4096];
    const char* in = reinterpret_cast<const char*>(data);
    size_t inLeft = size;
    while (inLeft > 0) {
        wchar_t* o = scratch;
        size_t outLeft = sizeof scratch / sizeof scratch[0];
        errno = 0;
        if (DecodeUTF8(&in, &inLeft, &o, &outLeft) != -1) {
            return true;
        }
        if (errno == EINVAL) {
            return true;
        }
        if (errno != E2BIG) {
            return false;
        }
    }
    return true;
}

// CR LF and CR become LF, NUL becomes U+FFFD; returns the new length.
size_t NormaliseLineEnds(wchar_t* text, size_t length)
{
    size_t w = 0;
    for (size_t r = 0; r < length; ++r) {
        wchar_t c = text[r];
        if (c == L'\r') {
            if (r + 1 < length && text[r + 1] == L'\n') {
                continue;
            }
            c = L'\n';
        } else if (c == 0) {
            c = kReplacement;
        }
        text[w++] = c;
    }
    return w;
}

} // namespace

TxtEncoding DetectTxtEncoding(const uint8_t* data, size_t size)
{
    if (HasBom(data, size)) {
        return TxtEncoding::kUTF8Bom;
    }
    return IsUTF8(data, size) ? TxtEncoding::kUTF8 : TxtEncoding::kGBK;
}

const char* TxtEncodingName(TxtEncoding encoding)
{
    switch (encoding) {
    case TxtEncoding::kUTF8:
        return "UTF-8";
    case TxtEncoding::kUTF8Bom:
        return "UTF-8 with byte-order mark";
    case TxtEncoding::kGBK:
        return "GBK";
    }
    return "?";
}

bool DecodeTxtBytes(const uint8_t* data, size_t size, CWideString& text, TxtEncoding* encoding)
{
    const TxtEncoding found = DetectTxtEncoding(data, size);
    if (encoding != nullptr) {
        *encoding = found;
    }
    if (found == TxtEncoding::kUTF8Bom) {
        data += sizeof kUtf8Bom;
        size -= sizeof kUtf8Bom;
    }
    text.Clear();
    if (size == 0) {
        return true;
    }
    if (size > kMaxTxtFileBytes) {
        return false;
    }
    wchar_t* out = text.Allocate(static_cast<uint32_t>(size));
    if (out == nullptr) {
        return false;
    }
    const long written = DecodeReplacing(found == TxtEncoding::kGBK ? GbkStep : DecodeUTF8, data, size, out);
    if (written < 0) {
        text.Clear();
        return false;
    }
    const size_t length = NormaliseLineEnds(out, static_cast<size_t>(written));
    if (length < size) {
        text.SetAt(static_cast<uint32_t>(length), 0);
    }
    return true;
}

double TxtControlShare(const uint8_t* data, size_t size)
{
    if (size == 0) {
        return 0;
    }
    size_t controls = 0;
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        if (b == 0x7F || (b < 0x20 && (b < 0x09 || b > 0x0D) && b != 0x1B)) {
            ++controls;
        }
    }
    return static_cast<double>(controls) / static_cast<double>(size);
}

int CTxtFile::Open(const std::string& path, std::string* error)
{
    m_text.Clear();
    m_encoding = TxtEncoding::kUTF8;
    m_fileSize = 0;
    auto fail = [&](int code, const std::string& why) {
        if (error != nullptr) {
            *error = "cannot read " + path + ": " + why;
        }
        m_text.Clear();
        m_fileSize = 0;
        return code;
    };
    try {
        // Opened directly rather than through a file stream: the path is the
        // platform's own bytes as the user gave them, and a file stream takes
        // a wide path that it narrows again, which does not give back a name
        // whose bytes are not text in the locale's encoding.
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
        if (!file) {
            return fail(kOpenFailed, std::strerror(errno));
        }
        struct stat info {};
        if (fstat(fileno(file.get()), &info) != 0) {
            return fail(kStatFailed, std::strerror(errno));
        }
        if (!S_ISREG(info.st_mode)) {
            return fail(kNotRegularFile, "not a regular file");
        }
        if (static_cast<unsigned long long>(info.st_size) > kMaxTxtFileBytes) {
            return fail(kTooLarge, "larger than " + std::to_string(kMaxTxtFileBytes >> 20) + " MiB");
        }
        std::string bytes(static_cast<size_t>(info.st_size), '\0');
        const size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
        if (std::ferror(file.get())) {
            return fail(kReadFailed, std::strerror(errno));
        }
        bytes.resize(got);
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        // UTF-16 and UTF-32 are text, but not of the encodings read here;
        // their zero bytes would make them look binary below.
        const bool wideMark =
            (got >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF))) ||
            (got >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 0xFE && data[3] == 0xFF);
        if (wideMark) {
            return fail(kWideUnicode, "UTF-16 or UTF-32 text is not read yet");
        }
        const double share = TxtControlShare(data, got);
        if (share > kMaxTxtControlShare) {
            char percent[32];
            std::snprintf(percent, sizeof percent, "%.0f%%", share * 100 < 1 ? 1.0 : share * 100);
            return fail(kNotText, std::string("not a text file (") + percent + " of its bytes are control characters)");
        }
        if (!DecodeTxtBytes(data, got, m_text, &m_encoding)) {
            return fail(EngineResult::kOutOfMemory, "out of memory while decoding");
        }
        m_fileSize = got;
        return EngineResult::kOk;
    } catch (const std::bad_alloc&) {
        return fail(EngineResult::kOutOfMemory, "out of memory");
    }
}
