// Builds binary schema files (".bsg") from the format's table: 22 header
// bytes, the 16-byte identifier, the declaration records and the roots.
// Declarations are numbered in the order they are added; attributes and
// particles may refer forwards. Every field can be given a hostile value.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

using SxcBytes = std::vector<uint8_t>;
using SxcId = std::array<uint8_t, 16>;

// An identifier whose bytes are seed, seed + 1, ...
SxcId SxcTestId(uint8_t seed);

class SxcSchemaBuilder {
public:
    static constexpr int kAttribute = 1;
    static constexpr int kElement = 2;
    static constexpr int kSequence = 3;
    static constexpr int kChoice = 4;
    static constexpr int kAll = 5;

    explicit SxcSchemaBuilder(SxcId id = SxcTestId(1)) : m_id(id) {}

    int Attribute(const std::string& name, int valueType, bool required);
    int Element(const std::string& name, int valueType = 4, int32_t minOccurs = 1, int32_t maxOccurs = 1,
                bool mixed = false);
    int Group(int kind, int32_t minOccurs = 1, int32_t maxOccurs = 1);
    SxcSchemaBuilder& Attributes(int decl, std::vector<int32_t> attributes);
    SxcSchemaBuilder& Particles(int decl, std::vector<int32_t> particles);
    SxcSchemaBuilder& Roots(std::vector<int32_t> roots);
    // Hostile forms: a stored declaration count other than the real one,
    // a stored name length other than the name's.
    SxcSchemaBuilder& DeclCount(int32_t count);
    SxcSchemaBuilder& NameLength(int decl, int32_t length);

    const SxcId& Id() const { return m_id; }
    SxcBytes Bytes() const;

private:
    struct Decl {
        int kind = 0;
        std::u16string name;
        int valueType = 4;
        bool required = false;
        int32_t minOccurs = 1;
        int32_t maxOccurs = 1;
        bool mixed = false;
        std::vector<int32_t> attributes;
        std::vector<int32_t> particles;
        int32_t nameLength = -1; // -1: the name's
    };
    SxcId m_id;
    std::vector<Decl> m_decls;
    std::vector<int32_t> m_roots;
    int32_t m_declCount = -1;
};
