/*
 * Loads, edits and writes settings files kept as maps of upper-cased section and key names; get
 * and set upper-case their arguments too, so lookups ignore case.
 */
#include "core/ini.h"

#include <fstream>
#include <sstream>

#include "core/error.h"
#include "core/text.h"

namespace asset8 {

IniFile IniFile::load(const std::filesystem::path& file) {
  std::ifstream in(file);
  // A missing or unreadable file reads as empty, not as an error.
  if (!in) return {};
  std::stringstream ss;
  ss << in.rdbuf();
  return parse(ss.str());
}

IniFile IniFile::parse(std::string_view textIn) {
  // Editors on the desktop save settings with a UTF-8 byte-order mark; left in place it
  // would hide the first section's header.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (textIn.starts_with(kByteOrderMark)) textIn.remove_prefix(kByteOrderMark.size());
  IniFile ini;
  std::string section;
  // Lines before any section header go into the section with the empty name; a line without '=' is
  // skipped.
  for (const auto& raw : text::split(textIn, '\n')) {
    const std::string line = text::trim(raw);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[' && line.back() == ']') {
      section = text::upper(text::trim(line.substr(1, line.size() - 2)));
      continue;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    // Only the first '=' splits, so a value may hold more; a repeated key keeps its last value.
    ini.sections_[section][text::upper(text::trim(line.substr(0, eq)))] =
        text::trim(line.substr(eq + 1));
  }
  return ini;
}

std::string IniFile::get(std::string_view section, std::string_view key) const {
  auto s = sections_.find(text::upper(section));
  if (s == sections_.end()) return {};
  auto k = s->second.find(text::upper(key));
  return k == s->second.end() ? std::string() : k->second;
}

void IniFile::set(std::string_view section, std::string_view key, std::string_view value) {
  sections_[text::upper(section)][text::upper(key)] = std::string(value);
}

std::string IniFile::toText() const {
  std::string out;
  // The maps are ordered, so sections and keys come out sorted by name; comments and the original
  // order are not written back.
  for (const auto& [section, keys] : sections_) {
    out += "[" + section + "]\n";
    for (const auto& [k, v] : keys) out += k + "=" + v + "\n";
    out += "\n";
  }
  return out;
}

void IniFile::save(const std::filesystem::path& file) const {
  std::ofstream out(file, std::ios::trunc);
  out << toText();
  if (!out) throw StoreError("Cannot write " + file.string());
}

}  // namespace asset8
