/*
 * Field-by-field copies of the DEPR, FAACCDEP and REVTRANS rows: every text goes through copyText,
 * so a short text is copied with its length fixed, while dates, money and numbers are assigned as
 * they are. The asserts hold each row's field count to the fields its copy names.
 */
#include "engine/row_copy.h"

namespace asset8::engine {

// Each count equals the number of fields named in the copyOf below: 13, 5 and 12.
static_assert(detail::fieldCount<DeprRow>() == 13, "copyOf(DeprRow) must copy every field");
static_assert(detail::fieldCount<AccDepRow>() == 5, "copyOf(AccDepRow) must copy every field");
static_assert(detail::fieldCount<RevTransRow>() == 12, "copyOf(RevTransRow) must copy every field");

[[gnu::flatten]] DeprRow copyOf(const DeprRow& r) {
  // copyText<N> tries length N first, so YEAR checks four characters, PERIOD six and
  // DISPOSE_PERIOD zero before the switch on length.
  return {.ASSET_CODE = copyText(r.ASSET_CODE),
          .DISPOSE_DATE = r.DISPOSE_DATE,
          .DISPOSE_PERIOD = copyText<0>(r.DISPOSE_PERIOD),  // blank for a live asset
          .YEAR = copyText<4>(r.YEAR),
          .PERIOD = copyText<6>(r.PERIOD),
          .AMOUNT = r.AMOUNT,
          .AMT_CCA = r.AMT_CCA,
          .AMT_REPLACEMENT = r.AMT_REPLACEMENT,
          .AMT_ADJUST = r.AMT_ADJUST,
          .AMT_AFTERADJUST = r.AMT_AFTERADJUST,
          .IS_ADJUSTED = r.IS_ADJUSTED,
          .ADJUSTED_AMOUNT = r.ADJUSTED_AMOUNT,
          .ID = r.ID};
}

[[gnu::flatten]] AccDepRow copyOf(const AccDepRow& r) {
  return {.ASSET_CODE = copyText(r.ASSET_CODE),
          .DISPOSE_DATE = r.DISPOSE_DATE,
          .YEAR = copyText<4>(r.YEAR),
          .ACC_DEP = r.ACC_DEP,
          .ACC_ADJ_DEP = r.ACC_ADJ_DEP};
}

[[gnu::flatten]] RevTransRow copyOf(const RevTransRow& r) {
  // ASSET_NO_SUB, REMARKS and end_period have no usual length, so they go straight to the switch;
  // a text over fifteen characters takes std::string's own copy.
  return {.ASSET_NO = copyText(r.ASSET_NO),
          .DISPOSE_DATE = r.DISPOSE_DATE,
          .ASSET_NO_SUB = copyText(r.ASSET_NO_SUB),
          .YEAR = copyText<4>(r.YEAR),
          .PERIOD = copyText<6>(r.PERIOD),
          .ACC_AMOUNT = r.ACC_AMOUNT,
          .REV_AMOUNT = r.REV_AMOUNT,
          .MTH_AMOUNT = r.MTH_AMOUNT,
          .REMARKS = copyText(r.REMARKS),
          .REV_DATE = r.REV_DATE,
          .NUMMTH = r.NUMMTH,
          .end_period = copyText(r.end_period)};
}

}  // namespace asset8::engine
