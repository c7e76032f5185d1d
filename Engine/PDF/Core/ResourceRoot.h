// The folder the PDF engine's data files (CMaps, code tables, the CMYK table)
// are read from. One locator lives from engine start-up to shutdown; every
// resource path is its root followed directly by a relative path such as
// "Resource/CodeConvert/DocEncoding.dat", so a root ends with '/'.
#pragma once

#include <string>

#include "Engine/Base/ResourceRoot.h"

class CDPKResourceRoot {
public:
    CDPKResourceRoot() = default;
    CDPKResourceRoot(const CDPKResourceRoot&) = delete;
    CDPKResourceRoot& operator=(const CDPKResourceRoot&) = delete;
    virtual ~CDPKResourceRoot() = default;

    // Copies the root into buffer: at most size - 1 bytes and a terminating
    // NUL. A root set on this object wins; without one, the engines' shared
    // resource root (Engine/Base/EngineFolders.h), which the engine's own
    // locator reads; without that, the process's working directory with a
    // '/' after it so that relative resource paths join onto it.
    virtual void GetRoot(int size, char* buffer) const;
    virtual void SetRoot(const char* root);

private:
    CResourceRoot m_root;
};

class CDPKResourceLocator {
public:
    CDPKResourceLocator();
    virtual ~CDPKResourceLocator();
    CDPKResourceLocator(const CDPKResourceLocator&) = delete;
    CDPKResourceLocator& operator=(const CDPKResourceLocator&) = delete;

    CDPKResourceRoot* Root() const { return m_root; }

private:
    CDPKResourceRoot* m_root;
};

// A new locator holding an empty root; null when memory runs out.
CDPKResourceLocator* DPKCreateResourceLocator();

// The engine's locator, set by DPKInit and cleared by DPKDestroy.
CDPKResourceLocator* DPKGetResourceLocator();
void DPKSetResourceLocator(CDPKResourceLocator* locator);

// Largest root the resource loaders take (the platform's path limit).
constexpr int kDPKMaxResourcePath = 4096;

// The engine's root followed by relative; empty when there is no locator, the
// root is empty or the joined path would not fit kDPKMaxResourcePath.
std::string DPKResourcePath(const char* relative);
