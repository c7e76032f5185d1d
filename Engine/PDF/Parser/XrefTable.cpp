/*
 * Serves object numbers below the dense part's length from the array and higher ones from the map,
 * so every change of length has to treat both parts.
 */
#include "Engine/PDF/Parser/XrefTable.h"

#include <algorithm>

void CDPKXrefTable::clear()
{
    m_size = 0;
    m_dense.clear();
    m_dense.shrink_to_fit();
    m_sparse.clear();
}

void CDPKXrefTable::assign(size_t n)
{
    clear();
    resize(n);
}

void CDPKXrefTable::resize(size_t n)
{
    m_size = n;
    m_dense.resize(std::min(n, m_denseLimit));
    m_sparse.erase(m_sparse.lower_bound(n), m_sparse.end());
}

DPKXrefEntry& CDPKXrefTable::operator[](size_t i)
{
    if (i < m_dense.size())
        return m_dense[i];
    // With a dense part of 100, asking for 5000 makes entry 5000 here.
    return m_sparse[i];
}

const DPKXrefEntry& CDPKXrefTable::operator[](size_t i) const
{
    static const DPKXrefEntry unset;
    if (i < m_dense.size())
        return m_dense[i];
    const auto found = m_sparse.find(i);
    return found != m_sparse.end() ? found->second : unset;
}
