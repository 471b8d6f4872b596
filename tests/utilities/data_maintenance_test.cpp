// Data maintenance: the index rebuild, the release of logins and the super mode.
#include "utilities/data_maintenance.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>

#include "db/schema.h"
#include "runs/runs_fixture.h"
#include "security/passwords.h"
#include "support/company_fixture.h"
#include "support/scripted_prompter.h"

namespace asset8::utilities {
namespace {

using asset8::runs::testing::RecordingProgress;
using asset8::testing::ScriptedPrompter;

class DataMaintenanceTest : public asset8::testing::CompanyFixture {
 protected:
  void SetUp() override {
    CompanyFixture::SetUp();
    if (IsSkipped()) return;
    catalogue().createCompany("ACME", "Acme Pte Ltd", {});
  }
  app::CompanyConnection open() { return catalogue().openCompany("ACME", false); }
  ScriptedPrompter prompter;
  RecordingProgress progress;
};

// Tags lost on two tables come back, every table in its turn, the progress ending on the
// last table of the list; answered No, nothing is touched.
TEST_P(DataMaintenanceTest, OptimizeGivesEveryTableItsTags) {
  {
    auto c = open();
    c.store->dropTag("ASSET", "PRIMARY");
    c.store->dropTag("REVTRANS", "ASSET_NO");
  }
  // Each prompt takes the next queued answer. A single No to the log-out warning makes
  // optimizeCompany return false before any table is rebuilt, so no progress step is recorded.
  prompter.answers = {false};
  EXPECT_FALSE(optimizeCompany(catalogue(), "ACME", prompter, progress));
  EXPECT_TRUE(progress.steps.empty());
  EXPECT_EQ(prompter.last(), kEnsureAllUsersLogout);

  prompter.answers = {true};
  EXPECT_TRUE(optimizeCompany(catalogue(), "ACME", prompter, progress));
  // One progress step is recorded per rebuilt table, numbered "File i/62". ASSET comes first and
  // REVTRANS last.
  ASSERT_EQ(progress.steps.size(), 62u);
  EXPECT_EQ(progress.steps.back(), "File 62/62\nTable Name: REVTRANS.ADT");
  EXPECT_EQ(progress.steps.front(), "File 1/62\nTable Name: ASSET.ADT");
  auto c = open();
  for (const auto table : kRebuildTables) {
    std::vector<std::string> want;
    // The wanted tag names come from the schema definition. Both lists are sorted because the
    // store can report tags in a different order.
    for (const auto& t : db::companySchema().find(table)->tags) want.push_back(t.name);
    auto have = c.store->tags(table);
    std::sort(want.begin(), want.end());
    std::sort(have.begin(), have.end());
    EXPECT_EQ(have, want) << table;
  }
  // A unique tag is unique again.
  db::Record a = c.store->newRecord("ASSET");
  a.set("ASSET_NO", "A1");
  a.set("DISPOSE_DATE", Date::zero());
  a.set("DISPOSE_PERIOD", "");
  c.store->insert(a);
  // Clearing the row id makes the second insert a new row with the same ASSET_NO and dispose key.
  // It can only be rejected if the rebuilt PRIMARY tag enforces uniqueness again.
  a.setRowId(0);
  EXPECT_THROW(c.store->insert(a), KeyViolation);
}

TEST_P(DataMaintenanceTest, ReuserReleasesEveryLogin) {
  {
    auto c = open();
    for (const char* id : {"ANN", "BOB", "CAT"}) {
      db::Record u = c.store->newRecord("PASS");
      u.set("ID", id);
      u.set("LOCK", "T");
      c.store->insert(u);
    }
  }
  // Three entries raise ACME's openLogins to 3. The No answer below must leave that count
  // unchanged.
  for (int i = 0; i < 3; ++i) catalogue().enter("ACME");

  prompter.answers = {false};
  EXPECT_FALSE(releaseLogins(catalogue(), "ACME", prompter));
  EXPECT_EQ(catalogue().find("ACME")->openLogins, 3);

  prompter.answers = {true};
  // The fourth argument is the user recorded in the audit trail. The check below finds exactly one
  // AUDITDET row with OPERATION Reuser under USERID ADMIN.
  EXPECT_TRUE(releaseLogins(catalogue(), "ACME", prompter, "ADMIN"));
  EXPECT_EQ(prompter.last(), kReuserCompleted);
  EXPECT_EQ(catalogue().find("ACME")->openLogins, 0);
  auto c = open();
  EXPECT_EQ(c.store->count("PASS", {db::eq("LOCK", "T")}), 0);
  // Every PASS row must end with LOCK F, not just the three locked here, since the totals must
  // match.
  EXPECT_EQ(c.store->count("PASS", {db::eq("LOCK", "F")}), c.store->count("PASS", {}));
  EXPECT_EQ(c.store->count("AUDITDET", {db::eq("OPERATION", "Reuser"), db::eq("USERID", "ADMIN")}),
            1);
}

TEST_P(DataMaintenanceTest, SuperModeOpensToTheMasterPasswordOnly) {
  // Only kResetPassword opens super mode. The empty string and the other typed values are each
  // refused.
  EXPECT_TRUE(superModeAllowed(catalogue(), "ACME", security::kResetPassword));
  for (const char* typed : {"", "GLIMBERT", "9469"})
    EXPECT_FALSE(superModeAllowed(catalogue(), "ACME", typed)) << typed;
}

ASSET8_ON_BOTH_BACKENDS(DataMaintenanceTest);

// An index whose pages were damaged by hand is built again from the rows, and the engine's
// check says "ok" again.
class DamagedIndexTest : public asset8::testing::FolderCompanyFixture {
 protected:
  ScriptedPrompter prompter;
  RecordingProgress progress;
};

TEST_F(DamagedIndexTest, OptimizeRepairsADamagedIndex) {
  catalogue().createCompany("ACME", "Acme Pte Ltd", {});
  const auto file = home() / "COMPANY" / "ACME" / "company.db";
  {
    auto c = catalogue().openCompany("ACME", false);
    for (int i = 1; i <= 12; ++i) {
      db::Record d = c.store->newRecord("DEPR");
      d.set("ASSET_CODE", "A1");
      d.set("DISPOSE_DATE", Date::zero());
      d.set("YEAR", "2010");
      // The period is padded to six digits. For example, i = 3 gives "201003" and i = 11 gives
      // "201011".
      d.set("PERIOD", "2010" + std::string(i < 10 ? "0" : "") + std::to_string(i));
      c.store->insert(d);
    }
  }
  // The index's root page is its only page, and its last byte belongs to a key of the index.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  // The query fetches the root page of the first DEPR index by name, together with the database
  // page size, in one row.
  sqlite3_prepare_v2(raw,
                     "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master "
                     "WHERE type='index' AND tbl_name='DEPR' ORDER BY name LIMIT 1",
                     -1, &st, nullptr);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  const long root = sqlite3_column_int64(st, 0);
  const long pageSize = sqlite3_column_int64(st, 1);
  sqlite3_finalize(st);
  sqlite3_close(raw);
  {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    // SQLite numbers pages from 1, so page N ends at byte N*pageSize-1. For example, root 4 with
    // 4096-byte pages gives offset 16383, the last byte of the index's only page.
    f.seekg(root * pageSize - 1);
    char b = 0;
    f.read(&b, 1);
    f.seekp(root * pageSize - 1);
    // XOR with 0x55 flips four bits, so the written byte always differs from the one read.
    b = static_cast<char>(b ^ 0x55);
    f.write(&b, 1);
  }
  {
    auto c = catalogue().openCompany("ACME", false);
    // The damage must show in the integrity check before the repair. Otherwise the later "ok"
    // would prove nothing.
    ASSERT_NE(c.store->checkIntegrity(), "ok");
  }
  prompter.answers = {true};
  EXPECT_TRUE(optimizeCompany(catalogue(), "ACME", prompter, progress));
  auto c = catalogue().openCompany("ACME", false);
  EXPECT_EQ(c.store->checkIntegrity(), "ok");
  // The rebuild restores the index from the rows, so all twelve DEPR rows remain.
  EXPECT_EQ(c.store->count("DEPR", {db::eq("ASSET_CODE", "A1")}), 12);
}

}  // namespace
}  // namespace asset8::utilities
