#include "Engine/Base/FilePath.h"

#include <string>

namespace {

bool IsSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

// The path built step by step as "/seg/seg": "." stays, ".." takes the last
// step back (and fails at the root), any other segment is appended. One
// string and no segment copies: every page of a book is joined this way.
class CPathSteps {
public:
    explicit CPathSteps(size_t room) { m_out.reserve(room); }

    void Step(const wchar_t* begin, size_t length)
    {
        if (length == 1 && begin[0] == L'.')
            return;
        if (length == 2 && begin[0] == L'.' && begin[1] == L'.') {
            if (m_out.empty())
                m_ok = false;
            else
                m_out.resize(m_out.rfind(L'/'));
            return;
        }
        m_out += L'/';
        m_out.append(begin, length);
    }

    // Each non-empty segment of text; answers how many there were, whether
    // the last was "." or "..", and whether text ends with a separator.
    size_t Walk(const wchar_t* text, bool* lastDots, bool* endsWithSeparator)
    {
        size_t count = 0;
        *lastDots = false;
        *endsWithSeparator = false;
        const wchar_t* p = text;
        while (*p != 0) {
            if (IsSeparator(*p)) {
                *endsWithSeparator = true;
                ++p;
                continue;
            }
            const wchar_t* begin = p;
            while (*p != 0 && !IsSeparator(*p))
                ++p;
            const size_t length = static_cast<size_t>(p - begin);
            Step(begin, length);
            ++count;
            *lastDots = begin[0] == L'.' && (length == 1 || (length == 2 && begin[1] == L'.'));
            *endsWithSeparator = false;
        }
        return count;
    }

    const std::wstring& Result()
    {
        if (m_out.empty())
            m_out = L"/";
        return m_out;
    }
    bool Ok() const { return m_ok; }

private:
    std::wstring m_out;
    bool m_ok = true;
};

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
    const bool fromRoot = IsSeparator(rel[0]);
    CPathSteps steps((fromRoot ? 0 : static_cast<size_t>(folder.GetLength())) +
                     static_cast<size_t>(relative.GetLength()) + 2);
    bool lastDots = false;
    bool endsWithSeparator = false;
    if (!fromRoot)
        steps.Walk(folder.GetString(), &lastDots, &endsWithSeparator);
    const size_t relSteps = steps.Walk(rel, &lastDots, &endsWithSeparator);
    // A relative path that ends in a separator, names nothing, or ends in
    // "." or ".." names a folder: the result ends with '/'.
    if (endsWithSeparator || relSteps == 0 || lastDots)
        steps.Step(rel, 0);
    const bool ok = steps.Ok();
    relative = steps.Result().c_str();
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
