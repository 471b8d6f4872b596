#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/schema.h"
#include "db/store.h"

// Saved queries (QUERYHD/QUERY) and the users' preset queries (PQUERYHD/PQUERY): lines of
// conditions on dictionary fields joined by AND and OR, and the SQL condition they become.
//
// The condition is kept as text because the reports append it to their own SQL. So that no
// saved line can run SQL of its own, nothing the user typed reaches it unchecked: the
// column comes from the dictionary entry of the line's number, the operator and brackets
// from fixed lists, a text value is quoted with its quotes doubled, and a number or a date
// is read strictly and written back in its canonical form.
namespace asset8::query {

inline constexpr std::string_view kReservedAll = "ALL";
inline constexpr std::string_view kReservedTerm = "TERM";
inline constexpr std::string_view kPresetName = "QUERY";

inline constexpr std::string_view kReservedCode = "reserved code!";
inline constexpr std::string_view kDuplicatedQuery = "Duplicated Query!";
inline constexpr std::string_view kInvalidEmptyHeading = "Invalid empty Heading!";
inline constexpr std::string_view kEmptyQueryName = "Empty Query Name not allowed !";
inline constexpr std::string_view kEmptyCode = "empty code not accept";
inline constexpr std::string_view kInvalidQueryCode = "Invalid Query Code";
inline constexpr std::string_view kRecalculateQuestion =
    "It will take a while to re-calculate the run time fields such as NBV, Ytd Depreciation.., "
    "proceed with this calculation?";

// Which pair of tables a query lives in.
enum class QueryBook { Saved, Preset };

struct QueryLine {
  std::int64_t id = 0;
  std::string status;  // "(" or empty
  int fieldNo = 0;
  std::string description;
  std::string op;  // ">", ">=", "<", "<=", "<>", "=", or "%" (LIKE)
  std::string value;
  std::string status2;   // ")" or empty
  std::string relation;  // "AND", "OR" or empty
  std::string type;      // the dictionary's type of the field
  std::string field;
};

struct QueryHeader {
  std::string code;
  std::string description;
};

struct Clause {
  // The bracketed condition followed by its marker ("?" when MAINTAIN must be joined).
  std::string text;
  // The lines use run-time values that are only right after the current-values run.
  bool wantsCurrentValues = false;
  std::string withoutMarker() const;
  bool empty() const { return text.size() <= 1; }
};

// The operator as the user sees it ("LIKE" for "%") and back.
std::string operatorText(std::string_view op);
// Refuses (BusinessError) an operator outside the list; accepts "LIKE" for "%".
std::string storedOperator(std::string_view text);

// Checks a line against the dictionary and fills DESCRIPTION, FIELD and TYPE from the entry
// of its number. Refuses with a BusinessError naming the field: an unknown number, a field
// that cannot be compared in a query, an unknown operator, bracket or relation, a value
// that does not fit the field ("... needs a number", "... needs a date DD/MM/YYYY").
void checkLine(db::Store& store, QueryLine& line);

// The condition of checked lines. A line that no longer fits its field is refused as
// checkLine refuses it.
Clause buildClause(db::Store& store, std::vector<QueryLine> lines);

class QueryBookStore {
 public:
  QueryBookStore(db::Store& store, QueryBook book);

  // The saved headers by code, without the reserved codes.
  std::vector<QueryHeader> headers();
  std::optional<QueryHeader> header(std::string_view code);
  std::vector<QueryLine> lines(std::string_view code);

  // Refuses a reserved, empty or taken code.
  void checkNewCode(std::string_view code);
  // Stores the header and replaces the lines, each checked first: nothing is written when
  // a line is refused. An empty code is refused with "Empty Query Name not allowed !".
  void save(const QueryHeader& header, std::vector<QueryLine> lines);
  // The lines, then the header.
  void remove(std::string_view code);

  // The condition of a stored query (empty clause + marker when it has no lines).
  Clause clause(std::string_view code);

 private:
  db::Store& store_;
  std::string headTable_;
  std::string lineTable_;
};

bool isReservedCode(std::string_view code);

}  // namespace asset8::query
