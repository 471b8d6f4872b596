#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace asset8 {

// A settings file of [SECTION] and KEY=VALUE lines. Section and key names are matched
// without regard to case; a missing key reads as the empty string.
class IniFile {
 public:
  static IniFile load(const std::filesystem::path& file);  // empty when missing
  static IniFile parse(std::string_view text);

  std::string get(std::string_view section, std::string_view key) const;
  void set(std::string_view section, std::string_view key, std::string_view value);
  std::string toText() const;
  void save(const std::filesystem::path& file) const;

 private:
  std::map<std::string, std::map<std::string, std::string>> sections_;
};

}  // namespace asset8
