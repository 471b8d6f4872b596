#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "setup/common.h"

// The company parameters: the FASYS row of the working year, edited by TFm_CompProfile
// "Company Parameter".
namespace asset8::setup {

inline constexpr std::string_view kCompanyParameterCaption = "Company Parameter";
inline constexpr std::string_view kForYear = " For Year : ";
inline constexpr std::string_view kSelectStdCurrency = "Please select your STD Currency";
inline constexpr Right kParameterWriteRight{"TTCompanyProfile", "FASYS"};

// One field of the parameters as the screen shows it.
struct ParameterField {
  db::FieldName field;
  std::string_view caption;  // empty for fields the screen does not label
  bool editable = true;
};
// Every field of FASYS in the order of the table, with its caption and whether it can be
// changed here. The year, the master password (changed by its own dialog only), the
// lock month (set by the journal export's lock) and the two flags the screen shows but
// does not edit cannot.
const std::vector<ParameterField>& parameterFields();
const ParameterField* findParameterField(std::string_view field);

class CompanyParameters {
 public:
  explicit CompanyParameters(app::Session& session);

  // "Company Parameter For Year : " + working year.
  std::string title() const;
  // "&Save" is shown only for users whose view-only flag is "N".
  bool saveVisible() const;
  // Every box is read-only when saving is not offered or the right "FASYS" refuses
  // writing.
  bool readOnly() const;

  // The working year's row; "Database Year Not Defined !" when the year has none.
  db::Record row() const;

  // Labels that follow the choices.
  static std::string_view factorLabel(std::string_view method);   // "Year", "(in %)", "Mth."
  static std::string_view allowanceLabel(std::string_view code);  // "Years", "Percents"
  static bool initialPercentEnabled(std::string_view caMethod);   // not for "F"

  // "&Save": the changes are checked and the working year's row posted in one
  // transaction; the session then reads the row again. View-only users are refused with
  // "View Data Only !", users without the right with "FASYS Write Access Denied!".
  db::Record save(const Changes& changes);

  // Closing the screen: with CUR codes present, an empty standard currency is refused
  // with "Please select your STD Currency"; otherwise every EX_RATE row of the standard
  // currency, of every year and period, gets the rate 1. Without CUR codes nothing is
  // checked. A read-only screen changes nothing. Returns the rates set to 1.
  std::int64_t close();

 private:
  void validate(const db::Record& before, const db::Record& row, const Changes& changes) const;

  app::Session& session_;
};

}  // namespace asset8::setup
