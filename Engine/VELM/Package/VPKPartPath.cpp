#include "Engine/VELM/Package/VPKPartPath.h"

#include <string>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Package/VPKResult.h"

using namespace EngineResult;

namespace {

// Path normalisation shares the number of the part reading file.
constexpr int kVPKPartPathFile = EngineResult::LocationFile::kVPKPackageRead;
constexpr int kClimbAboveRoot = Location(kVPKPartPathFile, 901);

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

bool IsRejected(wchar_t c)
{
    switch (c) {
    case 0:
    case L'\t':
    case L'\n':
    case L'\r':
    case L'"':
    case L'|':
    case L'*':
    case L':':
    case L'<':
    case L'>':
    case L'?':
        return true;
    default:
        return false;
    }
}

// The component just completed at the end of out (which does not end with
// '/'): "." is dropped, ".." takes the component before it away too. Either
// way out ends with '/' afterwards; false for ".." at the root.
bool FinishComponent(std::wstring& out, bool* dotted)
{
    const size_t slash = out.rfind(L'/');
    const std::wstring component = out.substr(slash + 1);
    *dotted = component == L"." || component == L"..";
    if (!*dotted)
        return true;
    out.resize(slash + 1);
    if (component == L"..") {
        if (out.size() == 1)
            return false;
        const size_t before = out.rfind(L'/', out.size() - 2);
        out.resize(before + 1);
    }
    return true;
}

} // namespace

int NormalizePartPath(const CWideString& path, const CWideString& folder, CWideString* out)
{
    if (path.IsEmpty())
        return VPKResult::kBadPath;
    std::wstring input;
    input.reserve(static_cast<size_t>(path.GetLength()) +
                  static_cast<size_t>(folder.IsEmpty() ? 1 : folder.GetLength()));
    if (!IsSeparator(path[0]))
        input = folder.IsEmpty() ? L"/" : folder.GetString();
    input += path.GetString();
    if (input.size() >= static_cast<size_t>(kVPKMaxPartPath))
        return VPKResult::kBadPath;

    // Every part name read or written passes here: the result takes its
    // room once instead of growing a character at a time.
    std::wstring result;
    result.reserve(input.size() + 1);
    result = L"/";
    for (size_t i = 1; i < input.size(); ++i) {
        const wchar_t c = input[i];
        if (IsRejected(c))
            return VPKResult::kBadPath;
        if (IsSeparator(c)) {
            if (result.back() == L' ')
                return VPKResult::kBadPath;
            if (result.back() == L'/')
                continue;
            bool dotted = false;
            if (!FinishComponent(result, &dotted))
                return kClimbAboveRoot;
            if (!dotted)
                result += L'/';
            continue;
        }
        if (c == L' ' && result.back() == L'/')
            return VPKResult::kBadPath;
        result += c;
    }
    if (result.back() == L' ')
        return VPKResult::kBadPath;
    if (result.back() != L'/') {
        bool dotted = false;
        if (!FinishComponent(result, &dotted))
            return kClimbAboveRoot;
    }
    *out = result.c_str();
    return kOk;
}
