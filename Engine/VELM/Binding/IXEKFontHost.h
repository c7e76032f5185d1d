// What the document context asks of the font cache it owns. The font cache
// belongs to the page content, above the binding, so whoever opens the
// context (the document, the text renderer) registers a host that makes,
// opens and frees it.
#pragma once

class CXEKDocContext;
class CXEKFontCache;

class IXEKFontHost {
public:
    // A new font cache with the context as its owner; null out of memory.
    virtual CXEKFontCache* MakeFontCache(CXEKDocContext* owner) = 0;
    // Opens the cache and, once it is open, hands it the working directory:
    // 0 or the opening's failure.
    virtual int OpenFontCache(CXEKFontCache* cache, const wchar_t* workingDirectory) = 0;
    // Closes the cache when it is open and frees it.
    virtual void FreeFontCache(CXEKFontCache* cache) = 0;

protected:
    ~IXEKFontHost() = default;
};
