#include "Engine/Base/FilePath.h"

#include <string>
#include <vector>

namespace {

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

// Splits at every separator. Empty segments are dropped; with keepEmptyLast a
// trailing separator leaves one empty last segment.
void AppendSegments(std::vector<std::wstring>& segments, const wchar_t* text, bool keepEmptyLast)
{
    std::wstring current;
    bool endsWithSeparator = false;
    for (const wchar_t* p = text; *p != 0; ++p) {
        endsWithSeparator = IsSeparator(*p);
        if (endsWithSeparator) {
            if (!current.empty())
                segments.push_back(current);
            current.clear();
        } else {
            current.push_back(*p);
        }
    }
    if (!current.empty() || (keepEmptyLast && endsWithSeparator))
        segments.push_back(current);
}

// Index one past the last separator, 0 when there is none.
uint32_t FileNameStart(const CWideString& path)
{
    const wchar_t* text = path.GetString();
    uint32_t start = 0;
    for (uint32_t i = 0; text[i] != 0; ++i) {
        if (IsSeparator(text[i]))
            start = i + 1;
    }
    return start;
}

} // namespace

bool CombinePath(CWideString& relative, const CWideString& folder)
{
    const wchar_t* rel = relative.GetString();
    std::vector<std::wstring> segments;
    if (!IsSeparator(rel[0]))
        AppendSegments(segments, folder.GetString(), false);
    const size_t relStart = segments.size();
    AppendSegments(segments, rel, true);
    const bool relEmpty = segments.size() == relStart;
    if (relEmpty || segments.back() == L"." || segments.back() == L"..")
        segments.emplace_back();

    bool ok = true;
    std::vector<std::wstring> kept;
    for (const std::wstring& segment : segments) {
        if (segment == L".")
            continue;
        if (segment == L"..") {
            if (kept.empty())
                ok = false;
            else
                kept.pop_back();
            continue;
        }
        kept.push_back(segment);
    }

    std::wstring joined = L"/";
    for (size_t i = 0; i < kept.size(); ++i) {
        if (i > 0)
            joined += L'/';
        joined += kept[i];
    }
    relative = joined.c_str();
    return ok;
}

void GetFileExtension(const CWideString& path, CWideString& out)
{
    const int dot = path.ReverseFind(L'.');
    if (dot >= 0)
        out = path.Mid(static_cast<uint32_t>(dot) + 1, static_cast<uint32_t>(path.GetLength()));
}

void GetParentFolder(const CWideString& path, CWideString& out)
{
    if (path.IsEmpty())
        return;
    const uint32_t start = FileNameStart(path);
    if (start == 0)
        out = L"/";
    else
        out = path.Left(start);
}

void ReplaceParentFolder(CWideString& out, const CWideString& path, const CWideString& folder)
{
    if (folder.IsEmpty()) {
        out = path;
        return;
    }
    const uint32_t start = FileNameStart(path);
    CWideString result = folder;
    if (folder.GetAt(static_cast<uint32_t>(folder.GetLength()) - 1) != L'/')
        result.AppendChar(L'/');
    result.Append(path.GetString() + start);
    out = result;
}
