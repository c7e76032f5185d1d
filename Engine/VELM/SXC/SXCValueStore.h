// The value side of the encoder: one container per declaration, in
// ascending declaration index, holding its values in document order coded by
// the declaration's value type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/VELM/SXC/SXCByteChain.h"

struct SXCDecl;

class CSXCValueStore {
public:
    explicit CSXCValueStore(int32_t declCount);

    // Appends the value of UTF-8 text: boolean one byte (1 for "true" or "1"
    // ignoring case), integer four bytes (decimal as atoi reads it), floating
    // point eight bytes (as atof reads it), text its bytes unterminated.
    void Record(const SXCDecl* decl, const char* text, size_t length);
    // Ends a text value with a 0 byte; for other types only creates the
    // container.
    void Terminate(const SXCDecl* decl);
    bool Empty() const { return m_used == 0; }
    // The container of a declaration; null when nothing was recorded.
    const CSXCByteChain* ContainerOf(int32_t index) const
    {
        return index >= 0 && static_cast<size_t>(index) < m_containers.size()
                   ? m_containers[static_cast<size_t>(index)].get()
                   : nullptr;
    }
    int32_t DeclCount() const { return static_cast<int32_t>(m_containers.size()); }

private:
    CSXCByteChain* Container(const SXCDecl* decl);

    std::vector<std::unique_ptr<CSXCByteChain>> m_containers;
    size_t m_used = 0;
};
