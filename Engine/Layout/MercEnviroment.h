// The character-class environment every processor embeds: the marks that
// must not begin or end a line and the full-width punctuation whose advance
// the layout may compress.
#pragma once

#include <string>

class CMercEnviroment {
public:
    CMercEnviroment();

    bool IsLineEndForbidden(wchar_t ch) const;
    bool IsSqueezable(wchar_t ch) const;

    const std::wstring& LineStartSet() const { return m_lineStart; }
    const std::wstring& LineEndSet() const { return m_lineEnd; }
    const std::wstring& SqueezeSet() const { return m_squeeze; }

private:
    std::wstring m_lineStart;
    std::wstring m_lineEnd;
    std::wstring m_squeeze;
};
