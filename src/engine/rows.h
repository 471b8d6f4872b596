#pragma once

// Plain copies of the rows the depreciation engine reads and writes. Members carry the
// names of the table fields so that filling them from a record and writing them back is
// a matter of names, and so that every figure can be traced to its column.

#include <cstdint>
#include <string>

#include "core/date.h"
#include "core/money.h"

namespace asset8::engine {

// The ASSET fields the schedule, the calculators and the projections read.
struct AssetFigures {
  std::string ASSET_NO;
  Date DISPOSE_DATE;               // zero date for a live asset
  std::string DISPOSE_PERIOD;      // blank for a live asset
  std::string STD_METHOD;          // "SLY", "SLP", "SLM", "NC", "SLN", "SNM"
  std::string STD_ISPRORATE_FULL;  // "P" prorated monthly, "F" full year
  double DEP_FACTOR = 0;
  Money PURCHASE_COST;
  Money INSTALL_COST;
  Money TOTAL_COST;
  Money RESIDUAL;
  Money STD_REVALUE;
  std::string START_DEPR;
  std::string START_REV_DEP;
  std::string RETIRE_DATE;
  Money FIRST_PERIOD_DEP_AMT;
  std::string SLN_PERIOD;
  Money SLN_NETBOOK;
  std::string ASSET_FLAG;    // "A" live, "N" not capitalised, "D" disposed
  std::string DISPOSE_TYPE;  // a disposed record's treatment of its disposal year: F, P, N
};

// One DEPR row: the charge of one asset record in one period.
struct DeprRow {
  std::string ASSET_CODE;
  Date DISPOSE_DATE;
  std::string DISPOSE_PERIOD;
  std::string YEAR;
  std::string PERIOD;
  Money AMOUNT;
  Money AMT_CCA;  // the part of AMOUNT that comes from the revaluation
  Money AMT_REPLACEMENT;
  Money AMT_ADJUST;  // opening adjustment, on the first row of the start year only
  Money AMT_AFTERADJUST;
  bool IS_ADJUSTED = false;
  Money ADJUSTED_AMOUNT;
  std::int64_t ID = 0;  // 0 for a row not stored yet
};

// One FAACCDEP row: accumulated depreciation brought into a year.
struct AccDepRow {
  std::string ASSET_CODE;
  Date DISPOSE_DATE;
  std::string YEAR;
  Money ACC_DEP;
  Money ACC_ADJ_DEP;  // accumulated REVTRANS charges to the end of the year
};

// One REVTRANS row: a revaluation or adjustment spread over periods.
struct RevTransRow {
  std::string ASSET_NO;
  Date DISPOSE_DATE;
  std::string ASSET_NO_SUB;
  std::string YEAR;
  std::string PERIOD;
  Money ACC_AMOUNT;
  Money REV_AMOUNT;
  Money MTH_AMOUNT;
  std::string REMARKS;
  Date REV_DATE;
  std::int64_t NUMMTH = 0;  // 0: spread up to the end period
  std::string end_period;   // optional last period of the spreading
};

// One TRANSFER row: a movement of an asset.
struct TransferRow {
  std::string ASSETS_CODE;
  Date DISPOSE_DATE;
  std::int64_t LOCATION_COUNT = 0;
  Date DATE_TRANSFER;
  std::string LOC_CODE;
  std::string CURR_LOC_CODE;
  std::string COUNTRY_CODE;
  std::string DEPT_CODE;
  std::string COST_CENTRE_CODE;
  std::string SUB_GROUP;
  std::string CATEGORY_CODE;
  std::string GL_CODE;
  std::string NATURE_CODE;
};

// The FASYS parameters the engine reads.
struct CompanyParams {
  // "Y" holds the residual back until the last period; anything else is the standard
  // treatment. Companies whose FASYS lacks the column behave as "N".
  std::string RESIDUE_LAST = "N";
};

}  // namespace asset8::engine
