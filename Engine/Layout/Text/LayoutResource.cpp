#include "Engine/Layout/Text/LayoutResource.h"

#include <cstdio>
#include <memory>

#include "Engine/Base/Charset.h"
#include "Engine/Layout/LayoutEngine.h"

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
    std::unique_ptr<char[]> narrow(WideToMultiByteAlloc(path.c_str(), 0));
    if (!narrow) {
        return false;
    }
    std::FILE* f = std::fopen(narrow.get(), "rb");
    if (f == nullptr) {
        return false;
    }
    std::string bytes;
    char buf[65536];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        bytes.append(buf, n);
    }
    const bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (readError || bytes.size() < 4) {
        return false;
    }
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
        if (i > start) {
            lines.emplace_back(text, start, i - start);
        }
    }
    return lines;
}
