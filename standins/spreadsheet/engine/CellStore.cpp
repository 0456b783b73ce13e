/*
 * Finds, inserts and removes cells in a tree of rows, each row a vector sorted by column. A row
 * lookup asks the page table first and falls back to the tree's lower_bound. Inside a row, the
 * lookup first guesses the slot from the distance to the row's first column and only then
 * binary-searches. An iterator is a tree node plus an index into that row's vector, and boundOf
 * turns a position into that pair. Inserts go through rowForInsert, which makes and indexes new
 * rows. An erase drops a row and its index entry when the row's last cell goes, so iteration never
 * meets an empty row. size_ counts cells over all rows and changes on each insert and erase.
 */
#include "CellStore.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace spreadsheet {

// A row of 600 lives on page 2 at slot 88. Rows outside the indexed range, pages never made and
// empty slots all give nullopt, and the caller then searches the tree.
std::optional<CellStore::RowMap::iterator> CellStore::RowIndex::find(int32_t row) const {
    if (row < 0 || row >= kIndexedRows) {
        return std::nullopt;
    }
    const auto page = static_cast<size_t>(row / kPageRows);
    if (page >= pages_.size() || !pages_[page]) {
        return std::nullopt;
    }
    return (*pages_[page])[static_cast<size_t>(row % kPageRows)];
}

// pages_ grows far enough to reach the page, but only that page is allocated. Adding row 600 to an
// empty index makes three slots and one page; pages 0 and 1 stay null.
void CellStore::RowIndex::add(int32_t row, RowMap::iterator node) {
    if (row < 0 || row >= kIndexedRows) {
        return;
    }
    const auto page = static_cast<size_t>(row / kPageRows);
    if (page >= pages_.size()) {
        pages_.resize(page + 1);
    }
    if (!pages_[page]) {
        pages_[page] = std::make_unique<Page>();
    }
    (*pages_[page])[static_cast<size_t>(row % kPageRows)] = node;
}

// Only the slot is cleared; the page stays allocated even when all of its slots are empty.
void CellStore::RowIndex::remove(int32_t row) {
    if (row < 0 || row >= kIndexedRows) {
        return;
    }
    const auto page = static_cast<size_t>(row / kPageRows);
    if (page < pages_.size() && pages_[page]) {
        (*pages_[page])[static_cast<size_t>(row % kPageRows)].reset();
    }
}

// A copy's index points into the copy's own tree.
CellStore::CellStore(const CellStore& other) : rows_(other.rows_), size_(other.size_) {
    // The member list leaves index_ empty, so it is rebuilt here from every row of the new tree.
    indexAllRows();
}

