/*
 * Gathers schema declarations in memory and writes them out as binary in one pass at the end. Each
 * adding call returns the index of its declaration, which the linking calls and the root list then
 * use, so links can be set once both ends exist. Indices, kinds and counts are not validated on
 * the way and go out as given.
 */
#include "support/velm/SxcSchemaBuilder.h"

#include "tools/gen/books/ByteBuilder.h"

// Bytes wrap at 256: seed 250 gives 250 to 255, then 0 to 9.
SxcId SxcTestId(uint8_t seed)
{
    SxcId id{};
    for (size_t i = 0; i < id.size(); ++i)
        id[i] = static_cast<uint8_t>(seed + i);
    return id;
}

int SxcSchemaBuilder::Attribute(const std::string& name, int valueType, bool required)
{
    Decl d;
    d.kind = kAttribute;
    // Widens each char to one UTF-16 unit and decodes nothing, so names have to be plain ASCII.
    d.name.assign(name.begin(), name.end());
    d.valueType = valueType;
    d.required = required;
    m_decls.push_back(d);
    return static_cast<int>(m_decls.size()) - 1;
}

int SxcSchemaBuilder::Element(const std::string& name, int valueType, int32_t minOccurs, int32_t maxOccurs, bool mixed)
{
    Decl d;
    d.kind = kElement;
    d.name.assign(name.begin(), name.end());
    d.valueType = valueType;
    d.minOccurs = minOccurs;
    d.maxOccurs = maxOccurs;
    d.mixed = mixed;
    m_decls.push_back(d);
    return static_cast<int>(m_decls.size()) - 1;
}

int SxcSchemaBuilder::Group(int kind, int32_t minOccurs, int32_t maxOccurs)
{
    Decl d;
    d.kind = kind;
    d.minOccurs = minOccurs;
    d.maxOccurs = maxOccurs;
    m_decls.push_back(d);
    return static_cast<int>(m_decls.size()) - 1;
}

SxcSchemaBuilder& SxcSchemaBuilder::Attributes(int decl, std::vector<int32_t> attributes)
{
    // Replaces the whole list instead of adding to it. decl must be an index returned earlier, as
    // it is not range-checked.
    m_decls[static_cast<size_t>(decl)].attributes = std::move(attributes);
    return *this;
}

SxcSchemaBuilder& SxcSchemaBuilder::Particles(int decl, std::vector<int32_t> particles)
{
    m_decls[static_cast<size_t>(decl)].particles = std::move(particles);
    return *this;
}

SxcSchemaBuilder& SxcSchemaBuilder::Roots(std::vector<int32_t> roots)
{
    m_roots = std::move(roots);
    return *this;
}

SxcSchemaBuilder& SxcSchemaBuilder::DeclCount(int32_t count)
{
    m_declCount = count;
    return *this;
}

SxcSchemaBuilder& SxcSchemaBuilder::NameLength(int decl, int32_t length)
{
    m_decls[static_cast<size_t>(decl)].nameLength = length;
    return *this;
}

SxcBytes SxcSchemaBuilder::Bytes() const
{
    ByteBuilder b;
    // The text has 15 characters, so 7 zeros fill the header up to 22 bytes.
    b.Text("BSG test schema").Zeros(22 - 15);
    b.Raw(m_id.data(), m_id.size());
    // -1 selects the real count and is the one value that cannot be forced; 0 or -2 are stored as
    // they are.
    b.I32(m_declCount >= 0 || m_declCount < -1 ? m_declCount : static_cast<int32_t>(m_decls.size()));
    for (const Decl& d : m_decls) {
        b.U8(static_cast<uint32_t>(d.kind));
        if (d.kind == kAttribute || d.kind == kElement) {
            // Unlike the count, every negative length falls back to the real one. A forced length
            // changes just this number: the name's units still follow in full.
            b.I32(d.nameLength >= 0 ? d.nameLength : static_cast<int32_t>(d.name.size()));
            for (char16_t c : d.name)
                b.U16(c);
            b.U8(static_cast<uint32_t>(d.valueType));
        }
        if (d.kind == kAttribute) {
            b.U8(d.required ? 1 : 0);
        } else {
            b.I32(d.minOccurs);
            b.I32(d.maxOccurs);
        }
        // Attributes set on a group, like particles set on an attribute, are left out of the
        // output.
        if (d.kind == kElement) {
            b.U8(d.mixed ? 1 : 0);
            b.I32(static_cast<int32_t>(d.attributes.size()));
            for (int32_t a : d.attributes)
                b.I32(a);
        }
        if (d.kind != kAttribute) {
            b.I32(static_cast<int32_t>(d.particles.size()));
            for (int32_t p : d.particles)
                b.I32(p);
        }
    }
    b.I32(static_cast<int32_t>(m_roots.size()));
    for (int32_t r : m_roots)
        b.I32(r);
    return b.Bytes();
}
