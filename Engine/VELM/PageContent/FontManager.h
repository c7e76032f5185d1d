// The font manager of one VELM document: whether its font engine is open and
// the working directory the document context hands it. The context makes,
// opens and closes it; faces and their glyphs are not kept here yet.
#pragma once

#include "Engine/Base/WideString.h"

class CXEKDocContext;

class CXEKFontCache {
public:
    CXEKFontCache() = default;
    virtual ~CXEKFontCache();
    CXEKFontCache(const CXEKFontCache&) = delete;
    CXEKFontCache& operator=(const CXEKFontCache&) = delete;

    // A new, closed cache; null without memory.
    static CXEKFontCache* Create();
    // 0, or a status code.
    virtual int Open();
    virtual void Close();
    bool IsOpen() const { return m_open; }
    void PassContextValue(const wchar_t* workingDirectory);
    const CWideString& GetWorkingDirectory() const { return m_workingDirectory; }

    CXEKDocContext* owner = nullptr;

private:
    bool m_open = false;
    CWideString m_workingDirectory;
};