CellStore& CellStore::operator=(const CellStore& other) {
    if (this != &other) {
        // The copy is made before anything changes, so a throwing copy leaves *this as it was. The
        // move then keeps the copy's index pointing at nodes that *this now owns.
        CellStore copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void CellStore::indexAllRows() {
    index_.clear();
    for (auto row = rows_.begin(); row != rows_.end(); ++row) {
        index_.add(row->first, row);
    }
}

CellStore::RowMap::const_iterator CellStore::rowAtOrAfter(int32_t row) const {
    // Only an indexed row that is present is returned directly. Anything else, including a missing
    // row, takes the tree's lower_bound, which may be a later row or end().
    if (const auto found = index_.find(row)) {
        return *found;
    }
    return rows_.lower_bound(row);
}

CellStore::RowMap::iterator CellStore::rowAtOrAfter(int32_t row) {
    if (const auto found = index_.find(row)) {
        return *found;
    }
    return rows_.lower_bound(row);
}

CellStore::Row::const_iterator CellStore::columnAtOrAfter(const Row& row, int32_t column) {
    // Rows are mostly runs of adjacent columns: the place the column would
    // have in such a run is tried before the search.
    if (!row.empty()) {
        // For columns 3, 4 and 5, looking for 5 guesses index 2 and hits. For columns 3 and 7,
        // looking for 7 guesses index 4, which is out of range, so the binary search runs.
        const int64_t guess = int64_t{column} - row.front().first.column;
        if (guess >= 0 && guess < static_cast<int64_t>(row.size()) &&
            row[static_cast<size_t>(guess)].first.column == column) {
            return row.begin() + static_cast<std::ptrdiff_t>(guess);
        }
    }
    return std::lower_bound(row.begin(), row.end(), column, [](const value_type& cell, int32_t c) {
        return cell.first.column < c;
    });
}

template <typename Store, typename Result>
Result CellStore::boundOf(Store& store, CellPosition p, bool after) {
    auto row = store.rowAtOrAfter(p.row);
    if (row != store.rows_.end() && row->first == p.row) {
        const Row& cells = row->second;
        auto cell = columnAtOrAfter(cells, p.column);
        // For upper_bound, an exact match is skipped, so the result is the first cell after p.
        if (after && cell != cells.end() && cell->first.column == p.column) {
            ++cell;
        }
        const auto index = static_cast<size_t>(cell - cells.begin());
        if (index < cells.size()) {
            return {row, index};
        }
        ++row;
    }
    return {row, 0};
}

CellStore::const_iterator CellStore::lower_bound(CellPosition p) const {
    return boundOf<const CellStore, const_iterator>(*this, p, false);
}

CellStore::const_iterator CellStore::upper_bound(CellPosition p) const {
    return boundOf<const CellStore, const_iterator>(*this, p, true);
}

CellStore::iterator CellStore::lower_bound(CellPosition p) {
    return boundOf<CellStore, iterator>(*this, p, false);
}

CellStore::iterator CellStore::upper_bound(CellPosition p) {
    return boundOf<CellStore, iterator>(*this, p, true);
}

CellStore::iterator CellStore::find(CellPosition p) {
    const iterator found = lower_bound(p);
    // lower_bound gives the first cell at or after p, so a position check tells a hit from a later
    // cell.
    return found != end() && found->first == p ? found : end();
}

CellStore::const_iterator CellStore::find(CellPosition p) const {
    const const_iterator found = lower_bound(p);
    return found != end() && found->first == p ? found : end();
}

// A new row expects as many cells as the row before it: sheets are mostly
// tables of rows alike.
CellStore::Row& CellStore::rowForInsert(int32_t row) {
    if (const auto found = index_.find(row)) {
        return (*found)->second;
    }
    // Files and most callers go row by row: a new last row needs no search.
    auto hint = rows_.end();
    // The tree is searched only when the row comes before the last one. In that case lower_bound
    // cannot reach end(), and its result serves both as the match test and as the insertion hint.
    if (!rows_.empty()) {
        const auto last = std::prev(rows_.end());
        if (last->first == row) {
            return last->second;
        }
        if (last->first > row) {
            hint = rows_.lower_bound(row);
            if (hint->first == row) {
                return hint->second;
            }
        }
    }
    // The hint is end() for an empty tree or a new last row, which puts the node at the back with
    // no search.
    const auto made = rows_.emplace_hint(hint, row, Row{});
    // The node is indexed at once, so the next lookup of this row skips the tree.
    index_.add(row, made);
    if (made != rows_.begin()) {
        // If the row before holds 10 cells, the new row reserves room for 10.
        made->second.reserve(std::prev(made)->second.size());
    }
    return made->second;
}

Cell& CellStore::operator[](CellPosition p) {
    Row& cells = rowForInsert(p.row);
    // A column past the row's last cell is appended at the back, which moves no other cell.
    if (cells.empty() || cells.back().first.column < p.column) {
        ++size_;
        return cells.emplace_back(p, Cell{}).second;
    }
    const auto index = static_cast<size_t>(columnAtOrAfter(cells, p.column) - cells.begin());
    if (cells[index].first.column != p.column) {
        ++size_;
        // Inserting moves the later cells of this row, so earlier references into the row no
        // longer hold.
        cells.insert(cells.begin() + static_cast<std::ptrdiff_t>(index), {p, Cell{}});
    }
    return cells[index].second;
}

Cell& CellStore::at(CellPosition p) {
    const iterator found = find(p);
    if (found == end()) {
        throw std::out_of_range("no cell at row " + std::to_string(p.row) + ", column " +
                                std::to_string(p.column));
    }
    return found->second;
}

void CellStore::assign(CellPosition p, Cell&& cell) {
    Row& cells = rowForInsert(p.row);
    // In row-major order the cell is moved straight onto the end, without first making an empty
    // one.
    if (cells.empty() || cells.back().first.column < p.column) {
        ++size_;
        cells.emplace_back(p, std::move(cell));
        return;
    }
    (*this)[p] = std::move(cell);
}

size_t CellStore::erase(CellPosition p) {
    const iterator cell = find(p);
    if (cell == end()) {
        return 0;
    }
    erase(cell);
    return 1;
}

void CellStore::erase(iterator cell) {
    Row& cells = cell.row_->second;
    cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(cell.index_));
    if (cells.empty()) {
        // The index entry goes before the node, because the row number is read from the node.
        // Iterators into this row no longer hold after the erase.
        index_.remove(cell.row_->first);
        rows_.erase(cell.row_);
    }
    --size_;
}

void CellStore::clear() {
    // The index is cleared along with the tree, since every one of its entries points into that
    // tree.
    index_.clear();
    rows_.clear();
    size_ = 0;
}

} // namespace spreadsheet
