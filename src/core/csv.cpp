/*
 * Reads and writes CSV: readRecord splits one record off a stream, and field and line write the
 * quoted form it reads back.
 */
#include "core/csv.h"

namespace asset8::csv {

std::optional<std::vector<std::string>> readRecord(std::istream& in) {
  std::vector<std::string> fields;
  std::string cur;
  bool quoted = false;
  bool any = false;
  int c;
  // Inside quotes, commas and line breaks are data, and a doubled quote gives one quote.
  while ((c = in.get()) != EOF) {
    any = true;
    const char ch = static_cast<char>(c);
    if (quoted) {
      if (ch == '"') {
        if (in.peek() == '"') {
          in.get();
          cur += '"';
        } else {
          quoted = false;
        }
      } else {
        cur += ch;
      }
      continue;
    }
    if (ch == '"') {
      quoted = true;
    } else if (ch == ',') {
      fields.push_back(std::move(cur));
      cur.clear();
    } else if (ch == '\r') {
      if (in.peek() == '\n') in.get();
      break;
    } else if (ch == '\n') {
      break;
    } else {
      cur += ch;
    }
  }
  // Only input already at its end gives nullopt; a blank line gives one empty field.
  if (!any) return std::nullopt;
  fields.push_back(std::move(cur));
  return fields;
}

std::string field(std::string_view v) {
  if (v.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(v);
  std::string out = "\"";
  for (char c : v) {
    // Each quote is doubled: a"b is written "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string line(const std::vector<std::string>& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out += ',';
    out += field(fields[i]);
  }
  return out;
}

}  // namespace asset8::csv
