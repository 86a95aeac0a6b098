// The table of formats as tests that run every format see it: each row's name, the
// arguments that choose it, and per-format expectations that fail a row without any.
#ifndef ZERB_TESTS_FORMAT_ROWS_UTIL_H_
#define ZERB_TESTS_FORMAT_ROWS_UTIL_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "formats/format_table.h"

namespace zerb::testing {

// A row's name: its long option, or what the classic language is called.
inline std::string format_name(const FormatRow& row) {
  if (!row.long_option.empty()) return std::string(row.long_option);
  switch (row.format) {
    case FORMAT_POVRAY: return "povray";
    case FORMAT_VIVID: return "vivid";
    case FORMAT_POLYRAY: return "polyray";
    default: break;
  }
  ADD_FAILURE() << "format " << row.format << " has no long option";
  return "format " + std::to_string(row.format);
}

// The arguments that choose the row's format.
inline std::vector<std::string> format_args(const FormatRow& row) {
  if (!row.long_option.empty()) return {"--" + std::string(row.long_option)};
  if (row.format == FORMAT_VIVID) return {"/v"};
  if (row.format == FORMAT_POLYRAY) return {"/pr1"};
  return {};
}

// The rows of one family, in the table's order.
inline std::vector<const FormatRow*> rows_of(FormatFamily family) {
  std::vector<const FormatRow*> rows;
  for (const FormatRow& row : format_rows()) {
    if (row.family == family) rows.push_back(&row);
  }
  return rows;
}

// What a test expects of `row`, from its table of entries whose `format` field holds
// the row's name. A row without an entry fails the test: a new format gets its
// expectations written rather than passing untested.
template <class Entry, size_t N>
const Entry* expected_for(const Entry (&table)[N], const FormatRow& row) {
  const std::string name = format_name(row);
  for (const Entry& e : table) {
    if (name == e.format) return &e;
  }
  ADD_FAILURE() << "no expectations for the format " << name << " in this test: add its entry";
  return nullptr;
}

}  // namespace zerb::testing

#endif  // ZERB_TESTS_FORMAT_ROWS_UTIL_H_
