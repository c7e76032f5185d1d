/*
 * Locates and reads the layout engine's text resources. LayoutResourcePath builds a path,
 * ReadLayoutResourceText turns the file behind it into wide text, and SplitResourceLines cuts that
 * text into lines. An empty path stands for a missing root, and the reader answers it with false,
 * so the first two can be chained without a check between them. No state is kept between calls.
 */
#include "Engine/Layout/Text/LayoutResource.h"

#include <cstdint>
#include <memory>

#include "Engine/Base/Charset.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/Layout/LayoutResourceRoot.h"

std::wstring LayoutResourcePath(const wchar_t* relativePath)
{
    const wchar_t* root = GetLayoutResourceRoot();
    if (root == nullptr || *root == 0 || relativePath == nullptr) {
        return std::wstring();
    }
    return std::wstring(root) + relativePath;
}

bool ReadLayoutResourceText(const std::wstring& path, std::wstring& text)
{
    text.clear();
    if (path.empty()) {
        return false;
    }
    const EosFileStreamParam param{path.c_str(), 0};
    IEosStream* file = nullptr;
    if (CreateStream(&file, kEosStreamFile, &param, kEosOpenRead) != 0) {
        return false;
    }
    unsigned char* loaded = nullptr;
    int64_t length = 0;
    const int result = LoadStream(file, &loaded, &length);
    ReleaseStream(&file);
    // Ownership is taken before the result is checked, so the early returns below free the buffer
    // too. At least 4 bytes are required so that one remains after the three skipped.
    std::unique_ptr<unsigned char[]> held(loaded);
    if (result != 0 || length < 4) {
        return false;
    }
    const std::string bytes(reinterpret_cast<const char*>(loaded), static_cast<size_t>(length));
    // A zero byte would cut the conversion short; the files hold none.
    const std::string body = bytes.substr(3);
    if (body.find('\0') != std::string::npos) {
        return false;
    }
    std::unique_ptr<wchar_t[]> wide(MultiByteToWideAlloc(body.c_str(), kLayoutEncodingUTF8));
    if (!wide) {
        return false;
    }
    text.assign(wide.get());
    return true;
}

std::vector<std::wstring> SplitResourceLines(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        while (i < n && (text[i] == L'\r' || text[i] == L'\n')) {
            ++i;
        }
        const size_t start = i;
        while (i < n && text[i] != L'\r' && text[i] != L'\n') {
            ++i;
        }
        // Text ending in line ends reaches this point with i equal to start, and nothing is added:
        // "a\r\n\r\nb\n" gives "a" and "b".
        if (i > start) {
            lines.emplace_back(text, start, i - start);
        }
    }
    return lines;
}
