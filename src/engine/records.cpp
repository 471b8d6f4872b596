/*
 * Copies a store record's fields into the engine's row structs under the schema's column names,
 * and copies depreciation and accumulated-depreciation rows back into records. Optional columns
 * are checked with has before they are read or written. When a record lacks one, the struct keeps
 * its default, or the record's column is left alone. Every other field is read or set without a
 * check. The writers never set ID, and the REVTRANS writer touches only the two figures the
 * spreading computes.
 */
#include "engine/records.h"

namespace asset8::engine {

namespace {
// A missing column reads as a zero amount instead of failing the read.
Money moneyIfPresent(const db::Record& r, db::FieldName field) {
  return r.has(field) ? r.money(field) : Money();
}
}  // namespace

AssetFigures assetFiguresOf(const db::Record& r) {
  AssetFigures a;
  a.ASSET_NO = r.str("ASSET_NO");
  a.DISPOSE_DATE = r.date("DISPOSE_DATE");
  a.DISPOSE_PERIOD = r.str("DISPOSE_PERIOD");
  a.STD_METHOD = r.str("STD_METHOD");
  a.STD_ISPRORATE_FULL = r.str("STD_ISPRORATE_FULL");
  a.DEP_FACTOR = r.dbl("DEP_FACTOR");
  a.PURCHASE_COST = r.money("PURCHASE_COST");
  a.INSTALL_COST = r.money("INSTALL_COST");
  a.TOTAL_COST = r.money("TOTAL_COST");
  a.RESIDUAL = r.money("RESIDUAL");
  a.STD_REVALUE = r.money("STD_REVALUE");
  a.START_DEPR = r.str("START_DEPR");
  a.START_REV_DEP = r.str("START_REV_DEP");
  a.RETIRE_DATE = r.str("RETIRE_DATE");
  a.FIRST_PERIOD_DEP_AMT = r.money("FIRST_PERIOD_DEP_AMT");
  a.SLN_PERIOD = r.str("SLN_PERIOD");
  a.SLN_NETBOOK = r.money("SLN_NETBOOK");
  a.ASSET_FLAG = r.str("ASSET_FLAG");
  a.DISPOSE_TYPE = r.str("DISPOSE_TYPE");
  return a;
}

DeprRow deprRowOf(const db::Record& r) {
  DeprRow d;
  d.ASSET_CODE = r.str("ASSET_CODE");
  d.DISPOSE_DATE = r.date("DISPOSE_DATE");
  d.DISPOSE_PERIOD = r.str("DISPOSE_PERIOD");
  d.YEAR = r.str("YEAR");
  d.PERIOD = r.str("PERIOD");
  d.AMOUNT = r.money("AMOUNT");
  d.AMT_CCA = r.money("AMT_CCA");
  d.AMT_REPLACEMENT = r.money("AMT_REPLACEMENT");
  d.AMT_ADJUST = r.money("AMT_ADJUST");
  d.AMT_AFTERADJUST = r.money("AMT_AFTERADJUST");
  // IS_ADJUSTED keeps the struct's default when the table has no such column.
  if (r.has("IS_ADJUSTED")) d.IS_ADJUSTED = r.logical("IS_ADJUSTED");
  d.ADJUSTED_AMOUNT = moneyIfPresent(r, "ADJUSTED_AMOUNT");
  // ID is read here, but writeDeprRow never writes it back.
  d.ID = r.integer("ID");
  return d;
}

AccDepRow accDepRowOf(const db::Record& r) {
  AccDepRow a;
  a.ASSET_CODE = r.str("ASSET_CODE");
  a.DISPOSE_DATE = r.date("DISPOSE_DATE");
  a.YEAR = r.str("YEAR");
  a.ACC_DEP = r.money("ACC_DEP");
  a.ACC_ADJ_DEP = moneyIfPresent(r, "ACC_ADJ_DEP");
  return a;
}

RevTransRow revTransRowOf(const db::Record& r) {
  RevTransRow t;
  t.ASSET_NO = r.str("ASSET_NO");
  t.DISPOSE_DATE = r.date("DISPOSE_DATE");
  t.ASSET_NO_SUB = r.str("ASSET_NO_SUB");
  t.YEAR = r.str("YEAR");
  t.PERIOD = r.str("PERIOD");
  t.ACC_AMOUNT = r.money("ACC_AMOUNT");
  t.REV_AMOUNT = r.money("REV_AMOUNT");
  t.MTH_AMOUNT = r.money("MTH_AMOUNT");
  t.REMARKS = r.str("REMARKS");
  t.REV_DATE = r.date("REV_DATE");
  // NUMMTH and end_period are optional. When they are absent, the struct defaults stay, and the
  // spreading treats those as no month count and no row-specific end.
  if (r.has("NUMMTH")) t.NUMMTH = r.integer("NUMMTH");
  if (r.has("end_period")) t.end_period = r.str("end_period");
  return t;
}

TransferRow transferRowOf(const db::Record& r) {
  TransferRow t;
  t.ASSETS_CODE = r.str("ASSETS_CODE");
  t.DISPOSE_DATE = r.date("DISPOSE_DATE");
  t.LOCATION_COUNT = r.integer("LOCATION_COUNT");
  t.DATE_TRANSFER = r.date("DATE_TRANSFER");
  t.LOC_CODE = r.str("LOC_CODE");
  t.CURR_LOC_CODE = r.str("CURR_LOC_CODE");
  t.COUNTRY_CODE = r.str("COUNTRY_CODE");
  t.DEPT_CODE = r.str("DEPT_CODE");
  t.COST_CENTRE_CODE = r.str("COST_CENTRE_CODE");
  t.SUB_GROUP = r.str("SUB_GROUP");
  t.CATEGORY_CODE = r.str("CATEGORY_CODE");
  t.GL_CODE = r.str("GL_CODE");
  t.NATURE_CODE = r.str("NATURE_CODE");
  return t;
}

CompanyParams companyParamsOf(const db::Record& r) {
  CompanyParams c;
  // A missing or null RESIDUE_LAST leaves the struct's default rather than reading a null as text.
  if (r.has("RESIDUE_LAST") && !r.isNull("RESIDUE_LAST")) c.RESIDUE_LAST = r.str("RESIDUE_LAST");
  return c;
}

void writeDeprRow(const DeprRow& d, db::Record& r) {
  r.set("ASSET_CODE", d.ASSET_CODE);
  r.set("DISPOSE_DATE", d.DISPOSE_DATE);
  r.set("DISPOSE_PERIOD", d.DISPOSE_PERIOD);
  r.set("YEAR", d.YEAR);
  r.set("PERIOD", d.PERIOD);
  r.set("AMOUNT", d.AMOUNT);
  r.set("AMT_CCA", d.AMT_CCA);
  r.set("AMT_REPLACEMENT", d.AMT_REPLACEMENT);
  r.set("AMT_ADJUST", d.AMT_ADJUST);
  r.set("AMT_AFTERADJUST", d.AMT_AFTERADJUST);
  // Written only when the target record has the column. The fields above are set unconditionally.
  if (r.has("IS_ADJUSTED")) r.set("IS_ADJUSTED", d.IS_ADJUSTED);
  if (r.has("ADJUSTED_AMOUNT")) r.set("ADJUSTED_AMOUNT", d.ADJUSTED_AMOUNT);
}

void writeAccDepRow(const AccDepRow& a, db::Record& r) {
  r.set("ASSET_CODE", a.ASSET_CODE);
  r.set("DISPOSE_DATE", a.DISPOSE_DATE);
  r.set("YEAR", a.YEAR);
  r.set("ACC_DEP", a.ACC_DEP);
  // ACC_ADJ_DEP is set only where the table carries that column.
  if (r.has("ACC_ADJ_DEP")) r.set("ACC_ADJ_DEP", a.ACC_ADJ_DEP);
}

// Only the computed amounts are set. The record's key fields and REV_AMOUNT stay as stored.
void writeRevTransFigures(const RevTransRow& t, db::Record& r) {
  r.set("MTH_AMOUNT", t.MTH_AMOUNT);
  r.set("ACC_AMOUNT", t.ACC_AMOUNT);
}

}  // namespace asset8::engine
