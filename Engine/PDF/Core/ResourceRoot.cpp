/*
 * Turns resource names into full paths under the engine's resource root. DPKResourcePath takes the
 * published locator, has its root object write the folder into a buffer and appends the relative
 * name. An empty string is the answer to every failure.
 */
#include "Engine/PDF/Core/ResourceRoot.h"

#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "Engine/Base/EngineFolders.h"

namespace {

std::atomic<CDPKResourceLocator*> g_locator{nullptr};

void CopyTruncated(const std::string& text, int size, char* buffer)
{
    // One byte is kept for the terminator, so size must be at least 1; a size of 4 turns "abcdef"
    // into "abc".
    size_t n = text.size() < size_t(size - 1) ? text.size() : size_t(size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

} // namespace

void CDPKResourceRoot::GetRoot(int size, char* buffer) const
{
    if (buffer == nullptr || size < 1)
        return;
    // A root set on this object wins over the engines' shared one.
    const char* root = m_root.Narrow();
    if (root == nullptr)
        root = EngineResourceRootNarrow();
    // Without either root, the working directory as it is at each call.
    CopyTruncated(root != nullptr ? std::string(root) : CResourceRoot::CurrentDirectory(), size, buffer);
}

void CDPKResourceRoot::SetRoot(const char* root)
{
    // Null and "" both clear the object's own root, which brings the fallbacks in GetRoot back.
    if (root == nullptr || *root == 0)
        m_root.Clear();
    else
        m_root.FillNarrow(root, CResourceRoot::Separator::kAsGiven);
}

CDPKResourceLocator::CDPKResourceLocator() : m_root(new (std::nothrow) CDPKResourceRoot) {}

CDPKResourceLocator::~CDPKResourceLocator() { delete m_root; }

CDPKResourceLocator* DPKCreateResourceLocator()
{
    auto* locator = new (std::nothrow) CDPKResourceLocator;
    // The constructor cannot report a failed root allocation, so it is checked here and a
    // half-made locator is never returned.
    if (locator != nullptr && locator->Root() == nullptr) {
        delete locator;
        return nullptr;
    }
    return locator;
}

CDPKResourceLocator* DPKGetResourceLocator() { return g_locator.load(std::memory_order_acquire); }

// Only swaps the pointer: a replaced locator is not deleted, so the caller must fetch it first.
// Release pairs with the acquire in the getter, so a reader sees the locator fully built.
void DPKSetResourceLocator(CDPKResourceLocator* locator) { g_locator.store(locator, std::memory_order_release); }

std::string DPKResourcePath(const char* relative)
{
    CDPKResourceLocator* locator = DPKGetResourceLocator();
    if (locator == nullptr || locator->Root() == nullptr || relative == nullptr)
        return {};
    std::vector<char> root(kDPKMaxResourcePath, '\0');
    locator->Root()->GetRoot(kDPKMaxResourcePath, root.data());
    size_t rootLength = std::strlen(root.data());
    // A root that filled the buffer may have been cut short: no path from it.
    if (rootLength == 0 || rootLength + 1 >= size_t(kDPKMaxResourcePath))
        return {};
    std::string path(root.data(), rootLength);
    // No separator is put in between: "/a/" and "Resource/x" give "/a/Resource/x", while "/a"
    // would give "/aResource/x".
    path += relative;
    if (path.size() >= size_t(kDPKMaxResourcePath))
        return {};
    return path;
}
