#include "platform/odbc/ResultReader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>

#include "core/Failure.h"

namespace pellucid::odbc {

namespace {

// Rows per SQLFetch: a row array with bound columns reads 1.1 to 1.3 times faster than SQLGetData per cell.
constexpr std::size_t kRowsPerFetch = 256;
// Room for text per cell when the driver can read a longer value afterwards (SQL_GD_BLOCK). Drivers report
// sizes that have nothing to do with the data (psqlODBC: citext as varchar(8000), text as 8190), so the
// buffers are never sized from the report alone.
constexpr std::size_t kBoundTextChars = 255;
// Without SQL_GD_BOUND a longer value cannot be read afterwards: columns are bound at their reported size up
// to this, the widest text that SQL Server bounds (varchar(8000)), and a wider (or unbounded) column makes
// the whole result read row by row with SQLGetData.
constexpr std::size_t kMaxBoundTextChars = 8000;
// Room for one fetch's bound cells: a row of wide columns comes in fewer rows a fetch (five texts of 8,000
// characters: 3 rows, which read as fast as 13 and hold a quarter of the memory).
constexpr std::size_t kFetchBytes = 1u << 18;

std::string columnText(const Statement& statement, SQLUSMALLINT column, SQLUSMALLINT field) {
    SQLWCHAR buffer[256] = {};
    SQLSMALLINT bytes = 0;
    const SQLRETURN rc =
        SQLColAttributeW(statement.handle(), column, field, buffer, sizeof buffer, &bytes, nullptr);
    if (!SQL_SUCCEEDED(rc)) return {};
    return narrow(buffer, std::min<std::size_t>(static_cast<std::size_t>(bytes) / sizeof(SQLWCHAR), 255));
}

std::vector<Column> describe(const Statement& statement, SQLSMALLINT count, bool withBaseNames) {
    std::vector<Column> columns(static_cast<std::size_t>(count));
    for (SQLSMALLINT i = 1; i <= count; ++i) {
        Column& column = columns[static_cast<std::size_t>(i - 1)];
        std::vector<SQLWCHAR> name(256);
        SQLSMALLINT nameLength = 0;
        SQLSMALLINT digits = 0;
        SQLSMALLINT nullable = 0;
        auto describeColumn = [&] {
            statement.check(SQLDescribeColW(statement.handle(), static_cast<SQLUSMALLINT>(i), name.data(),
                                            static_cast<SQLSMALLINT>(name.size()), &nameLength,
                                            &column.sqlType, &column.size, &digits, &nullable));
        };
        describeColumn();
        if (static_cast<std::size_t>(nameLength) >= name.size()) {
            name.resize(static_cast<std::size_t>(nameLength) + 1);
            describeColumn();
        }
        column.name = narrow(name.data(), static_cast<std::size_t>(nameLength));
        const auto number = static_cast<SQLUSMALLINT>(i);
        column.kind = kindOf(column.sqlType);
        column.datesAsText = column.kind == Kind::Text && mayHoldDatesAsText(column.sqlType, column.size);
        if (withBaseNames) {
            column.baseSchema = columnText(statement, number, SQL_DESC_SCHEMA_NAME);
            column.baseTable = columnText(statement, number, SQL_DESC_BASE_TABLE_NAME);
            column.baseColumn = columnText(statement, number, SQL_DESC_BASE_COLUMN_NAME);
        }
    }
    return columns;
}

// Characters a column's text can take as the driver reports it; 0 when it does not say or has no limit.
std::size_t reportedChars(const Column& column) {
    switch (column.sqlType) {
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY:
            return column.size * 2;  // read as hexadecimal text
        case SQL_GUID:
            return 36;
        default:
            return column.size;
    }
}

// Reads the rest of a text value with SQLGetData, from its start, into the table's next cell.
void readText(const Statement& statement, SQLUSMALLINT column, Table& table, std::vector<SQLWCHAR>& text,
              const Column& described) {
    constexpr std::size_t kChunkChars = 4096;
    // Written where the driver writes nothing: a chunk that comes back cut short of the buffer (a driver
    // keeps a surrogate pair whole) ends at its terminating NUL, the last one before the marks.
    constexpr SQLWCHAR kUnwritten = 0xFFFF;
    text.clear();
    for (;;) {
        const std::size_t start = text.size();
        text.resize(start + kChunkChars, kUnwritten);
        const auto chunkBytes = static_cast<SQLLEN>(kChunkChars * sizeof(SQLWCHAR));
        SQLLEN indicator = 0;
        const SQLRETURN rc =
            SQLGetData(statement.handle(), column, SQL_C_WCHAR, text.data() + start, chunkBytes, &indicator);
        if (rc == SQL_NO_DATA) {
            text.resize(start);
            break;
        }
        statement.check(rc);
        if (indicator == SQL_NULL_DATA) return table.appendNull();
        if (indicator != SQL_NO_TOTAL && indicator < chunkBytes) {
            // What is left fits the buffer, unless the driver cut this piece short of it all the same and
            // said so (SQL_SUCCESS_WITH_INFO, 01004): its text then ends before what the indicator counts.
            const std::size_t left = static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR);
            if (rc != SQL_SUCCESS_WITH_INFO || text[start + left] == 0) {
                text.resize(start + left);
                break;
            }
        }
        std::size_t end = start + kChunkChars - 1;
        while (end > start && text[end] != 0) --end;
        // A driver that hands out nothing while saying there is more would keep this loop going for ever.
        if (end == start) raise(SQL_HANDLE_STMT, statement.handle(), SQL_ERROR);
        text.resize(end);
    }
    if (described.datesAsText)
        table.appendDateText(text.data(), text.size(), described.size);
    else
        table.appendText(text.data(), text.size());
}

// A row that the driver marks as failed holds no data: the result fails with what the driver said of it.
void rowFetched(const Statement& statement, bool failed) {
    if (failed) raise(SQL_HANDLE_STMT, statement.handle(), SQL_ERROR);
}

struct Buffer {
    std::size_t element = 0;
    std::unique_ptr<unsigned char[]> data;  // not zero-filled: the driver writes what it returns
    std::unique_ptr<SQLLEN[]> indicators;
};

// Rows in blocks, once the statement has run with the default cursor: SQL Server's drivers then stream a
// default result set, which a block of rows reads from the client's buffers ("Cursor Rowset Size": set the
// rowset size after the execution), where a block size set before would have asked for a server cursor.
void readBlocks(const Statement& statement, Table& table, std::size_t textChars, std::size_t rowsPerFetch,
                const std::function<void()>& eachRow) {
    const std::size_t columnCount = table.columns.size();
    std::vector<Buffer> buffers(columnCount);
    std::size_t rowBytes = 0;
    for (std::size_t c = 0; c < columnCount; ++c) {
        std::size_t chars = reportedChars(table.columns[c]);
        if (chars == 0 || chars > textChars) chars = textChars;
        buffers[c].element = elementSize(table.columns[c].kind, chars);
        rowBytes += buffers[c].element;
    }
    rowsPerFetch =
        std::min(rowsPerFetch, std::max<std::size_t>(kFetchBytes / std::max<std::size_t>(rowBytes, 1), 1));
    SQLULEN fetched = 0;
    std::vector<SQLUSMALLINT> statuses(rowsPerFetch);
    statement.setAttribute(SQL_ATTR_ROW_BIND_TYPE, SQL_BIND_BY_COLUMN);
    statement.setAttribute(SQL_ATTR_ROW_ARRAY_SIZE, rowsPerFetch);
    statement.check(SQLSetStmtAttrW(statement.handle(), SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0));
    statement.check(SQLSetStmtAttrW(statement.handle(), SQL_ATTR_ROW_STATUS_PTR, statuses.data(), 0));
    struct Unbind {
        const Statement& statement;
        ~Unbind() {
            SQLFreeStmt(statement.handle(), SQL_UNBIND);
            SQLSetStmtAttrW(statement.handle(), SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
            SQLSetStmtAttrW(statement.handle(), SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
            SQLSetStmtAttrW(statement.handle(), SQL_ATTR_ROW_ARRAY_SIZE,
                            reinterpret_cast<SQLPOINTER>(SQLULEN{1}), 0);
        }
    } unbind{statement};
    for (std::size_t c = 0; c < columnCount; ++c) {
        Buffer& buffer = buffers[c];
        buffer.data.reset(new unsigned char[buffer.element * rowsPerFetch]);
        buffer.indicators.reset(new SQLLEN[rowsPerFetch]);
        statement.check(SQLBindCol(statement.handle(), static_cast<SQLUSMALLINT>(c + 1),
                                   cTypeOf(table.columns[c].kind), buffer.data.get(),
                                   static_cast<SQLLEN>(buffer.element), buffer.indicators.get()));
    }
    std::vector<SQLWCHAR> longText;
    for (;;) {
        const SQLRETURN rc = SQLFetch(statement.handle());
        if (rc == SQL_NO_DATA) break;
        statement.check(rc);
        for (std::size_t r = 0; r < fetched; ++r) {
            if (statuses[r] == SQL_ROW_NOROW) continue;
            rowFetched(statement, statuses[r] == SQL_ROW_ERROR);
            if (eachRow) eachRow();
            for (std::size_t c = 0; c < columnCount; ++c) {
                const Column& column = table.columns[c];
                const Buffer& buffer = buffers[c];
                const SQLLEN indicator = buffer.indicators[r];
                const unsigned char* data = buffer.data.get() + r * buffer.element;
                if (indicator == SQL_NULL_DATA) {
                    table.appendNull();
                } else if (column.kind != Kind::Text) {
                    table.append(data, buffer.element);
                } else if (indicator == SQL_NO_TOTAL ||
                           indicator > static_cast<SQLLEN>(buffer.element - sizeof(SQLWCHAR))) {
                    // Cut to the buffer: the whole value comes with SQLGetData.
                    statement.check(SQLSetPos(statement.handle(), static_cast<SQLSETPOSIROW>(r + 1),
                                              SQL_POSITION, SQL_LOCK_NO_CHANGE));
                    readText(statement, static_cast<SQLUSMALLINT>(c + 1), table, longText, column);
                } else if (column.datesAsText) {
                    table.appendDateText(reinterpret_cast<const SQLWCHAR*>(data),
                                         static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR), column.size);
                } else {
                    table.appendText(reinterpret_cast<const SQLWCHAR*>(data),
                                     static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR));
                }
            }
        }
    }
}

void readRows(const Statement& statement, Table& table, const std::function<void()>& eachRow) {
    const std::size_t columnCount = table.columns.size();
    std::vector<SQLWCHAR> text;
    for (;;) {
        // A row that the driver cannot give fails the fetch itself.
        const SQLRETURN rc = SQLFetch(statement.handle());
        if (rc == SQL_NO_DATA) break;
        statement.check(rc);
        if (eachRow) eachRow();
        for (std::size_t c = 0; c < columnCount; ++c) {
            const Kind kind = table.columns[c].kind;
            const auto number = static_cast<SQLUSMALLINT>(c + 1);
            if (kind == Kind::Text) {
                readText(statement, number, table, text, table.columns[c]);
                continue;
            }
            alignas(
                SQL_TIMESTAMP_STRUCT) unsigned char data[sizeof(SQL_TIMESTAMP_STRUCT) + sizeof(std::int64_t)];
            SQLLEN indicator = 0;
            statement.check(
                SQLGetData(statement.handle(), number, cTypeOf(kind), data, sizeof data, &indicator));
            if (indicator == SQL_NULL_DATA)
                table.appendNull();
            else
                table.append(data, elementSize(kind, 0));
        }
    }
}

}  // namespace

