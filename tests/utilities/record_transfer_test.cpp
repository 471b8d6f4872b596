// "Transfer Record": assets with their rows copied into another company.
#include "utilities/record_transfer.h"

#include <gtest/gtest.h>

#include "runs/runs_fixture.h"

namespace asset8::utilities {
namespace {

using asset8::testing::refusal;
using runs::testing::M;

// Fixture for copying the open company's records into a company "DEST" created per test; it holds
// assets A1 and A2 and a USD rate of 1.5 for period 201012.
class RecordTransferTest : public runs::testing::RunsTest {
 protected:
  void SetUp() override {
    RunsTest::SetUp();
    // A skipped backend returns here, so nothing is created in its store.
    if (IsSkipped()) return;
    catalogue().createCompany("DEST", "Destination", {Date::fromYmd(2010, 1, 1), {}});
    ASSERT_TRUE(add("A1", "SLY", 5, 6000, "201012").scheduled);
    // A2's cost of 1000.5 is chosen so that the 1.5 rate gives an exact cent amount: 1000.5 × 1.5
    // = 1500.75.
    ASSERT_TRUE(add("A2", "SLY", 4, 1000.5, "201003").scheduled);
    db::Record rate = store().newRecord("EX_RATE");
    rate.set("CURRENCY_CODE", "USD");
    rate.set("YEAR", "2010");
    rate.set("PERIOD", "201012");
    rate.set("AMOUNT", M(1.5));
    store().insert(rate);
  }
  // An empty currency means amounts are copied unconverted, and detailsOnly copies only the asset
  // rows; the destination defaults to the company made in SetUp.
  static TransferRequest request(TransferOption option, const std::string& currency = {},
                                 bool detailsOnly = false,
                                 const std::string& destination = "DEST") {
    TransferRequest r;
    r.destination = destination;
    r.currency = currency;
    r.option = option;
    r.detailsOnly = detailsOnly;
    return r;
  }
  TransferResult transfer(const TransferRequest& r) {
    return transferRecords(*session, catalogue(), r, progress);
  }
  // Reads from the destination company, which is opened anew on each call, so every read sees what
  // the last transfer wrote.
  std::vector<db::Record> dest(const std::string& table, std::vector<db::Condition> where = {}) {
    auto c = catalogue().openCompany("DEST");
    return c.store->read(db::Read{db::TableName::runtime(table), std::move(where), {}});
  }
  runs::testing::RecordingProgress progress;
};

TEST_P(RecordTransferTest, AllRecordsAtTheRateOfACurrency) {
  const db::Record a2 = asset("A2");
  const auto r = transfer(request(TransferOption::All, "USD"));
  EXPECT_TRUE(r.failures.empty());
  EXPECT_EQ(r.transferred, 2);
  const auto copied = dest("ASSET", {db::eq("ASSET_NO", "A2")});
  ASSERT_EQ(copied.size(), 1u);
  // Amounts at the rate, rounded to cents; factors and quantities as they are.
  EXPECT_EQ(copied[0].money("PURCHASE_COST"), M(1500.75));
  EXPECT_EQ(copied[0].money("ACC_DEPR"), (a2.money("ACC_DEPR") * 1.5).roundedTo(2));
  EXPECT_EQ(copied[0].dbl("DEP_FACTOR"), a2.dbl("DEP_FACTOR"));
  EXPECT_EQ(copied[0].str("STD_METHOD"), "SLY");
  EXPECT_EQ(dest("DEPR", {db::eq("ASSET_CODE", "A2")}).size(),
            static_cast<size_t>(rows("DEPR", {db::eq("ASSET_CODE", "A2")})));
  // Again: the same rows are rewritten, not doubled.
  transfer(request(TransferOption::All));
  // The second run has no currency, so A2 is rewritten with its unconverted cost and the row count
  // stays at two.
  EXPECT_EQ(dest("ASSET").size(), 2u);
  EXPECT_EQ(dest("ASSET", {db::eq("ASSET_NO", "A2")})[0].money("PURCHASE_COST"), M(1000.5));
}

TEST_P(RecordTransferTest, NewAssetsOfThePeriodWithoutTheirMethod) {
  // Only A1's period matches, and detailsOnly leaves out the method, the depreciation rows and the
  // accumulated rows.
  const auto r = transfer(request(TransferOption::NewInPeriod, "", true));
  EXPECT_EQ(r.transferred, 1);
  const auto copied = dest("ASSET");
  ASSERT_EQ(copied.size(), 1u);
  EXPECT_EQ(copied[0].str("ASSET_NO"), "A1");
  EXPECT_EQ(copied[0].str("ASSET_FLAG"), "A");
  EXPECT_EQ(copied[0].str("STD_METHOD"), "");
  EXPECT_TRUE(copied[0].date("DISPOSE_DATE").isZero());
  EXPECT_EQ(copied[0].money("PURCHASE_COST"), M(6000));
  EXPECT_TRUE(dest("DEPR").empty());
  EXPECT_TRUE(dest("FAACCDEP").empty());
}

// The disposed assets of the period replace every version the destination has of them.
TEST_P(RecordTransferTest, DisposedAssetsReplaceTheirVersions) {
  // This first run gives the destination a version of A1 for the disposed run to replace.
  transfer(request(TransferOption::All));
  auto a1 = asset("A1");
  a1.set("DISPOSE_PERIOD", "201012");
  a1.set("DISPOSE_DATE", Date::fromYmd(2010, 12, 31));
  store().update(a1);
  const auto r = transfer(request(TransferOption::DisposedInPeriod));
  EXPECT_EQ(r.transferred, 1);
  const auto versions = dest("ASSET", {db::eq("ASSET_NO", "A1")});
  ASSERT_EQ(versions.size(), 1u);
  EXPECT_EQ(versions[0].str("DISPOSE_PERIOD"), "201012");
  EXPECT_EQ(dest("ASSET", {db::eq("ASSET_NO", "A2")}).size(), 1u);
}

TEST_P(RecordTransferTest, RefusedBeforeAnythingIsWritten) {
  // EUR has no rate row, a blank destination is refused, and "acme" is refused as the open
  // company.
  EXPECT_EQ(refusal([&] { transfer(request(TransferOption::All, "EUR")); }), kNoTransferRate);
  EXPECT_EQ(refusal([&] { transfer(request(TransferOption::All, "", false, " ")); }),
            kSelectDestination);
  EXPECT_EQ(refusal([&] { transfer(request(TransferOption::All, "", false, "acme")); }),
            kDestinationIsOpenCompany);
  // None of the refused runs wrote a row into the destination.
  EXPECT_TRUE(dest("ASSET").empty());
}

// An asset that cannot be written is listed; the others are copied.
TEST_P(RecordTransferTest, FailuresAreListedAndTheRunGoesOn) {
  {
    auto c = catalogue().openCompany("DEST");
    // Without MAINTAIN in the destination, A2's maintenance row cannot be written, while A1, which
    // has no maintenance row, still copies.
    c.store->dropTable("MAINTAIN");
  }
  db::Record m = store().newRecord("MAINTAIN");
  m.set("ASSET_CODE", "A2");
  m.set("DISPOSE_DATE", Date::zero());
  m.set("DATE_MAINTAIN", Date::fromYmd(2010, 5, 1));
  store().insert(m);
  const auto r = transfer(request(TransferOption::All));
  EXPECT_EQ(r.transferred, 1);
  ASSERT_EQ(r.failures.size(), 1u);
  // Each failure is prefixed with its asset number and ": ".
  EXPECT_TRUE(r.failures[0].starts_with("A2: ")) << r.failures[0];
  EXPECT_EQ(dest("ASSET").size(), 1u);
}

// Runs every test of the fixture once on each database backend.
ASSET8_ON_BOTH_BACKENDS(RecordTransferTest);

}  // namespace
}  // namespace asset8::utilities
