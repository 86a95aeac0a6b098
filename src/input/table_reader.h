// Numeric tables (CSV, TSV, numpy's savetxt, pandas' to_csv): their columns, and the
// checking pass that writes their rows as the dot lines of the same numbers.
#ifndef ZERB_INPUT_TABLE_READER_H_
#define ZERB_INPUT_TABLE_READER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/out_stream.h"
#include "common/report.h"
#include "common/settings.h"
#include "input/check_input.h"
#include "input/line_reader.h"

namespace zerb {

// What a column of a table holds.
enum class TableColumn : unsigned char {
  kSkip, kX, kY, kZ, kRadius, kDiameter, kValue, kRed, kGreen, kBlue, kChain
};

// The column a header (or --columns) name stands for, in any case: x, y, z, r or
// radius, d or diameter, value, red, green, blue, chain. Nothing for another name.
std::optional<TableColumn> table_column_named(std::string_view name);

// The columns of the --columns list `list` ("x,y,z,r,value"; an empty name or "-"
// skips a column). Empty, with `why` saying what is wrong, for an unknown name, a
// column named twice, or a list without x, y, z and one radius or diameter.
std::vector<TableColumn> parse_column_list(std::string_view list, std::string& why);

// True when `columns` holds `column`.
bool has_column(const std::vector<TableColumn>& columns, TableColumn column);

// What the checks of a table found.
struct TableDots {
  CheckedFile checked;    // under --color value, the values' range
  int64_t line_size = 2;  // the longest dot line written + 2, as measured
};

// Reads the table from `table` once, as the dot file's checks read a dot file:
// the console's header, a label for each row, and for each faulty row its message
// and a diagnostic with the line and column. Each good row goes to `dots` as the
// dot line of the same numbers (a blank line where the chain column changes), so
// that the dot file's pass draws it. Throws RunExit{1} after the verdict of a
// faulty table, InputReadError where a read fails.
TableDots check_table(const RunSettings& s, const RunReport& report, LineReader& table,
                      OutStream& dots);

}  // namespace zerb

#endif  // ZERB_INPUT_TABLE_READER_H_