namespace {

// Blocks of results that are gone, for the next ones.
struct SpareBlocks {
    static constexpr std::size_t kMost = 64;
    std::mutex mutex;
    std::vector<unsigned char*> blocks;
};

SpareBlocks& spareBlocks() {
    // Never destroyed: results may outlive main.
    static SpareBlocks* const spare = new SpareBlocks;
    return *spare;
}

}  // namespace

BlockStore& BlockStore::operator=(BlockStore&& other) noexcept {
    if (this != &other) {
        release();
        blocks_ = std::move(other.blocks_);
        other.blocks_.clear();
    }
    return *this;
}

unsigned char* BlockStore::add() {
    unsigned char* block = nullptr;
    {
        SpareBlocks& spare = spareBlocks();
        const std::lock_guard<std::mutex> lock(spare.mutex);
        if (!spare.blocks.empty()) {
            block = spare.blocks.back();
            spare.blocks.pop_back();
        }
    }
    if (!block) block = static_cast<unsigned char*>(::operator new(kBlockBytes));
    try {
        blocks_.push_back(block);
    } catch (...) {
        ::operator delete(block);
        throw;
    }
    return block;
}

void BlockStore::release() noexcept {
    if (blocks_.empty()) return;
    SpareBlocks& spare = spareBlocks();
    {
        const std::lock_guard<std::mutex> lock(spare.mutex);
        while (!blocks_.empty() && spare.blocks.size() < SpareBlocks::kMost) {
            if (spare.blocks.capacity() == 0) spare.blocks.reserve(SpareBlocks::kMost);
            spare.blocks.push_back(blocks_.back());
            blocks_.pop_back();
        }
    }
    for (unsigned char* block : blocks_) ::operator delete(block);
    blocks_.clear();
}

