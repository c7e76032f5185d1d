// The binding schemas of one pair of format version and profile, kept by a
// process-wide registry for the life of the process. The tree of each part
// type is built on first request and only read afterwards; the registry and
// every first build run under one process-wide lock, since catalog and
// pagination threads open parts of other books at the same time.
#pragma once

#include <cstdint>

class CXEKElementDesc;

class CXEKSchemaSet {
public:
    // The set of the pair, made on first request; null without memory.
    static CXEKSchemaSet* Get(int32_t version, int32_t profile);
    // The root "__main" with only the three header attributes, for reading
    // the version and profile of a package before its set is known.
    static const CXEKElementDesc* GetMainHeaderSchema();

    // The root descriptors of the part types; a part type newer than the
    // set's version gives the null element, which matches no root. Null when
    // building ran out of memory.
    const CXEKElementDesc* GetMainSchema();
    const CXEKElementDesc* GetDocumentSchema();
    // The Document part's outline alone, bound onto a loaded document.
    const CXEKElementDesc* GetDocumentOutlineSchema();
    // The Document part's page list alone, onto a document of its own.
    const CXEKElementDesc* GetDocumentPagesSchema();
    const CXEKElementDesc* GetPageSchema();
    const CXEKElementDesc* GetStyleTableSchema();
    const CXEKElementDesc* GetFormsSchema();
    const CXEKElementDesc* GetStorySchema();
    const CXEKElementDesc* GetSignatureSchema();
    const CXEKElementDesc* GetSecuritySchema();
    const CXEKElementDesc* GetResSchema();

    int32_t GetVersion() const { return m_version; }
    int32_t GetProfile() const { return m_profile; }

    CXEKSchemaSet(int32_t version, int32_t profile) : m_version(version), m_profile(profile) {}
    ~CXEKSchemaSet();
    CXEKSchemaSet(const CXEKSchemaSet&) = delete;
    CXEKSchemaSet& operator=(const CXEKSchemaSet&) = delete;

    // For the builders, under the build lock: the shared Action and Layer
    // elements of this set, built on first use.
    CXEKElementDesc* CachedActionElement();
    CXEKElementDesc* CachedLayerElement();

private:
    enum Root {
        kMainRoot,
        kDocumentRoot,
        kDocumentOutlineRoot,
        kDocumentPagesRoot,
        kPageRoot,
        kStyleTableRoot,
        kFormsRoot,
        kStoryRoot,
        kSignatureRoot,
        kSecurityRoot,
        kResRoot,
        kRootCount
    };
    const CXEKElementDesc* GetRoot(Root which);

    int32_t m_version;
    int32_t m_profile;
    CXEKElementDesc* m_roots[kRootCount] = {};
    CXEKElementDesc* m_action = nullptr;
    CXEKElementDesc* m_layer = nullptr;
};
