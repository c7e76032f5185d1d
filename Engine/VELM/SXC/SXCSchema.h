// Binary schemas (".bsg"): the numbered declarations of elements, attributes
// and content groups that the binary XML form leaves out of its files, with
// value types and the content model. Loaded schemas are shared through a
// process-wide cache keyed by their 16-byte identifier.
//
// A schema is read completely and checked before anyone sees it: every count
// is held against the bytes that are left, and a schema that ends early is
// refused. Two schemas that carry the same identifier but different bytes
// (one book's own schema part against another's) are kept apart: a load
// always gets the schema of the bytes it read, never one that merely shares
// its identifier.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Base/ByteReader.h"

class ISXCStream;

// Declaration kinds.
constexpr int32_t kSXCAttribute = 1;
constexpr int32_t kSXCElement = 2;
constexpr int32_t kSXCSequence = 3;
constexpr int32_t kSXCChoice = 4;
constexpr int32_t kSXCAll = 5;

// Value types: 0 boolean, 1 integer, 2-3 floating point, 4-6 text; 7 and
// above carry no values.
constexpr int32_t kSXCTypeBoolean = 0;
constexpr int32_t kSXCTypeInteger = 1;
constexpr int32_t kSXCTypeDouble = 2;
constexpr int32_t kSXCTypeText = 4;

inline bool IsSXCTextType(int32_t type) { return type >= 4 && type <= 6; }

constexpr size_t kSXCSchemaIdSize = 16;
using SXCSchemaId = std::array<uint8_t, kSXCSchemaIdSize>;

// Offset of the identifier in a schema file (the header before it is not
// read).
constexpr int32_t kSXCSchemaIdOffset = 22;

struct SXCDecl {
    std::wstring name; // empty for groups
    int32_t kind = 0;
    int32_t valueType = kSXCTypeText;
    std::vector<const SXCDecl*> attributes;
    std::vector<const SXCDecl*> particles;
    int32_t optionalAttributeCount = -1;
    int32_t optionalParticleCount = -1;
    int32_t maxOccurs = 1; // -1 unbounded
    int32_t minOccurs = 1;
    bool mixed = false;
    int32_t index = 0;

    bool IsOptional() const { return minOccurs < 1; }
    bool HasParticles() const { return !particles.empty(); }
    int32_t ParticleCount() const { return static_cast<int32_t>(particles.size()); }
    int32_t AttributeCount() const { return static_cast<int32_t>(attributes.size()); }
    const SXCDecl* ParticleAt(int32_t position) const
    {
        return position >= 0 && position < ParticleCount() ? particles[static_cast<size_t>(position)] : nullptr;
    }
    int32_t OptionalAttributeCount() const { return optionalAttributeCount; }
    int32_t OptionalParticleCount() const { return optionalParticleCount; }
    // The structure stores a count before a particle's occurrences.
    bool IsCounted() const { return maxOccurs == -1 || (maxOccurs >= 2 && maxOccurs != minOccurs); }
};

class CSXCSchema {
public:
    // Parses the bytes of a schema file from the identifier on; null when
    // they do not hold a complete schema.
    static std::shared_ptr<const CSXCSchema> Parse(CByteSpan fromIdentifier);

    const SXCSchemaId& Id() const { return m_id; }
    int32_t RootCount() const { return static_cast<int32_t>(m_roots.size()); }
    const SXCDecl* RootAt(int32_t position) const
    {
        return position >= 0 && position < RootCount() ? m_roots[static_cast<size_t>(position)] : nullptr;
    }
    int32_t RootPosition(const SXCDecl* decl) const;
    const SXCDecl* FindRoot(std::wstring_view name) const;
    int32_t DeclCount() const { return static_cast<int32_t>(m_decls.size()); }
    const SXCDecl* DeclAt(int32_t index) const
    {
        return index >= 0 && index < DeclCount() ? &m_decls[static_cast<size_t>(index)] : nullptr;
    }

private:
    SXCSchemaId m_id{};
    std::vector<SXCDecl> m_decls;
    std::vector<const SXCDecl*> m_roots; // sorted by name
};

// A codec's hold on a cached schema.
class CSXCSchemaRef {
public:
    // Reads the schema from offset 22 of the stream. False without a stream
    // or when the bytes do not hold a complete schema (nothing is cached).
    bool LoadFromStream(ISXCStream* stream);
    // The same from a file opened read-only; false without a path or when
    // the file cannot be opened.
    bool LoadFromFile(const wchar_t* path);
    // Binds to the cached schema of the identifier. False when no schema of
    // that identifier is loaded, or when several different ones are, since
    // the identifier alone cannot say which one is meant.
    bool LoadById(const uint8_t* id);
    // The same from a whole schema file held in memory.
    bool LoadFromBytes(CByteSpan file);

    const uint8_t* Id() const { return m_id.data(); }
    const CSXCSchema* Schema() const { return m_schema.get(); }
    // -1 without a schema.
    int32_t RootCount() const { return m_schema ? m_schema->RootCount() : -1; }

private:
    bool LoadFromIdentifier(CByteSpan fromIdentifier);

    SXCSchemaId m_id{};
    std::shared_ptr<const CSXCSchema> m_schema;
};
