/*
 * Keeps a font cache's open flag and working directory; Open just sets the flag, so it cannot fail
 * here.
 */
#include "Engine/VELM/PageContent/FontManager.h"

#include <new>

CXEKFontCache::~CXEKFontCache() = default;

CXEKFontCache* CXEKFontCache::Create() { return new (std::nothrow) CXEKFontCache(); }

int CXEKFontCache::Open()
{
    m_open = true;
    return 0;
}

void CXEKFontCache::Close() { m_open = false; }

void CXEKFontCache::PassContextValue(const wchar_t* workingDirectory) { m_workingDirectory = workingDirectory; }
