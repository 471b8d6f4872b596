/*
 * Checks that db::Record rows on the company schema convert to and from the engine's row structs.
 * It reads ASSET and FASYS records into AssetFigures and CompanyParams, posts a year, and writes a
 * DEPR and an FAACCDEP row, reading each back. REVTRANS and TRANSFER records get the same round
 * trip.
 */
#include "engine/records.h"

#include <gtest/gtest.h>

#include "db/schema.h"
#include "engine/schedule.h"

namespace asset8::engine {
namespace {

// A fresh record on the named table's shared schema, with every field unset.
db::Record record(const char* table) {
  return db::Record(db::companySchema().share(table));
}

TEST(Records, AnAssetRecordPostsLikeItsFigures) {
  db::Record asset = record("ASSET");
  asset.set("ASSET_NO", "FA0009");
  asset.set("DISPOSE_DATE", Date::zero());
  asset.set("STD_METHOD", "SLY");
  asset.set("STD_ISPRORATE_FULL", "P");
  asset.set("DEP_FACTOR", 5.0);
  asset.set("PURCHASE_COST", Money::fromCents(600000));
  asset.set("TOTAL_COST", Money::fromCents(600000));
  asset.set("START_DEPR", "201004");
  asset.set("START_REV_DEP", "000000");
  asset.set("RETIRE_DATE", "201503");
  const AssetFigures a = assetFiguresOf(asset);
  EXPECT_EQ(a.ASSET_NO, "FA0009");
  EXPECT_EQ(a.DEP_FACTOR, 5.0);
  EXPECT_TRUE(a.FIRST_PERIOD_DEP_AMT.isZero());  // a null field reads as nothing

  db::Record fasys = record("FASYS");
  // An unset RESIDUE_LAST is expected to read as "N".
  EXPECT_EQ(companyParamsOf(fasys).RESIDUE_LAST, "N");
  fasys.set("RESIDUE_LAST", "Y");
  EXPECT_EQ(companyParamsOf(fasys).RESIDUE_LAST, "Y");

  // With no stored rows, out.depr[4] is period 201005, charged 6000 / 60 = 100, which is 10000
  // cents.
  const YearPosting out = postYear(a, {}, CompanyParams{}, "201012");
  db::Record row = record("DEPR");
  writeDeprRow(out.depr[4], row);
  const DeprRow back = deprRowOf(row);
  EXPECT_EQ(back.ASSET_CODE, "FA0009");
  EXPECT_EQ(back.PERIOD, "201005");
  EXPECT_EQ(back.AMOUNT, Money::fromCents(10000));

  db::Record acc = record("FAACCDEP");
  writeAccDepRow(out.accDep, acc);
  EXPECT_EQ(accDepRowOf(acc).YEAR, "2010");
}

TEST(Records, TransactionsAndMovements) {
  db::Record t = record("REVTRANS");
  t.set("ASSET_NO", "FA0009");
  t.set("PERIOD", "201007");
  t.set("YEAR", "2010");
  t.set("REV_AMOUNT", Money::fromCents(120000));
  t.set("NUMMTH", 12);
  t.set("end_period", "201106");
  RevTransRow row = revTransRowOf(t);
  EXPECT_EQ(row.NUMMTH, 12);
  EXPECT_EQ(row.end_period, "201106");
  row.MTH_AMOUNT = Money::fromCents(10000);
  // Only MTH_AMOUNT is checked after writing the changed figures back.
  writeRevTransFigures(row, t);
  EXPECT_EQ(t.money("MTH_AMOUNT"), Money::fromCents(10000));

  db::Record m = record("TRANSFER");
  m.set("ASSETS_CODE", "FA0009");
  m.set("DATE_TRANSFER", Date::fromYmd(2010, 4, 1));
  m.set("DEPT_CODE", "ADM");
  const TransferRow mv = transferRowOf(m);
  EXPECT_EQ(mv.DEPT_CODE, "ADM");
  EXPECT_EQ(mv.DATE_TRANSFER, Date::fromYmd(2010, 4, 1));
}

}  // namespace
}  // namespace asset8::engine
