/*
 * Keeps finished sheet parses and finds one again from the sheet's bytes. Find hashes the bytes
 * and compares the candidates in full; Add stores a recording in m_sheets, files its position in
 * m_byHash and charges its cost to m_used. HasRoomFor guards that budget.
 */
#include "Engine/EPUB/Style/ParsedSheets.h"

#include <cstring>
#include <functional>
#include <new>
#include <string_view>

#include "Engine/EPUB/Style/Style.h"

void EPKStyleDeleter::operator()(CEPKStyle* style) const { DestroyStyle(style); }

size_t CEPKParsedSheets::HashOf(const uint8_t* bytes, size_t length)
{
    return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(bytes), length));
}

const EPKParsedSheet* CEPKParsedSheets::Find(const uint8_t* bytes, size_t length) const
{
    if (bytes == nullptr || m_sheets.empty())
        return nullptr;
    // Equal hashes are only a hint: the bytes decide.
    for (auto [it, end] = m_byHash.equal_range(HashOf(bytes, length)); it != end; ++it) {
        const EPKParsedSheet& sheet = *m_sheets[it->second];
        if (sheet.Bytes.size() == length && (length == 0 || std::memcmp(sheet.Bytes.data(), bytes, length) == 0))
            return &sheet;
    }
    return nullptr;
}

bool CEPKParsedSheets::HasRoomFor(size_t length) const
{
    // SetLimit can drop the limit below m_used, so that is tested before the unsigned subtraction,
    // which would otherwise wrap to a huge allowance.
    return length <= m_limit && m_used <= m_limit && CostOf(length) <= m_limit - m_used;
}

void CEPKParsedSheets::Add(std::unique_ptr<EPKParsedSheet> sheet)
{
    if (sheet == nullptr || !sheet->Complete || !HasRoomFor(sheet->Bytes.size()))
        return;
    try {
        const size_t hash = HashOf(sheet->Bytes.data(), sheet->Bytes.size());
        m_sheets.push_back(std::move(sheet));
        try {
            m_byHash.emplace(hash, m_sheets.size() - 1);
        } catch (const std::bad_alloc&) {
            // Takes the sheet back out, so m_sheets holds no recording that the index cannot
            // reach.
            m_sheets.pop_back();
            return;
        }
        m_used += CostOf(m_sheets.back()->Bytes.size());
    } catch (const std::bad_alloc&) {
        // Not kept: the next copy is parsed.
    }
}
