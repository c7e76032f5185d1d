// Stand-ins for a PDF document as the object model sees it: a parser that
// loads indirect objects from a table, holds a name pool and answers the
// security questions of stream decoding as a test sets them, a reference
// visitor that records what it is given, and values for fixtures.
// Header-only: the PDF test executables link the PDF library themselves.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/NamePool.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfValue.h"
#include "Engine/PDF/Object/RefVisitor.h"
#include "Engine/PDF/Parser/Parser.h"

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
inline CDPKValue PdfBool(bool b)
{
    CDPKValue v;
    v.SetBool(b);
    return v;
}

class CPdfDocumentDouble final : public CDPKParser {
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
    CFontCache* GetFontCache() override { return fontCache; }

    bool IsSecurityActive() override { return securityActive; }
    bool IsStreamEncrypted(const CDPKDict& dictionary) override
    {
        return encryptMetadata || !dictionary.HasType(DPKNames::Metadata);
    }
    double GetSecurityVersion() override { return securityVersion; }
    int GetKeyLength() override { return keyBits; }
    const char* GetStmFName() override { return stmF.c_str(); }
    const char* GetStrFName() override { return strF.c_str(); }
    CDPKCryptFilter* FindCryptFilter(const char* name) override
    {
        lookedUp.push_back(name != nullptr ? name : "");
        return makeCryptFilter ? makeCryptFilter(name) : nullptr;
    }
    void SetObjectKey(CDPKRawStream* window, const uint8_t* key, int number, int generation, int keyBits) override
    {
        objectKeys.push_back({window, std::vector<uint8_t>(key, key + keyBits / 8), number, generation, keyBits});
    }

    // Object number/generation loads as value.
    void Put(int number, int generation, const CDPKValue& value) { m_objects[{number, generation}] = value; }
    // Forgets every object (objects that hold windows on a file go before
    // the file does).
    void Clear() { m_objects.clear(); }
    const char* Name(const char* text) { return m_pool->Intern(text); }
    CDPKValue NameValue(const char* text) { return PdfName(Name(text)); }
    // A direct dictionary of this document with the entries given (keys as
    // text).
    CDPKValue Dict(std::initializer_list<std::pair<const char*, CDPKValue>> entries)
    {
        CDPKValue dict;
        CDPKDict::Create(dict, this, 0, 0, 0);
        for (const auto& entry : entries)
            dict.GetDict()->Set(Name(entry.first), entry.second);
        return dict;
    }
    // An indirect dictionary, number/generation, that loads through Put; the
    // returned handle is the stored object.
    CDPKValue IndirectDict(int number, int generation,
                           std::initializer_list<std::pair<const char*, CDPKValue>> entries)
    {
        CDPKValue dict;
        CDPKDict::Create(dict, this, 1, number, generation);
        for (const auto& entry : entries)
            dict.GetDict()->Set(Name(entry.first), entry.second);
        Put(number, generation, dict);
        return dict;
    }
    CDPKValue Array(std::initializer_list<CDPKValue> elements)
    {
        CDPKValue array;
        CDPKArray::Create(array, this, 0, 0, 0);
        for (const CDPKValue& element : elements)
            array.GetArray()->Append(element);
        return array;
    }

    int loads = 0;
    // The font cache the document's fonts register with (not owned).
    CFontCache* fontCache = nullptr;

    // Security answers for string and stream decryption.
    bool securityActive = false;
    // EncryptMetadata: false leaves the metadata stream in the clear.
    bool encryptMetadata = true;
    double securityVersion = 0;
    int keyBits = 0;
    std::string stmF = "Identity";
    std::string strF = "Identity";
    // Makes the crypt filter FindCryptFilter hands out (null: none).
    std::function<CDPKCryptFilter*(const char* name)> makeCryptFilter;
    std::vector<std::string> lookedUp;
    struct ObjectKey {
        CDPKRawStream* window;
        std::vector<uint8_t> key;
        int number;
        int generation;
        int keyBits;
    };
    std::vector<ObjectKey> objectKeys;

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
