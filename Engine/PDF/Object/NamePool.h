// CDPKNamePool: the names of one document that are not built in. Every PDF
// name is interned to one handle, a pointer to its NUL-terminated bytes, so
// two names are equal exactly when their handles are. Built-in names are
// found in the process-wide table first; any other name is copied into the
// pool once and that copy's pointer is its handle for the document's life.
//
// The pool is reference counted: the document's parser holds one reference
// and every lexer made for the document one more; the last Release frees the
// copies and the pool, which invalidates every pool handle of the document.
#pragma once

#include <cstdint>
#include <cstring>
#include <set>

class CDPKNamePool {
public:
    CDPKNamePool() = default;
    CDPKNamePool(const CDPKNamePool&) = delete;
    CDPKNamePool& operator=(const CDPKNamePool&) = delete;

    int AddRef() { return ++m_refCount; }
    // At 0 frees every copy and the pool itself (made with new) and returns 0.
    int Release();

    // The built-in handle for text, else the pool copy equal to text, else
    // the built-in empty name (also for null text).
    const char* Find(const char* text) const;
    // As Find, but a name found nowhere is copied into the pool. The empty
    // text is not a searched built-in name, so it gets a pool copy of its
    // own; only null text gives the built-in empty name, and so does a copy
    // that cannot be allocated.
    const char* Intern(const char* text);

    int GetCount() const { return static_cast<int>(m_names.size()); }

private:
    ~CDPKNamePool();

    struct TextLess {
        using is_transparent = void;
        bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
    };

    std::set<char*, TextLess> m_names;
    int32_t m_refCount = 0;
};
