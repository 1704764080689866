// A list of contacts as a search of the contact store gives it: either rows
// read out whole, or the rows' ids, each row read from the store when the
// list is asked for it. A search over a whole address book can find
// thousands of contacts while a list window draws eight; only the rows
// around those are read (and converted to GBK).
//
// Rows are read a few at a time, around the one asked for, and kept until
// the list asks for one farther away. A row read later than the search shows
// the contact as it is then; a contact deleted in between is no row (Row
// gives nothing), while Count stays what the search found.
#pragma once

#include "store/TContact.h"

#include <cstdint>
#include <optional>
#include <vector>

class ContactList {
public:
    ContactList() = default;
    static ContactList OfRows(std::vector<TContact> rows);
    // rowids: in list order.
    static ContactList OfRowids(std::vector<std::int64_t> rowids);

    int Count() const;
    // Rows are read from the store as they are asked for (else they were read out whole).
    bool ReadsOnDemand() const { return m_byRowid; }
    // The contact at index; nothing for an index out of range or a contact gone from the store.
    std::optional<TContact> Row(int index) const;
    // Every row there is, in list order.
    std::vector<TContact> ReadAll() const;

private:
    static constexpr int kBlock = 16; // rows read at once, around the one asked for

    bool m_byRowid = false;
    std::vector<TContact> m_rows;       // read out whole
    std::vector<std::int64_t> m_rowids; // or read on demand: the rows' ids
    mutable int m_blockStart = 0;       // index of m_block's first row
    mutable std::vector<std::optional<TContact>> m_block; // the rows read last
};
