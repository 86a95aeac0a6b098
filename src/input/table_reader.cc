// The table's checking pass: its columns from a header, --columns or the dot line's
// order, each row checked and written as the dot line of the same numbers.
#include "input/table_reader.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "common/char_class.h"
#include "input/check_report.h"
#include "input/dot.h"
#include "input/scanner.h"
#include "writers/small_writers.h"

namespace zerb {

namespace {

constexpr size_t kColumnKinds = static_cast<size_t>(TableColumn::kChain) + 1;

struct ColumnName {
  std::string_view name;
  TableColumn column;
};
constexpr ColumnName kNames[] = {
    {"x", TableColumn::kX},          {"y", TableColumn::kY},
    {"z", TableColumn::kZ},          {"r", TableColumn::kRadius},
    {"radius", TableColumn::kRadius}, {"d", TableColumn::kDiameter},
    {"diameter", TableColumn::kDiameter}, {"value", TableColumn::kValue},
    {"red", TableColumn::kRed},      {"green", TableColumn::kGreen},
    {"blue", TableColumn::kBlue},    {"chain", TableColumn::kChain},
};

// What the messages call each kind of column: on the console, as the dot file's
// messages name its values, and in the diagnostics.
struct KindNames {
  const char* console;
  const char* diagnostic;
};
constexpr KindNames kKindNames[kColumnKinds] = {
    {"", ""},           {"X", "x"},         {"Y", "y"},        {"Z", "z"},
    {"radius", "radius"}, {"diameter", "diameter"}, {"colour", "value"}, {"red", "red"},
    {"green", "green"}, {"blue", "blue"},   {"chain", "chain"},
};

size_t index_of(TableColumn c) { return static_cast<size_t>(c); }

bool same_in_any_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && is_white(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_white(s.back())) s.remove_suffix(1);
  return s;
}

// A header's name as written, less the quotes a CSV writer may put around it.
std::string_view unquoted(std::string_view s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

// The fields of one line: split at commas where it holds one, else at tabs where
// it holds one (an empty field is then a field), else at runs of white space.
class Fields {
 public:
  explicit Fields(std::string_view text) : text_(text) {
    separator_ = text.find(',') != std::string_view::npos    ? ','
                 : text.find('\t') != std::string_view::npos ? '\t'
                                                              : ' ';
  }

  // The next field, without the white space around it; false after the last.
  bool next(std::string_view& field) {
    if (done_) return false;
    if (separator_ == ' ') {
      while (at_ < text_.size() && is_white(text_[at_])) ++at_;
      if (at_ == text_.size()) return !(done_ = true);
      const size_t start = at_;
      while (at_ < text_.size() && !is_white(text_[at_])) ++at_;
      field = text_.substr(start, at_ - start);
      return true;
    }
    size_t end = text_.find(separator_, at_);
    if (end == std::string_view::npos) {
      end = text_.size();
      done_ = true;
    }
    field = trimmed(text_.substr(at_, end - at_));
    // An empty field stands where it was found, for the caret.
    if (field.empty()) field = text_.substr(at_, 0);
    at_ = end + 1;
    return true;
  }

 private:
  std::string_view text_;
  char separator_ = ' ';
  size_t at_ = 0;
  bool done_ = false;
};

// Why a field is not a number the table may hold.
enum class NumberFault { kNone, kEmpty, kLong, kNotNumber, kNotFinite, kTooLarge };

// "nan", "inf" or "infinity", signed or not, in any case: strtod's words.
bool names_no_finite_number(std::string_view f) {
  if (!f.empty() && (f[0] == '+' || f[0] == '-')) f.remove_prefix(1);
  return same_in_any_case(f, "nan") || same_in_any_case(f, "inf") ||
         same_in_any_case(f, "infinity") ||
         (f.size() > 4 && same_in_any_case(f.substr(0, 4), "nan(") && f.back() == ')');
}

bool has_hex_prefix(std::string_view f) {
  if (!f.empty() && (f[0] == '+' || f[0] == '-')) f.remove_prefix(1);
  return f.size() > 2 && f[0] == '0' && (f[1] == 'x' || f[1] == 'X');
}

// Reads `f` as strtod would, with the dot file's bounds: at most 80 characters and
// a magnitude of at most 1e80. Decimal forms convert as the dot file's values do.
NumberFault read_number(std::string_view f, double& v) {
  if (f.empty()) return NumberFault::kEmpty;
  if (f.size() > static_cast<size_t>(kMaxValueLength)) return NumberFault::kLong;
  if (is_decimal_number(f)) {
    v = value_of(f);
  } else if (has_hex_prefix(f)) {
    char text[TOKEN_BUFFER_SIZE];
    std::memcpy(text, f.data(), f.size());
    text[f.size()] = '\0';
    char* end = nullptr;
    v = std::strtod(text, &end);
    if (end != text + f.size()) return NumberFault::kNotNumber;
  } else {
    return names_no_finite_number(f) ? NumberFault::kNotFinite : NumberFault::kNotNumber;
  }
  return within_value_range(v) ? NumberFault::kNone : NumberFault::kTooLarge;
}

// True for a text a row may hold as a number, or meant as one (nan, inf).
bool looks_numeric(std::string_view f) {
  return is_decimal_number(f) || has_hex_prefix(f) || names_no_finite_number(f);
}

// The columns the run reads: the value and the colours only under the --color that
// reads them.
void keep_read_columns(std::vector<TableColumn>& columns, const RunSettings& s) {
  for (TableColumn& c : columns) {
    const bool colour = c == TableColumn::kRed || c == TableColumn::kGreen ||
                        c == TableColumn::kBlue;
    if ((c == TableColumn::kValue && s.color != ColorMode::kValue) ||
        (colour && s.color != ColorMode::kRgb)) {
      c = TableColumn::kSkip;
    }
  }
}

// What columns without which the run cannot read a row lack; empty when none.
std::string_view missing_columns(const std::vector<TableColumn>& c, const RunSettings& s) {
  if (!has_column(c, TableColumn::kX)) return "no x column";
  if (!has_column(c, TableColumn::kY)) return "no y column";
  if (!has_column(c, TableColumn::kZ)) return "no z column";
  if (!has_column(c, TableColumn::kRadius) && !has_column(c, TableColumn::kDiameter)) {
    return "no radius column (r, radius, d or diameter)";
  }
  if (s.color == ColorMode::kValue && !has_column(c, TableColumn::kValue)) {
    return "no value column, which --color value reads";
  }
  if (s.color == ColorMode::kRgb &&
      !(has_column(c, TableColumn::kRed) && has_column(c, TableColumn::kGreen) &&
        has_column(c, TableColumn::kBlue))) {
    return "no red, green and blue columns, which --color rgb reads";
  }
  return {};
}

// The columns of a row without a header: the dot line's values in its order.
std::vector<TableColumn> dot_line_columns(const RunSettings& s) {
  std::vector<TableColumn> c = {TableColumn::kX, TableColumn::kY, TableColumn::kZ,
                                TableColumn::kRadius};
  if (s.color == ColorMode::kValue) c.push_back(TableColumn::kValue);
  if (s.color == ColorMode::kRgb) {
    for (TableColumn colour : {TableColumn::kRed, TableColumn::kGreen, TableColumn::kBlue}) {
      c.push_back(colour);
    }
  }
  return c;
}

// The values of one row.
struct Row {
  double x = 0.0, y = 0.0, z = 0.0, radius = 0.0;
  double value = 0.0;
  double rgb[3] = {};
  std::string_view chain;
};

// A fault found in a line: its console message, the byte of the line it lies at,
// and what the diagnostic says.
struct LineFault {
  FaultText console;
  size_t at = 0;
  FaultText text;
};

// A header line, and what is wrong with it, if anything.
struct Header {
  bool found = false;
  std::vector<TableColumn> columns;
  bool faulty = false;
  LineFault fault;
  uint64_t line = 0;
  uint64_t line_start = 0;
};

constexpr const char* kHeaderFault = "Invalid column names on this line\n";

// The longest dot line: seven numbers of at most 24 characters, blanks, a line feed.
constexpr size_t kMostDotLine = 7 * 25 + 1;

class TableCheck {
 public:
  TableCheck(const RunSettings& s, const RunReport& report, LineReader& reader, OutStream& dots)
      : s_(s), report_(report), reader_(reader), dots_(dots) {
    if (!s.table_columns.empty()) {
      std::string why;
      columns_ = parse_column_list(s.table_columns, why);
      keep_read_columns(columns_, s);
      columns_given_ = true;
    }
  }

  TableDots run();

 private:
  void take_line(std::string_view line, bool whole, uint64_t number, uint64_t start);
  // A line before the first row that is not all numbers: a header, which it keeps.
  bool take_header(std::string_view line, std::string_view text, uint64_t number,
                   uint64_t start, bool comment);
  void make_header(std::string_view line, std::string_view text, uint64_t number,
                   uint64_t start, bool positional);
  // The first row comes: the columns are the header's, --columns' or the dot line's.
  bool begin_rows();
  bool read_row(std::string_view text, Row& row, LineFault& f) const;
  bool value_fault(std::string_view field, TableColumn c, double& v, LineFault& f) const;
  void take_row(const Row& row, uint64_t number, uint64_t start, LineFault& f);
  void write_dot(const Row& row);
  void report_fault(const LineFault& f, uint64_t number, uint64_t start, uint64_t at);

  const RunSettings& s_;
  const RunReport& report_;
  LineReader& reader_;
  OutStream& dots_;
  std::vector<TableColumn> columns_;
  bool columns_given_ = false;
  Header header_;
  bool rows_begun_ = false;
  bool stopped_ = false;  // a faulty header leaves no row to read
  bool has_errors_ = false;
  int64_t rows_ = 0;
  LineLabel label_;
  TableDots result_;
  // The last row written, for the repeated-dot test and the chain breaks.
  bool after_break_ = true;  // no previous dot in its chain
  bool last_written_blank_ = false;
  double previous_[3] = {};
  uint64_t previous_line_ = 0;
  bool has_chain_ = false;
  std::string previous_chain_;
};

void TableCheck::report_fault(const LineFault& f, uint64_t number, uint64_t start, uint64_t at) {
  report_.console->write(f.console.view());
  has_errors_ = true;
  diagnose_fault(s_, report_, reader_, number, start, at, f.text.view());
}

void TableCheck::make_header(std::string_view line, std::string_view text, uint64_t number,
                             uint64_t start, bool positional) {
  Header h;
  h.found = true;
  h.line = number;
  h.line_start = start;
  const auto fail = [&](size_t at) {
    h.faulty = true;
    h.fault.console << kHeaderFault;
    h.fault.at = at;
  };
  Fields fields(text);
  std::string_view field;
  size_t place_of[kColumnKinds] = {};  // each kind's column, from 1
  for (size_t i = 0; !h.faulty && fields.next(field); ++i) {
    TableColumn c = TableColumn::kSkip;
    if (positional) {
      if (i > 0 && i <= dot_line_columns(s_).size()) c = dot_line_columns(s_)[i - 1];
    } else {
      c = table_column_named(unquoted(field)).value_or(TableColumn::kSkip);
    }
    h.columns.push_back(c);
    if (c == TableColumn::kSkip) continue;
    const size_t place = i + 1;
    const bool radius = c == TableColumn::kRadius || c == TableColumn::kDiameter;
    const size_t other = radius ? place_of[index_of(TableColumn::kRadius)] +
                                      place_of[index_of(TableColumn::kDiameter)]
                                : place_of[index_of(c)];
    if (other != 0) {
      fail(static_cast<size_t>(field.data() - line.data()));
      h.fault.text << "columns " << other << " and " << place << " both name the "
                   << (radius ? "radius" : kKindNames[index_of(c)].diagnostic)
                   << "; a table gives each once";
    }
    place_of[index_of(c)] = place;
  }
  if (!h.faulty) {
    keep_read_columns(h.columns, s_);
    const std::string_view missing = missing_columns(h.columns, s_);
    if (!missing.empty()) {
      fail(static_cast<size_t>(trimmed(text).data() - line.data()));
      h.fault.text << "the header names " << missing << "; name it, or give --columns";
    }
  }
  header_ = std::move(h);
}

bool TableCheck::take_header(std::string_view line, std::string_view text, uint64_t number,
                             uint64_t start, bool comment) {
  Fields fields(text);
  std::string_view field;
  bool named[kColumnKinds] = {};
  size_t known = 0, numeric = 0, count = 0;
  bool positional = true;  // pandas' names of a frame without any: "", 0, 1, 2, ...
  for (; fields.next(field); ++count) {
    if (const auto c = table_column_named(unquoted(field))) {
      named[index_of(*c)] = true;
      ++known;
    }
    if (looks_numeric(field)) ++numeric;
    positional = positional && (count == 0 ? field.empty() : field == std::to_string(count - 1));
  }
  positional = positional && count > 1;
  if (comment) {
    // A comment is a header where it names the places' columns, as savetxt's does.
    if (!(named[index_of(TableColumn::kX)] && named[index_of(TableColumn::kY)] &&
          named[index_of(TableColumn::kZ)])) {
      return true;
    }
  } else if (known == 0 && numeric > 0 && !positional) {
    return false;  // a row, with a fault where a word stands
  }
  if (!columns_given_) make_header(line, text, number, start, known == 0 && positional);
  return true;
}

bool TableCheck::begin_rows() {
  rows_begun_ = true;
  if (!columns_given_ && header_.faulty) {
    report_fault(header_.fault, header_.line, header_.line_start,
                 header_.line_start + header_.fault.at);
    stopped_ = true;
    return false;
  }
  if (!columns_given_) columns_ = header_.found ? header_.columns : dot_line_columns(s_);
  has_chain_ = has_column(columns_, TableColumn::kChain);
  return true;
}

bool TableCheck::value_fault(std::string_view field, TableColumn c, double& v,
                             LineFault& f) const {
  const NumberFault fault = read_number(field, v);
  if (fault == NumberFault::kNone) return false;
  const KindNames& name = kKindNames[index_of(c)];
  switch (fault) {
    case NumberFault::kNone: break;
    case NumberFault::kEmpty:
      f.console << "Invalid number in " << name.console << " value\n";
      f.text << "the " << name.diagnostic << " column is empty on this row";
      break;
    case NumberFault::kLong:
      f.console << "Value longer than 80 characters on this line\n";
      f.text << "the " << name.diagnostic << " value is longer than 80 characters";
      break;
    case NumberFault::kNotNumber:
      f.console << "Invalid number in " << name.console << " value\n";
      f.text << "the " << name.diagnostic << " value '" << field
             << "' is not a number (such as 12, -0.5 or 1.5e-3)";
      break;
    case NumberFault::kNotFinite:
      f.console << "Invalid number in " << name.console << " value\n";
      f.text << "the " << name.diagnostic << " value '" << field << "' is not a finite number";
      break;
    case NumberFault::kTooLarge:
      f.console << "Number too large in " << name.console << " value\n";
      f.text << "the " << name.diagnostic << " value '" << field
             << "' is too large (at most 1e80, as in a dot file)";
      break;
  }
  return true;
}

// Reads the row's columns into `row`; false with `f` at the first fault.
bool TableCheck::read_row(std::string_view text, Row& row, LineFault& f) const {
  Fields fields(text);
  std::string_view field;
  size_t i = 0;
  for (; i < columns_.size() && fields.next(field); ++i) {
    const TableColumn c = columns_[i];
    if (c == TableColumn::kSkip) continue;
    f.at = static_cast<size_t>(field.data() - text.data());
    if (c == TableColumn::kChain) {
      if (field.size() > static_cast<size_t>(kMaxValueLength)) {
        f.console << "Value longer than 80 characters on this line\n";
        f.text << "the chain value is longer than 80 characters";
        return false;
      }
      row.chain = field;
      continue;
    }
    double v = 0.0;
    if (value_fault(field, c, v, f)) return false;
    switch (c) {
      case TableColumn::kX: row.x = v; break;
      case TableColumn::kY: row.y = v; break;
      case TableColumn::kZ: row.z = v; break;
      case TableColumn::kRadius: row.radius = v; break;
      case TableColumn::kDiameter: row.radius = v / 2; break;
      case TableColumn::kValue: row.value = v; break;
      case TableColumn::kRed: row.rgb[0] = v; break;
      case TableColumn::kGreen: row.rgb[1] = v; break;
      case TableColumn::kBlue: row.rgb[2] = v; break;
      default: break;
    }
  }
  for (size_t missing = i; missing < columns_.size(); ++missing) {
    if (columns_[missing] == TableColumn::kSkip) continue;
    f.console << "Insufficient number of values on this line\n";
    f.at = static_cast<size_t>(trimmed(text).data() - text.data()) + trimmed(text).size();
    f.text << "the row has " << uint64_t(i) << (i == 1 ? " column" : " columns") << ", and the "
           << kKindNames[index_of(columns_[missing])].diagnostic << " value is in column "
           << uint64_t(missing + 1);
    return false;
  }
  if (s_.color == ColorMode::kRgb) {
    for (int k = 0; k < 3; ++k) {
      const double v = row.rgb[k];
      if (v >= 0.0 && v <= 1.0) continue;
      const TableColumn c = k == 0 ? TableColumn::kRed : k == 1 ? TableColumn::kGreen
                                                                : TableColumn::kBlue;
      const size_t place = static_cast<size_t>(
          std::find(columns_.begin(), columns_.end(), c) - columns_.begin());
      Fields again(text);
      for (size_t j = 0; j <= place && again.next(field); ++j) {
      }
      f.console << "Colour value outside 0 to 1 on this line\n";
      f.at = static_cast<size_t>(field.data() - text.data());
      f.text << kKindNames[index_of(c)].diagnostic << " value " << field << " is outside 0 to 1";
      return false;
    }
  }
  return true;
}

void TableCheck::write_dot(const Row& row) {
  char* const start = dots_.reserve(kMostDotLine);
  char* const end = start + kMostDotLine;
  char* p = start;
  const auto put = [&](double v) {
    p = std::to_chars(p, end, v).ptr;
    *p++ = ' ';
  };
  put(row.x);
  put(row.y);
  put(row.z);
  put(row.radius);
  if (s_.color == ColorMode::kValue) put(row.value);
  if (s_.color == ColorMode::kRgb) {
    for (double v : row.rgb) put(v);
  }
  p[-1] = '\n';
  const size_t n = static_cast<size_t>(p - start);
  dots_.commit(n);
  result_.line_size = std::max(result_.line_size, static_cast<int64_t>(n) + 1);
  last_written_blank_ = false;
}

void TableCheck::take_row(const Row& row, uint64_t number, uint64_t start, LineFault& f) {
  const bool new_chain = has_chain_ && previous_line_ != 0 && row.chain != previous_chain_;
  if (!new_chain && !after_break_ && row.x == previous_[0] && row.y == previous_[1] &&
      row.z == previous_[2]) {
    f.console << "X, Y, and Z coordinates are the same as the previous line's\n";
    f.text << "same x, y and z as line " << previous_line_;
    report_fault(f, number, start, start + f.at);
    previous_line_ = number;
    return;
  }
  // Once a row has failed, nothing more is drawn from the table.
  if (!has_errors_) {
    if (new_chain && !last_written_blank_) dots_.put('\n');
    write_dot(row);
  }
  previous_[0] = row.x;
  previous_[1] = row.y;
  previous_[2] = row.z;
  previous_line_ = number;
  after_break_ = false;
  if (has_chain_) previous_chain_.assign(row.chain);
  if (s_.color == ColorMode::kValue) {
    CheckedFile& c = result_.checked;
    c.low = c.has_values ? std::min(c.low, row.value) : row.value;
    c.high = c.has_values ? std::max(c.high, row.value) : row.value;
    c.has_values = true;
  }
}

void TableCheck::take_line(std::string_view line, bool whole, uint64_t number, uint64_t start) {
  // A line the reader could not give whole holds a NUL byte or is beyond all measure.
  if (!whole) {
    LineFault f;
    if (reader_.tell() - start > kMaxHeldRead) {
      f.console << "Line longer than 1 MiB\n";
      f.text << "the line is longer than 1 MiB, more than any row of numbers needs";
      report_fault(f, number, start, start);
    } else {
      f.console << "Invalid character(s) found on this line\n";
      f.text << "invalid ";
      append_character(f.text, reader_, start + line.size());
      report_fault(f, number, start, start + line.size());
    }
    return;
  }
  std::string_view text = line;
  if (start == 0 && text.starts_with("\xef\xbb\xbf")) text.remove_prefix(3);
  size_t first = 0;
  while (first < text.size() && is_white(text[first])) ++first;
  if (first == text.size()) {
    if (!has_errors_) dots_.put('\n');
    last_written_blank_ = true;
    after_break_ = true;
    return;
  }
  if (text[first] == '#') {
    if (!rows_begun_) take_header(line, text.substr(first + 1), number, start, true);
    return;
  }
  if (!rows_begun_) {
    if (take_header(line, text, number, start, false)) return;
    if (!begin_rows()) return;
  }
  Row row;
  LineFault f;
  const size_t text_at = static_cast<size_t>(text.data() - line.data());
  if (!read_row(text, row, f)) {
    report_fault(f, number, start, start + text_at + f.at);
  } else {
    f.at = text_at + first;
    take_row(row, number, start, f);
  }
  // As the dot file's checks label each dot line: after its fault, if any.
  if (!s_.quiet) label_.print(*report_.console, ++rows_);
}

TableDots TableCheck::run() {
  write_check_header(s_, report_);
  uint64_t number = 1;
  uint64_t start = 0;
  bool carriage_returns_noted = false;
  std::string_view line;
  while (!stopped_ && reader_.read_line(INT64_MAX, line)) {
    const uint64_t this_line = number;
    const uint64_t this_start = start;
    const bool whole = line.size() == reader_.tell() - this_start;
    if (reader_.last_ended_line()) {
      ++number;
      start = reader_.tell();
    }
    if (!carriage_returns_noted && reader_.last_has_lone_carriage_return()) {
      note_carriage_returns(report_, this_line);
      carriage_returns_noted = true;
    }
    if (whole && !line.empty() && line.back() == '\n') line.remove_suffix(1);
    take_line(line, whole, this_line, this_start);
  }
  // A header with no row after it is still reported.
  if (!rows_begun_ && header_.found && header_.faulty) begin_rows();
  finish_check(s_, report_, has_errors_);
  return result_;
}

}  // namespace

std::optional<TableColumn> table_column_named(std::string_view name) {
  for (const ColumnName& n : kNames) {
    if (same_in_any_case(name, n.name)) return n.column;
  }
  return std::nullopt;
}

bool has_column(const std::vector<TableColumn>& columns, TableColumn column) {
  return std::find(columns.begin(), columns.end(), column) != columns.end();
}

namespace {

// "'NAME" and `rest` into `why`; apart, since GCC 12 warns of an overlap where
// this is inlined into a caller's string.
[[gnu::noinline]] void say(std::string& why, std::string_view name, std::string_view rest) {
  why.clear();
  why += '\'';
  why += name;
  why += rest;
}

}  // namespace

std::vector<TableColumn> parse_column_list(std::string_view list, std::string& why) {
  std::vector<TableColumn> columns;
  for (size_t from = 0;;) {
    const size_t comma = std::min(list.find(',', from), list.size());
    const std::string_view name = trimmed(list.substr(from, comma - from));
    TableColumn c = TableColumn::kSkip;
    if (!name.empty() && name != "-") {
      const auto named = table_column_named(name);
      if (!named) {
        say(why, name, "' names no column");
        return {};
      }
      c = *named;
      const bool radius = c == TableColumn::kRadius || c == TableColumn::kDiameter;
      if (has_column(columns, c) ||
          (radius && (has_column(columns, TableColumn::kRadius) ||
                      has_column(columns, TableColumn::kDiameter)))) {
        say(why, name, "' names a column given before");
        return {};
      }
    }
    columns.push_back(c);
    if (comma == list.size()) break;
    from = comma + 1;
  }
  const std::string_view missing = missing_columns(columns, RunSettings{});
  if (!missing.empty()) {
    why = "the list names ";
    why += missing;
    return {};
  }
  return columns;
}

TableDots check_table(const RunSettings& s, const RunReport& report, LineReader& table,
                      OutStream& dots) {
  TableCheck check(s, report, table, dots);
  return check.run();
}

}  // namespace zerb
