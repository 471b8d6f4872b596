#pragma once

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace asset8::csv {

// Reads one record (fields separated by commas, double quotes around fields that hold
// commas, quotes or line breaks). nullopt at the end of the input.
std::optional<std::vector<std::string>> readRecord(std::istream& in);

// One field written for a CSV file, quoted when it needs to be.
std::string field(std::string_view value);
std::string line(const std::vector<std::string>& fields);

}  // namespace asset8::csv
