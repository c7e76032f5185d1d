#include "Classes/Kit/Core/DocEngine.h"

#include "Platform/Foundation/Text.h"

#include <atomic>
#include <new>

namespace {

std::atomic<int> gOpenDocuments{0};

} // namespace

wchar_t* CMKDocEngine::allocWCharWithString(std::u16string_view text)
{
    // Converted straight into the engine's array: a pair makes one
    // character, so the text's length is enough.
    wchar_t* out = new (std::nothrow) wchar_t[text.size() + 1];
    if (out == nullptr)
        return nullptr;
    out[pf::ToWide(text, out)] = L'\0';
    return out;
}

void CMKDocEngine::deallocWChar(wchar_t* text) { delete[] text; }

void CMKDocEngine::documentOpened() { gOpenDocuments.fetch_add(1); }

void CMKDocEngine::documentClosed()
{
    // A close without an open is a caller's slip; the count never goes
    // below zero, so it cannot hold the engines up for good.
    int now = gOpenDocuments.load();
    while (now > 0 && !gOpenDocuments.compare_exchange_weak(now, now - 1)) {
    }
}

int CMKDocEngine::openDocumentCount() { return gOpenDocuments.load(); }
