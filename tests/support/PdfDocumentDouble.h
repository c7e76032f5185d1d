// Stand-ins for a PDF document as the object model sees it: an owner that
// loads indirect objects from a table and holds a name pool, a reference
// visitor that records what it is given, and inline values for fixtures. Header-only: the PDF test
// executables link the PDF library themselves.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "Engine/PDF/Object/NamePool.h"
#include "Engine/PDF/Object/ObjectOwner.h"
#include "Engine/PDF/Object/PdfValue.h"
#include "Engine/PDF/Object/RefVisitor.h"

// Inline values for fixtures.
inline CDPKValue PdfInteger(int n)
{
    CDPKValue v;
    v.SetInteger(n);
    return v;
}
inline CDPKValue PdfName(const char* handle)
{
    CDPKValue v;
    v.SetName(handle);
    return v;
}
inline CDPKValue PdfRef(int number, int generation)
{
    CDPKValue v;
    v.SetRef(number, generation);
    return v;
}

class CPdfDocumentDouble final : public CDPKObjectOwner {
public:
    CPdfDocumentDouble() : m_pool(new CDPKNamePool) { m_pool->AddRef(); }
    ~CPdfDocumentDouble()
    {
        // The objects may hold pool handles and point back here.
        m_objects.clear();
        m_pool->Release();
    }
    CPdfDocumentDouble(const CPdfDocumentDouble&) = delete;
    CPdfDocumentDouble& operator=(const CPdfDocumentDouble&) = delete;

    void LoadObject(CDPKValue& out, int number, int generation) override
    {
        ++loads;
        const auto it = m_objects.find({number, generation});
        if (it == m_objects.end())
            out = CDPKValue::Null();
        else
            out = it->second;
    }
    CDPKNamePool* GetNamePool() override { return m_pool; }
    double GetSecurityVersion() override { return securityVersion; }
    int GetKeyLength() override { return keyLength; }
    void DecryptString(CDPKString& string, const uint8_t* key, int number, int generation) override
    {
        if (decrypt)
            decrypt(string, key, number, generation);
    }

    // Object number/generation loads as value.
    void Put(int number, int generation, const CDPKValue& value) { m_objects[{number, generation}] = value; }
    const char* Name(const char* text) { return m_pool->Intern(text); }

    int loads = 0;
    // The security state an encrypted document would have: strings go
    // through decrypt when it is set.
    double securityVersion = 0;
    int keyLength = 0;
    std::function<void(CDPKString&, const uint8_t*, int, int)> decrypt;

private:
    CDPKNamePool* m_pool;
    std::map<std::pair<int, int>, CDPKValue> m_objects;
};

class CRefVisitorDouble final : public CDPKRefVisitor {
public:
    explicit CRefVisitorDouble(CDPKObjectOwner* parser) : m_parser(parser) {}

    int Mark(int number, int generation) override
    {
        marked.push_back({number, generation});
        return m_seen.insert({number, generation}).second ? 1 : 0;
    }
    void Visit(const CDPKValue& value) override { visited.push_back(value); }
    CDPKObjectOwner* GetParser() override { return m_parser; }

    std::vector<std::pair<int, int>> marked;
    std::vector<CDPKValue> visited;

private:
    CDPKObjectOwner* m_parser;
    std::set<std::pair<int, int>> m_seen;
};
