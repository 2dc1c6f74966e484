// Odd database values on their way to the screen: a buffer as the driver fills it for any SQL type (text of
// any UTF-16 units, any bytes for numbers, dates and times out of every range), read as a value, written as
// text with the user's and with fixed regional formats, and put into the text and check-box cells of a grid
// whose rows are added and cut meanwhile; every cell must show what was last written into it.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "core/Failure.h"
#include "core/Regional.h"
#include "forms/Grid.h"
#include "platform/Value.h"
#include "platform/odbc/Values.h"

using namespace pellucid;

namespace {

[[noreturn]] void violated(const char* what) {
    std::fprintf(stderr, "violated: %s\n", what);
    std::abort();
}

// Fields written plainly, whatever their range.
class PlainRegional final : public RegionalSettings {
  public:
    std::string shortDate(const DateTime& v) const override {
        return std::to_string(v.day) + "/" + std::to_string(v.month) + "/" + std::to_string(v.year);
    }
    std::string longTime(const DateTime& v) const override {
        return twoDigits(v.hour) + ":" + twoDigits(v.minute) + ":" + twoDigits(v.second);
    }
};

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool isUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t extra = 0;
        char32_t point = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b < 0xE0) {
            extra = 1, point = b & 0x1F;
        } else if (b >= 0xE0 && b < 0xF0) {
            extra = 2, point = b & 0x0F;
        } else if (b >= 0xF0 && b < 0xF5) {
            extra = 3, point = b & 0x07;
        } else {
            return false;
        }
        if (i + extra >= text.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            point = point << 6 | (c & 0x3F);
        }
        if ((extra == 2 && point < 0x800) || (extra == 3 && point < 0x10000) || point > 0x10FFFF ||
            (point >= 0xD800 && point < 0xE000))
            return false;
        i += extra + 1;
    }
    return true;
}

// Whether UTF-16 units pair every surrogate.
bool wellPaired(const std::vector<SQLWCHAR>& units) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (units[i] >= 0xD800 && units[i] < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            ++i;
        } else if (units[i] >= 0xD800 && units[i] < 0xE000) {
            return false;
        }
    }
    return true;
}

// A database value as the program reads it from a driver's buffer.
Value readValue(FuzzedDataProvider& in, std::vector<SQLWCHAR>& textUnits) {
    const auto sqlType = in.ConsumeIntegral<SQLSMALLINT>();
    const odbc::Kind kind = odbc::kindOf(sqlType);
    const std::size_t chars = in.ConsumeIntegralInRange<std::size_t>(0, 40);
    std::vector<unsigned char> buffer(odbc::elementSize(kind, chars), 0);
    const std::vector<unsigned char> bytes = in.ConsumeBytes<unsigned char>(buffer.size());
    std::copy(bytes.begin(), bytes.end(), buffer.begin());

    // The driver's length: null, or (text) bytes within the buffer, its terminating NUL left out.
    SQLLEN indicator = 0;
    if (in.ConsumeBool()) {
        indicator = SQL_NULL_DATA;
    } else if (kind == odbc::Kind::Text) {
        indicator = static_cast<SQLLEN>(in.ConsumeIntegralInRange<std::size_t>(0, chars * sizeof(SQLWCHAR)));
        textUnits.resize(static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR));
        for (std::size_t i = 0; i < textUnits.size(); ++i)
            std::memcpy(&textUnits[i], &buffer[i * sizeof(SQLWCHAR)], sizeof(SQLWCHAR));
    }
    const Value value = odbc::valueOf(kind, buffer.data(), indicator);
    if (isNull(value) != (indicator == SQL_NULL_DATA)) violated("null and the indicator disagree");
    return value;
}

// A value the program may hold from elsewhere: a number of any size, or a text of any bytes.
Value otherValue(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange(0, 3)) {
        case 0:
            return in.ConsumeIntegral<std::int64_t>();
        case 1:
            return in.ConsumeFloatingPoint<double>();
        case 2:
            return in.ConsumeBool();
        default:
            return in.ConsumeRandomLengthString(64);
    }
}

// A grid of a text column and a yes/no column, and what each of its data rows should show.
struct Row {
    std::string text;
    CheckState check = CheckState::None;
};

class GridUnderTest {
  public:
    GridUnderTest()
        : grid_({GridColumn{"text", "Text"},
                 GridColumn{"flag", "Flag", 960, CellAlignment::General, ColumnKind::Boolean}}) {}

