#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Value.h"
#include "platform/odbc/Odbc.h"
#include "platform/odbc/Values.h"

namespace pellucid::odbc {

struct Column {
    std::string name;
    SQLSMALLINT sqlType = 0;
    SQLULEN size = 0;
    Kind kind = Kind::Text;
    // The column may hold dates as text (the legacy driver's newer date types): read as text, a cell in a
    // date literal that its size allows is kept as the date it names.
    bool datesAsText = false;
    // Where the column comes from, as the driver tells it (empty when it cannot, or was not asked).
    std::string baseSchema;
    std::string baseTable;
    std::string baseColumn;
};

// Memory for results, in blocks of one size. Blocks of results that are gone are kept for the next few
// (up to a few megabytes in all): a result read for its row count alone otherwise spends more time having
// the system hand out fresh pages than copying its cells into them.
class BlockStore {
  public:
    static constexpr std::size_t kBlockBytes = 64 * 1024;

    BlockStore() = default;
    ~BlockStore() { release(); }
    BlockStore(BlockStore&& other) noexcept : blocks_(std::move(other.blocks_)) { other.blocks_.clear(); }
    BlockStore& operator=(BlockStore&& other) noexcept;

    // A block of kBlockBytes, suitably aligned for any type, owned by this store.
    unsigned char* add();

  private:
    void release() noexcept;
    std::vector<unsigned char*> blocks_;
};

// A whole result. Cells are kept as the driver gave them (UTF-16 text, ODBC structs; ASCII text a byte a
// character), row after row, and are made Values only when read: counting rows reads none, and a query read
// for its row count alone pays for no text conversion. A row's cells lie one after another, each behind a
// header of a byte or two, and a row is found by a 4-byte place: a 100,000-row result of short texts holds
// little more than its text. A Value once read stays where it is until the table is cleared or destroyed;
// deleting a row does not move the Values of others.
class Table {
  public:
    std::vector<Column> columns;

    std::size_t rows() const { return rowPlaces_.size(); }
    const Value& at(std::size_t row, std::size_t column) const;
    // The cell's value made afresh and not kept: for reading a whole result once.
    Value copyAt(std::size_t row, std::size_t column) const;
    void eraseRow(std::size_t row);

    // For readers, in row order, each row's cells in column order.
    void appendNull() { addCell(kNull, nullptr, 0); }
    void append(const void* data, std::size_t bytes) { addCell(kBytes, data, bytes); }
    // A text cell; plain ASCII is kept a byte a character.
    void appendText(const SQLWCHAR* text, std::size_t units);
    // A cell of a column whose dates come as text, of the column's reported `size`: the date it names, or the
    // text when it names none.
    void appendDateText(const SQLWCHAR* text, std::size_t units, SQLULEN size);

  private:
    // How a cell's bytes are kept; with its length, the cell's header.
    enum Form : unsigned { kNull = 0, kNarrowText = 1, kBytes = 2, kWideText = 3 };
    struct Cell {
        Form form;
        const unsigned char* data;
        std::size_t bytes;
    };
    // A row longer than this gets memory of its own.
    static constexpr std::size_t kLargeBytes = BlockStore::kBlockBytes / 8;
    static constexpr unsigned kPlaceBits = 16;
    static constexpr std::uint32_t kLarge = 0x80000000u;
    static_assert(BlockStore::kBlockBytes == std::size_t{1} << kPlaceBits);

    void addCell(Form form, const void* data, std::size_t bytes);
    void endRow();
    Cell cellAt(std::size_t row, std::size_t column) const;
    Value valueAt(std::size_t row, std::size_t column) const;

    BlockStore store_;
    std::vector<std::unique_ptr<unsigned char[]>> large_;
    std::vector<const unsigned char*> data_;  // blocks of rows, in order
    // Each row's place: kLarge and an index in large_, or a block's index in data_ (high bits) and the place
    // in it.
    std::deque<std::uint32_t> rowPlaces_;
    std::vector<unsigned char> pending_;  // the cells of the row being read, until its last one
    std::size_t pendingCells_ = 0;
    unsigned char* free_ = nullptr;  // the room left in the latest block
    std::size_t freeBytes_ = 0;
    // Cells read so far: 1 + the index of their Value in values_, 0 for one not read yet. Made on the first
    // read.
    mutable std::vector<std::uint32_t> read_;
    mutable std::deque<Value> values_;  // a deque never moves what it holds
};

// Reads the statement's first result that has columns, whole, and moves past any further results. A statement
// without a result (a DELETE) gives a table without columns or rows. `withBaseNames` also asks the driver
// which table and column each result column comes from; that costs psqlODBC a catalog query, so only
// results that may be changed ask. `eachRow`, when given, is called once for every row read.
Table readResult(const Connection& connection, const Statement& statement, bool withBaseNames,
                 const std::function<void()>& eachRow = {});

}  // namespace pellucid::odbc
