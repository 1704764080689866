#include "store/ContactList.h"

#include "store/zqcontact_internal.h"

#include <algorithm>

ContactList ContactList::OfRows(std::vector<TContact> rows)
{
    ContactList list;
    list.m_rows = std::move(rows);
    return list;
}

ContactList ContactList::OfRowids(std::vector<std::int64_t> rowids)
{
    ContactList list;
    list.m_byRowid = true;
    list.m_rowids = std::move(rowids);
    return list;
}

int ContactList::Count() const
{
    return static_cast<int>(m_byRowid ? m_rowids.size() : m_rows.size());
}

std::optional<TContact> ContactList::Row(int index) const
{
    if (index < 0 || index >= Count())
        return std::nullopt;
    if (!m_byRowid)
        return m_rows[static_cast<size_t>(index)];
    if (index < m_blockStart || index >= m_blockStart + static_cast<int>(m_block.size())) {
        // A list draws from the top down and scrolls a row at a time either way:
        // read a few rows before the one asked for and more after it.
        m_blockStart = std::max(0, index - kBlock / 4);
        const size_t n = std::min<size_t>(kBlock, m_rowids.size() - static_cast<size_t>(m_blockStart));
        zqcontact_read_rowids(m_rowids.data() + m_blockStart, n, m_block);
    }
    return m_block[static_cast<size_t>(index - m_blockStart)];
}

std::vector<TContact> ContactList::ReadAll() const
{
    if (!m_byRowid)
        return m_rows;
    std::vector<std::optional<TContact>> rows;
    zqcontact_read_rowids(m_rowids.data(), m_rowids.size(), rows);
    std::vector<TContact> all;
    all.reserve(rows.size());
    for (auto& row : rows)
        if (row)
            all.push_back(std::move(*row));
    return all;
}