    // Writes the value into a row's text cell and its check box (a row past the last is refused).
    void write(long row, const Value& value, const RegionalSettings& regional) {
        const bool there = row >= 1 && row < grid_.RowCount();
        try {
            grid_.SetCellValue(row, 0, value, regional);
            if (!there) violated("a cell past the last row was written");
            if (isNull(value)) violated("a null value was written into a cell");
            rows_[static_cast<std::size_t>(row - 1)].text = textOf(value, regional);
        } catch (const Failure& failure) {
            // Refused for the missing row or for the null, whichever is looked at first.
            const bool refused = (!there && failure.number() == failure_number::kSubscriptOutOfRange) ||
                                 (isNull(value) && failure.number() == failure_number::kInvalidUseOfNull);
            if (!refused) violated("a value could not be written into a cell");
        }

        const auto* flag = std::get_if<bool>(&value);
        const auto* number = std::get_if<std::int64_t>(&value);
        const bool checkable = flag || (number && *number >= -1 && *number <= 1);
        try {
            grid_.SetCellChecked(row, 1, value);
            if (!there || !checkable)
                violated("a check box took a value that is no yes or no, or is not there");
            const bool ticked = flag ? *flag : *number != 0;
            rows_[static_cast<std::size_t>(row - 1)].check =
                ticked ? CheckState::Checked : CheckState::Unchecked;
        } catch (const Failure& failure) {
            const long expected =
                !there ? failure_number::kSubscriptOutOfRange : failure_number::kInvalidPropertyValue;
            if ((there && checkable) || failure.number() != expected)
                violated("a yes or no value was refused by a check box");
        }
        check();
    }

    void setRowCount(long count) {
        grid_.SetRowCount(count);
        rows_.resize(static_cast<std::size_t>(count - 1));
        check();
    }

    void addRow(const std::string& text) {
        grid_.AddRow(text);
        rows_.push_back({text});
        check();
    }

    long rowCount() const { return grid_.RowCount(); }

  private:
    // Every cell shows what was last written into it, and nothing else changed.
    void check() const {
        if (grid_.RowCount() != static_cast<long>(rows_.size()) + 1) violated("the grid lost or gained rows");
        for (std::size_t r = 0; r < rows_.size(); ++r) {
            const long row = static_cast<long>(r) + 1;
            if (grid_.CellText(row, 0) != rows_[r].text) violated("a cell shows other text than was written");
            if (!grid_.CellText(row, 1).empty()) violated("a check box's cell has text");
            if (grid_.CellChecked(row, 1) != rows_[r].check) violated("a check box shows another state");
            if (grid_.CellChecked(row, 0) != CheckState::None) violated("a text cell has a check box");
        }
    }

    Grid grid_;
    std::vector<Row> rows_;
};

// A value as the program holds it, checked on its way: database text is well-formed UTF-8 that reads back
// as it was stored, and text stays text with any regional settings.
Value nextValue(FuzzedDataProvider& in, const RegionalSettings& regional) {
    std::vector<SQLWCHAR> units;
    const Value value = in.ConsumeBool() ? readValue(in, units) : otherValue(in);
    if (const auto* text = std::get_if<std::string>(&value)) {
        if (!units.empty() && !isUtf8(*text)) violated("a database text is not well-formed UTF-8");
        if (!units.empty() && wellPaired(units)) {
            odbc::WideText back = odbc::wide(*text);
            back.pop_back();  // its terminating NUL
            if (back != units) violated("a database text does not read back as it was stored");
        }
        if (textOf(value, regional) != *text) violated("a text changed on its way to the screen");
    } else if (!isNull(value)) {
        textOf(value, regional);
    }
    return value;
}

}  // namespace

// A few steps on one grid: values written into its cells, rows added, the row count changed.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    static const SystemRegionalSettings user;
    static const PlainRegional plain;

    GridUnderTest grid;
    for (int step = 0; step < 16 && in.remaining_bytes() > 0; ++step) {
        const RegionalSettings& regional =
            in.ConsumeBool() ? static_cast<const RegionalSettings&>(user) : plain;
        switch (in.ConsumeIntegralInRange(0, 3)) {
            case 0:
                grid.setRowCount(in.ConsumeIntegralInRange<long>(1, 6));
                break;
            case 1:
                grid.addRow(in.ConsumeRandomLengthString(16));
                break;
            default: {
                const long row = in.ConsumeIntegralInRange<long>(1, grid.rowCount());
                grid.write(row, nextValue(in, regional), regional);
            }
        }
    }
    return 0;
}