namespace {

// A cell's header: its length and form, seven bits a byte.
std::size_t writeHeader(unsigned char* out, std::size_t value) {
    std::size_t n = 0;
    for (; value >= 0x80; value >>= 7) out[n++] = static_cast<unsigned char>(value | 0x80);
    out[n++] = static_cast<unsigned char>(value);
    return n;
}

const unsigned char* readHeader(const unsigned char* in, std::size_t& value) {
    value = 0;
    for (unsigned shift = 0;; shift += 7) {
        const unsigned char byte = *in++;
        value |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if (!(byte & 0x80)) return in;
    }
}

}  // namespace

void Table::addCell(Form form, const void* data, std::size_t bytes) {
    if (bytes > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        throw Failure(failure_number::kOutOfMemory, "Out of memory");
    unsigned char header[10];
    const std::size_t headerBytes = writeHeader(header, bytes << 2 | form);
    pending_.insert(pending_.end(), header, header + headerBytes);
    if (bytes > 0) {
        const auto* from = static_cast<const unsigned char*>(data);
        pending_.insert(pending_.end(), from, from + bytes);
    }
    if (++pendingCells_ == columns.size()) endRow();
}

void Table::appendText(const SQLWCHAR* text, std::size_t units) {
    if (!std::all_of(text, text + units, [](SQLWCHAR unit) { return unit < 0x80; }))
        return addCell(kWideText, text, units * sizeof(SQLWCHAR));
    unsigned char header[10];
    const std::size_t headerBytes = writeHeader(header, units << 2 | kNarrowText);
    pending_.insert(pending_.end(), header, header + headerBytes);
    const std::size_t start = pending_.size();
    pending_.resize(start + units);
    std::transform(text, text + units, pending_.begin() + static_cast<std::ptrdiff_t>(start),
                   [](SQLWCHAR unit) { return static_cast<unsigned char>(unit); });
    if (++pendingCells_ == columns.size()) endRow();
}

void Table::appendDateText(const SQLWCHAR* text, std::size_t units, SQLULEN size) {
    std::string narrowed;
    for (std::size_t i = 0; i < units; ++i) {
        if (text[i] >= 0x80) return appendText(text, units);
        narrowed += static_cast<char>(text[i]);
    }
    const std::optional<DateTime> date = dateFromText(narrowed, size);
    if (!date) return appendText(text, units);
    const SQL_TIMESTAMP_STRUCT stamp = timestampOf(*date);
    append(&stamp, sizeof stamp);
}

void Table::endRow() {
    const std::size_t bytes = pending_.size();
    unsigned char* target = nullptr;
    std::uint32_t place = 0;
    if (bytes > kLargeBytes) {
        if (large_.size() >= kLarge) throw Failure(failure_number::kOutOfMemory, "Out of memory");
        large_.emplace_back(new unsigned char[bytes]);
        target = large_.back().get();
        place = kLarge | static_cast<std::uint32_t>(large_.size() - 1);
    } else {
        if (bytes > freeBytes_) {
            if (data_.size() >= (kLarge >> kPlaceBits))
                throw Failure(failure_number::kOutOfMemory, "Out of memory");
            free_ = store_.add();
            data_.push_back(free_);
            freeBytes_ = BlockStore::kBlockBytes;
        }
        target = free_;
        place = static_cast<std::uint32_t>(((data_.size() - 1) << kPlaceBits) |
                                           (BlockStore::kBlockBytes - freeBytes_));
        free_ += bytes;
        freeBytes_ -= bytes;
    }
    std::memcpy(target, pending_.data(), bytes);
    rowPlaces_.push_back(place);
    pending_.clear();
    pendingCells_ = 0;
}

Table::Cell Table::cellAt(std::size_t row, std::size_t column) const {
    const std::uint32_t place = rowPlaces_[row];
    const unsigned char* at = (place & kLarge)
                                  ? large_[place & ~kLarge].get()
                                  : data_[place >> kPlaceBits] + (place & ((1u << kPlaceBits) - 1));
    for (std::size_t c = 0;; ++c) {
        std::size_t header = 0;
        at = readHeader(at, header);
        const std::size_t bytes = header >> 2;
        if (c == column) return {static_cast<Form>(header & 3), at, bytes};
        at += bytes;
    }
}

Value Table::valueAt(std::size_t row, std::size_t column) const {
    const Cell cell = cellAt(row, column);
    switch (cell.form) {
        case kNull:
            return Null{};
        case kNarrowText:
            return std::string(reinterpret_cast<const char*>(cell.data), cell.bytes);
        case kBytes:  // in a column of dates as text, a date it names
            return valueOf(columns[column].datesAsText ? Kind::Timestamp : columns[column].kind, cell.data,
                           static_cast<SQLLEN>(cell.bytes));
        case kWideText:
            break;
    }
    const auto length = static_cast<SQLLEN>(cell.bytes);
    if (reinterpret_cast<std::uintptr_t>(cell.data) % alignof(SQLWCHAR) == 0)
        return valueOf(Kind::Text, cell.data, length);
    // UTF-16 text read where it lies must be aligned.
    std::vector<SQLWCHAR> aligned(cell.bytes / sizeof(SQLWCHAR));
    std::memcpy(aligned.data(), cell.data, aligned.size() * sizeof(SQLWCHAR));
    return valueOf(Kind::Text, aligned.data(), length);
}

const Value& Table::at(std::size_t row, std::size_t column) const {
    const std::size_t width = columns.size();
    const std::size_t index = row * width + column;
    if (read_.size() != rowPlaces_.size() * width) read_.resize(rowPlaces_.size() * width, 0);
    std::uint32_t& slot = read_[index];
    if (slot == 0) {
        values_.push_back(valueAt(row, column));
        slot = static_cast<std::uint32_t>(values_.size());
    }
    return values_[slot - 1];
}

Value Table::copyAt(std::size_t row, std::size_t column) const {
    const std::size_t index = row * columns.size() + column;
    if (index < read_.size() && read_[index] != 0) return values_[read_[index] - 1];
    return valueAt(row, column);
}

void Table::eraseRow(std::size_t row) {
    const std::size_t width = columns.size();
    rowPlaces_.erase(rowPlaces_.begin() + static_cast<std::ptrdiff_t>(row));
    if (!read_.empty()) {
        const auto at = read_.begin() + static_cast<std::ptrdiff_t>(row * width);
        read_.erase(at, at + static_cast<std::ptrdiff_t>(width));
    }
}

Table readResult(const Connection& connection, const Statement& statement, bool withBaseNames,
                 const std::function<void()>& eachRow) {
    Table table;
    SQLSMALLINT count = 0;
    for (;;) {
        statement.check(SQLNumResultCols(statement.handle(), &count));
        if (count > 0) break;
        const SQLRETURN rc = SQLMoreResults(statement.handle());
        if (rc == SQL_NO_DATA) return table;
        statement.check(rc);
    }
    table.columns = describe(statement, count, withBaseNames);

    // A driver that knows the row count at once (SQL Server's says -1 after a SELECT) spares a small result
    // the large arrays.
    SQLLEN expected = 0;
    std::size_t rowsPerFetch = kRowsPerFetch;
    if (SQL_SUCCEEDED(SQLRowCount(statement.handle(), &expected)) && expected > 0 && expected < (1 << 24)) {
        rowsPerFetch = std::min(rowsPerFetch, static_cast<std::size_t>(expected));
    }

    SQLUINTEGER getData = 0;
    SQLGetInfoW(connection.handle(), SQL_GETDATA_EXTENSIONS, &getData, sizeof getData, nullptr);
    const bool readsAfterBlock = (getData & SQL_GD_BLOCK) != 0 && (getData & SQL_GD_BOUND) != 0;
    const std::size_t textChars = readsAfterBlock ? kBoundTextChars : kMaxBoundTextChars;
    const bool fitsInBlocks =
        readsAfterBlock || std::all_of(table.columns.begin(), table.columns.end(), [](const Column& column) {
            const std::size_t chars = reportedChars(column);
            return column.kind != Kind::Text || (chars > 0 && chars <= kMaxBoundTextChars);
        });
    if (fitsInBlocks)
        readBlocks(statement, table, textChars, rowsPerFetch, eachRow);
    else
        readRows(statement, table, eachRow);
    statement.drainResults();
    return table;
}

}  // namespace pellucid::odbc
