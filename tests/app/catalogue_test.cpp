/*
 * Tests Catalogue, which creates, lists, opens, enters, leaves and deletes companies, on company
 * folders and on the server. The tests cover the rows and schema a new company gets from the
 * template archive, validation of company codes and years, and the absence of leftovers after a
 * failed creation. They also check the two confirmations and the master password check on delete,
 * and login counts under concurrent leavers. The settings file and its folder, dictionary and
 * server keys are tested too. CatalogueTest runs on both stores, while FolderCatalogueTest and
 * ServerSettings cover what only folders or the settings file have.
 */
#include "app/catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <thread>

#include "core/error.h"
#include "core/password_hash.h"
#include "db/archive.h"
#include "db/company_template.h"
#include "db/pg_store.h"
#include "db/sqlite_store.h"
#include "support/company_fixture.h"
#include "support/scripted_prompter.h"
#include "support/temp_dir.h"

namespace asset8::app {
namespace {

namespace fs = std::filesystem;

using asset8::testing::ScriptedPrompter;

// Used as the master password check passed to deleteCompany. It reads the FASYS row that comes
// first in YEAR order.
bool master(db::Store& s) {
  // Stored as a hash from the start, never as the password itself.
  const std::string stored = s.first(db::Read{"FASYS", {}, {"YEAR"}, {}})->str("MASTER");
  return passwords::isPasswordHash(stored) && passwords::verifyPassword(stored, "9468");
}

// On company folders and on the server alike.
class CatalogueTest : public testing::CompanyFixture {};
ASSET8_ON_BOTH_BACKENDS(CatalogueTest);

// What only company folders have.
class FolderCatalogueTest : public testing::FolderCompanyFixture {};

TEST_P(CatalogueTest, CreatesACompanyWithDefaultsAndItsCalendar) {
  // A July 2010 to June 2011 year is stored as YEAR 2010. Its twelve periods run 201001 to 201012,
  // so period 201012 covers June 2011, as checked below.
  EXPECT_EQ(catalogue().createCompany("acme", "Acme Pte Ltd",
                                      {Date::fromYmd(2010, 7, 1), Date::fromYmd(2011, 6, 30)}),
            "Create Company completed ! ");
  auto listed = catalogue().list();
  ASSERT_EQ(listed.size(), 1u);
  // The code typed in lower case comes back upper case.
  EXPECT_EQ(listed[0].code, "ACME");
  EXPECT_EQ(listed[0].name, "Acme Pte Ltd");

  auto conn = catalogue().openCompany("ACME");
  auto fasys = conn.store->read(db::Read{"FASYS"});
  ASSERT_EQ(fasys.size(), 1u);
  const db::Record& f = fasys[0];
  EXPECT_EQ(f.str("YEAR"), "2010");
  EXPECT_EQ(f.str("START_USE"), "2010");
  EXPECT_EQ(f.str("COMPANY"), "Acme Pte Ltd");
  EXPECT_EQ(f.str("DEFAULT_DEPR"), "SLM");
  EXPECT_DOUBLE_EQ(f.dbl("DEP_FACTOR"), 60);
  EXPECT_EQ(f.money("RESIDUAL"), Money::fromCents(100));
  EXPECT_EQ(f.money("CA_INITIAL_PERCENT"), Money::fromCents(1000));
  EXPECT_EQ(f.str("DATE_FORMAT"), "DD/MM/YYYY");
  EXPECT_EQ(f.str("STD_CURRENCY"), "SGD");
  EXPECT_EQ(conn.store->count("PGRP_TRX", {db::eq("YEAR", 2010)}), 12);
  // The PRIMARY tag key here has three parts: an empty first part, the year as a number and the
  // period text.
  auto last = conn.store->seek("PGRP_TRX", "PRIMARY",
                               {db::Value(""), db::Value(2010), db::Value("201012")});
  ASSERT_TRUE(last);
  EXPECT_EQ(last->date("START_DATE"), Date::fromYmd(2011, 6, 1));
  EXPECT_EQ(last->date("END_DATE"), Date::fromYmd(2011, 6, 30));
  // The database made from the template holds every table and tag of the schema.
  for (const auto& t : db::companySchema().tables()) {
    // Optional tables must be absent. Every other table must be present with exactly as many
    // columns and tags as the schema lists.
    ASSERT_EQ(conn.store->tableExists(t->name), !t->optional) << t->name;
    if (t->optional) continue;
    EXPECT_EQ(conn.store->columns(t->name).size(), t->fields.size()) << t->name;
    const auto tags = conn.store->tags(t->name);
    EXPECT_EQ(tags.size(), t->tags.size()) << t->name;
  }
  EXPECT_GT(conn.store->count("PASSDEF", {}), 0);
  EXPECT_EQ(conn.store->count("LIST", {db::eq("TYPE", "SHORT")}), 3);
  // Every seed row of the template is there, on either store.
  testing::TempDir unpacked;
  // The archive is unpacked with the template password into a temporary folder and opened
  // read-only, so the comparison cannot change it.
  db::archive::unpack(home() / "astDATA8.ZIP", unpacked.path(),
                      std::string(db::company_template::kPassword));
  auto source = db::SqliteStore::open(unpacked / "company.db", db::companySchema(),
                                      db::SqliteStore::Mode::ReadOnly);
  // Each row becomes its values' display texts. Sorting the rows makes the comparison independent
  // of the order in which either store returns them.
  auto rowsOf = [](db::Store& store, const std::string& table) {
    std::vector<std::vector<std::string>> rows;
    store.each(db::Read{db::TableName::runtime(table)}, [&](const db::Record& r) {
      std::vector<std::string> cells;
      for (const auto& v : r.values()) cells.push_back(v.display());
      rows.push_back(std::move(cells));
      return true;
    });
    std::sort(rows.begin(), rows.end());
    return rows;
  };
  for (const auto& t : db::companySchema().tables()) {
    // These tables are written by creation itself, with the company name and the given year, so
    // they are not expected to match the template.
    if (t->optional || t->name == "FASYS" || t->name == "PGRP_HDR" || t->name == "PGRP_TRX")
      continue;
    EXPECT_EQ(rowsOf(*conn.store, t->name), rowsOf(*source, t->name)) << t->name;
  }
}

// A step that fails half way (here: a template whose database has no FASYS row) leaves
// neither the company nor its catalogue row, and nothing that stands in the way of
// creating it afterwards.
TEST_P(CatalogueTest, AFailedCreationLeavesNothingBehind) {
  // The catalogue is built before the template is swapped, so only createCompany meets the broken
  // archive.
  catalogue();
  const fs::path archive = home() / "astDATA8.ZIP";
  const fs::path good = home() / "good.ZIP";
  fs::rename(archive, good);
  {
    testing::TempDir work;
    // The broken template has every schema table but no rows at all. It is packed under the real
    // template password, so unpacking succeeds and creation fails at a later step.
    auto broken = db::SqliteStore::open(work / "company.db", db::companySchema(),
                                        db::SqliteStore::Mode::Create);
    broken->createSchemaTables();
    // The store is closed before its file is packed.
    broken.reset();
    db::archive::pack(archive, {{"company.db", work / "company.db"}},
                      std::string(db::company_template::kPassword));
  }
  // The half-made creation surfaces as a StoreError, not as a BusinessError.
  EXPECT_THROW(catalogue().createCompany("HALF", "Half", {}), StoreError);
  EXPECT_FALSE(companyExists("HALF"));
  EXPECT_FALSE(catalogue().find("HALF"));
  // No folder, not even an empty company folder, may remain under COMPANY.
  EXPECT_TRUE(fs::is_empty(home() / "COMPANY"));
  if (serverMode()) {
    // On the server, no leftover schema under the temporary creation name may remain.
    EXPECT_FALSE(db::PgStore::schemaExists(serverInfo(), "creating-half"));
  }

  fs::rename(good, archive);
  // With the real template back, the same code can be created again and gets its own name in
  // FASYS.
  EXPECT_EQ(catalogue().createCompany("HALF", "Half", {}), "Create Company completed ! ");
  EXPECT_EQ(catalogue().openCompany("HALF").store->first(db::Read{"FASYS"})->str("COMPANY"),
            "Half");
}

TEST_P(CatalogueTest, RefusesBadCodesAndExistingCompaniesLeavingNothingBehind) {
  // The cases cover an empty code, a code of blanks only, a code with path characters, and an
  // 11-character code against the limit of 8.
  struct Case {
    std::string code;
    std::string message;
  } cases[] = {
      {"", "Invalid Blank Code !"},
      {"  ", "Invalid Blank Code !"},
      {"../X", "Invalid company code \"../X\": use 1 to 8 letters, digits, _ or -."},
      {"TOOLONGCODE", "Invalid company code \"TOOLONGCODE\": use 1 to 8 letters, digits, _ or -."},
  };
  for (const auto& c : cases) {
    try {
      catalogue().createCompany(c.code, "X", {});
      ADD_FAILURE() << c.code;
    } catch (const BusinessError& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
  catalogue().createCompany("A1", "First", {});
  try {
    // Codes are compared without regard to case, so "a1" collides with "A1".
    catalogue().createCompany("a1", "Again", {});
    ADD_FAILURE();
  } catch (const BusinessError& e) {
    EXPECT_STREQ(e.what(), "Company already exist");
  }
  // An invalid financial year is refused before anything is made.
  EXPECT_THROW(
      catalogue().createCompany("B1", "B", {Date::fromYmd(2010, 1, 1), Date::fromYmd(2010, 6, 30)}),
      BusinessError);
  // The six-month year is refused before any folder or catalogue row is made.
  EXPECT_FALSE(companyExists("B1"));
  EXPECT_EQ(catalogue().list().size(), 1u);
  // Only the folder of the one company that was created may be under COMPANY.
  for (const auto& e : fs::directory_iterator(home() / "COMPANY"))
    EXPECT_EQ(e.path().filename(), "A1");
}

TEST_P(CatalogueTest, MissingTemplateIsReportedAndNothingIsCreated) {
  catalogue();
  // Without the template archive, creation stops with a BusinessError and leaves no catalogue row.
  fs::remove(home() / "astDATA8.ZIP");
  try {
    catalogue().createCompany("C1", "C", {});
    ADD_FAILURE();
  } catch (const BusinessError& e) {
    EXPECT_STREQ(e.what(), "Database File Asset-Data not exist");
  }
  EXPECT_FALSE(companyExists("C1"));
  EXPECT_TRUE(catalogue().list().empty());
}

TEST_F(FolderCatalogueTest, DictionaryModeRenamesTheDictionaryFiles) {
  // With DICTIONARY=YES, the company's files are named after its code instead of keeping the
  // template's file name.
  writeIni("[PATH]\nDICTIONARY=YES\n");
  catalogue().createCompany("DICT", "Dictionary Co", {});
  EXPECT_TRUE(fs::exists(home() / "COMPANY/DICT/DICT.add"));
  EXPECT_TRUE(fs::exists(home() / "COMPANY/DICT/DICT.ai"));
  EXPECT_TRUE(fs::exists(home() / "COMPANY/DICT/DICT.am"));
  EXPECT_FALSE(fs::exists(home() / "COMPANY/DICT/ASTDICT8.add"));
  auto conn = catalogue().openCompany("DICT");
  EXPECT_EQ(conn.store->first(db::Read{"FASYS"})->str("COMPANY"), "Dictionary Co");
}

TEST_F(FolderCatalogueTest, TemplateArchivesNeedThePassword) {
  catalogue();
  const fs::path archive = home() / "astDATA8.ZIP";
  testing::TempDir out;
  // A wrong password throws and extracts nothing.
  EXPECT_THROW(db::archive::unpack(archive, out.path(), "wrong"), StoreError);
  EXPECT_FALSE(fs::exists(out / "company.db"));
  db::archive::unpack(archive, out.path(), std::string(db::company_template::kPassword));
  EXPECT_TRUE(fs::exists(out / "company.db"));
}

TEST_P(CatalogueTest, DeleteAsksTwiceAndNeedsTheMasterPassword) {
  catalogue().createCompany("DEL", "To Go", {});
  ScriptedPrompter p;
  // The master password check fails here. The prompter's two recorded texts below both come from
  // the next call, so this call asked nothing before refusing.
  EXPECT_THROW(catalogue().deleteCompany("DEL", p, [](db::Store&) { return false; }),
               BusinessError);
  // Answering No to the second warning leaves the company in place without an error.
  p.answers = {true, false};  // second warning answered No
  catalogue().deleteCompany("DEL", p, master);
  EXPECT_TRUE(companyExists("DEL"));
  ASSERT_EQ(p.said.size(), 2u);
  EXPECT_EQ(p.said[0], "Warning !,Please backup Database before proceed, are you really SURE ? ");
  EXPECT_EQ(p.said[1], "Warning !,are you Sure to proceed ? ");
  {
    // Somebody works in it, on another workstation.
    auto other = workstation();
    auto inside = other->openCompany("DEL");
    p.answers = {true, true};
    // An open connection from another workstation makes deletion fail with a StoreError, and the
    // company stays.
    EXPECT_THROW(catalogue().deleteCompany("DEL", p, master), StoreError);
    EXPECT_TRUE(companyExists("DEL"));
  }
  p.answers = {true, true};
  catalogue().deleteCompany("DEL", p, master);
  EXPECT_FALSE(companyExists("DEL"));
  EXPECT_FALSE(catalogue().find("DEL"));
  EXPECT_THROW(catalogue().openCompany("DEL"), StoreError);
}

TEST_P(CatalogueTest, RowWithoutFolderIsDeletedWithoutQuestions) {
  catalogue().createCompany("GONE", "Gone", {});
  removeCompanyDatabase("GONE");
  ScriptedPrompter p;
  // When the company's database is gone, its catalogue row is removed with no questions. The check
  // would throw if it were called.
  catalogue().deleteCompany("GONE", p, [](db::Store&) -> bool { throw std::logic_error("asked"); });
  EXPECT_TRUE(p.said.empty());
  EXPECT_FALSE(catalogue().find("GONE"));
}

TEST_P(CatalogueTest, EnteringAndLeavingKeepsTheLoginCountAndRefreshesTheRow) {
  catalogue().createCompany("CNT", "Old Name", {});
  auto conn = catalogue().openCompany("CNT");
  db::Record user = conn.store->newRecord("PASS");
  user.set("ID", "ANN");
  user.set("LOCK", "Y");
  conn.store->insert(user);
  db::Record a = conn.store->newRecord("ASSET");
  a.set("ASSET_NO", "A1");
  a.set("DISPOSE_DATE", Date::zero());
  conn.store->insert(a);

  catalogue().enter("CNT");
  // enter matches the code without regard to case, so both calls count toward CNT.
  catalogue().enter("cnt");
  EXPECT_EQ(catalogue().find("CNT")->openLogins, 2);
  // A second workstation leaving at the same moment, on its own connection.
  workstation()->leave("CNT", *conn.store, "ANN", "New Name");
  // Three leaves follow two enters. The count stops at 0 instead of going to -1.
  catalogue().leave("CNT", *conn.store, "ANN", "New Name");
  catalogue().leave("CNT", *conn.store, "ANN", "New Name");  // never below zero
  const auto row = catalogue().find("CNT");
  EXPECT_EQ(row->openLogins, 0);
  // The one ASSET row, with a zero dispose date, makes the total 1 that leave writes into the
  // catalogue row.
  EXPECT_EQ(row->totalAssets, 1);
  EXPECT_EQ(row->name, "New Name");
  // Leaving clears the LOCK flag of the user who left.
  EXPECT_EQ(conn.store->seek("PASS", "PRIMARY", {db::Value("ANN")})->str("LOCK"), "");
  EXPECT_EQ(catalogue().totalAssets(), 1);
}

// Workstations that leave at the same moment each take their own login off the count:
// none of the decrements is lost.
TEST_P(CatalogueTest, ConcurrentLeaversBringTheLoginCountBackToZero) {
  // Four workstations over 15 rounds give 60 racing decrements. Each round must end at exactly 0.
  catalogue().createCompany("BUSY", "Busy", {});
  constexpr int kWorkstations = 4;
  constexpr int kRounds = 15;
  std::vector<std::unique_ptr<Catalogue>> stations;
  std::vector<CompanyConnection> inside;
  for (int i = 0; i < kWorkstations; ++i) {
    stations.push_back(workstation());
    inside.push_back(stations.back()->openCompany("BUSY"));
  }
  for (int round = 0; round < kRounds; ++round) {
    for (auto& s : stations) s->enter("BUSY");
    ASSERT_EQ(catalogue().find("BUSY")->openLogins, kWorkstations);
    std::atomic<int> ready{0};
    std::vector<std::thread> leavers;
    for (int i = 0; i < kWorkstations; ++i) {
      leavers.emplace_back([&, i] {
        // Each thread counts itself in and spins until all four are ready, so the leave calls
        // start as close together as possible.
        ++ready;
        while (ready < kWorkstations) std::this_thread::yield();
        stations[static_cast<size_t>(i)]->leave("BUSY", *inside[static_cast<size_t>(i)].store,
                                                "NOBODY", "Busy");
      });
    }
    for (auto& t : leavers) t.join();
    ASSERT_EQ(catalogue().find("BUSY")->openLogins, 0) << "round " << round;
  }
}

// Several workstations may start on a fresh server at once, and two that create the
// same company at once get one company between them.
TEST_P(CatalogueTest, WorkstationsStartingAndCreatingAtOnce) {
  // Only the server can take creations from several workstations at once. Folders are skipped.
  if (!serverMode()) GTEST_SKIP() << "company folders are made by one process at a time";
  constexpr int kWorkstations = 3;
  std::vector<std::unique_ptr<Catalogue>> stations(kWorkstations);
  std::vector<std::string> outcome(kWorkstations);
  std::vector<std::thread> threads;
  for (int i = 0; i < kWorkstations; ++i) {
    threads.emplace_back([&, i] {
      try {
        stations[static_cast<size_t>(i)] = workstation();
        outcome[static_cast<size_t>(i)] =
            stations[static_cast<size_t>(i)]->createCompany("TWIN", "Twin", {});
      } catch (const std::exception& e) {
        outcome[static_cast<size_t>(i)] = e.what();
      }
    });
  }
  for (auto& t : threads) t.join();
  // After sorting, "Company already exist" comes before "Create Company completed ! " ('o' < 'r').
  // Exactly one of the three creations succeeds.
  std::sort(outcome.begin(), outcome.end());
  EXPECT_EQ(outcome, (std::vector<std::string>{"Company already exist", "Company already exist",
                                               "Create Company completed ! "}));
  ASSERT_EQ(catalogue().list().size(), 1u);
  // The one company that was made is whole, with its 12 calendar periods.
  EXPECT_EQ(catalogue().openCompany("TWIN").store->count("PGRP_TRX", {}), 12);
}

TEST_F(FolderCatalogueTest, BaseFolderSettingsPlaceCatalogueAndCompanies) {
  testing::TempDir elsewhere;
  writeIni("[PATH]\nDIR=" + elsewhere.path().string() + "/\n");
  // A new company is still made under the installation folder ...
  catalogue().createCompany("DIRC", "Dir", {});
  // The company folder is made under the installation folder even though DIR points elsewhere.
  EXPECT_TRUE(fs::exists(home() / "COMPANY/DIRC"));
  // ... while opening looks under DIR.
  EXPECT_THROW(catalogue().openCompany("DIRC"), StoreError);
  fs::create_directories(elsewhere / "COMPANY");
  fs::rename(home() / "COMPANY/DIRC", elsewhere / "COMPANY/DIRC");
  // Once the folder is moved under DIR/COMPANY, opening succeeds, and the catalogue database lives
  // under DIR too.
  EXPECT_NO_THROW(catalogue().openCompany("DIRC"));
  EXPECT_TRUE(fs::exists(elsewhere / "catalogue.db"));

  // "//" opens a network share path; this platform reads it as the folder itself.
  writeIni("[PATH]\nDIR=/" + elsewhere.path().string() + "/\n");
  ScriptedPrompter p;
  // The path starts with "/", so the extra "/" gives "//" and counts as a network share. Deletion
  // is then refused with a BusinessError.
  EXPECT_TRUE(catalogue().installation().onNetworkShare());
  EXPECT_THROW(catalogue().deleteCompany("X", p, master), BusinessError);
}

TEST_F(FolderCatalogueTest, SettingsWithAByteOrderMarkAndMissingFoldersAreNotIgnored) {
  testing::TempDir elsewhere;
  // Saved by a desktop editor: the mark before the first section is no part of it.
  std::ofstream(home() / "ORVEX.ini")
      << "\xEF\xBB\xBF[PATH]\r\nDIR=" << elsewhere.path().string() << "/\r\n";
  // The mark at the start of the file does not hide the first section: DIR is still read.
  EXPECT_EQ(Installation::open(home()).baseFolder(), elsewhere.path() / "");
  EXPECT_NO_THROW(Catalogue{Installation::open(home())});

  for (const char* key : {"DIR", "RMTDIR"}) {
    SCOPED_TRACE(key);
    const fs::path missing = home() / "unmounted";
    std::ofstream(home() / "ORVEX.ini") << "[PATH]\n" << key << "=" << missing.string() << "\n";
    try {
      // A DIR or RMTDIR folder that does not exist makes the catalogue refuse to open. The error
      // names both the folder and the key.
      Catalogue refused{Installation::open(home())};
      ADD_FAILURE() << "a missing folder opened as a catalogue";
    } catch (const StoreError& e) {
      EXPECT_NE(std::string(e.what()).find(missing.string()), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(key), std::string::npos) << e.what();
    }
    // The missing folder is not created as a side effect.
    EXPECT_FALSE(fs::exists(missing));
  }
}

TEST(ServerSettings, ConnTypeSelectsTheServerAndTheIniNeverHoldsItsPassword) {
  testing::TempDir home;
  auto withIni = [&](const std::string& text) {
    std::ofstream(home / "ORVEX.ini") << text;
    return Installation::open(home.path());
  };
  // Only CONNTYPE 2 and 3 select the server. An empty value, 1 and 4 all mean company folders.
  for (const auto& [conntype, server] : std::vector<std::pair<std::string, bool>>{
           {"", false}, {"1", false}, {"2", true}, {"3", true}, {"4", false}}) {
    EXPECT_EQ(withIni("[SETTING]\nCONNTYPE=" + conntype + "\n").serverMode(), server) << conntype;
  }
  const Installation inst = withIni(
      "[PATH]\nDICTIONARY=YES\n[SETTING]\nCONNTYPE=3\n[SERVER]\nHOST=db.example\nPORT=5433\n"
      "DATABASE=assets\nUSER=clerk\n");
  const ServerSettings s = inst.server();
  // The connection text is built from HOST, PORT, DATABASE and USER only.
  EXPECT_EQ(s.connectionInfo(), "host='db.example' port='5433' dbname='assets' user='clerk'");
  // Server companies are filled from the data archive, whatever DICTIONARY says.
  EXPECT_EQ(inst.templateArchive().filename(), "astDATA8.ZIP");
  // Without server mode, DICTIONARY=YES selects the dictionary archive instead.
  EXPECT_EQ(withIni("[PATH]\nDICTIONARY=YES\n").templateArchive().filename(), "astDICT8.ZIP");

  const Installation withPassword =
      withIni("[SETTING]\nCONNTYPE=2\n[SERVER]\nHOST=db\nPASSWORD=secret\n");
  // A PASSWORD key in the settings makes both server() and constructing a Catalogue fail with a
  // StoreError.
  EXPECT_THROW(withPassword.server(), StoreError);
  EXPECT_THROW(Catalogue{withPassword}, StoreError);
}

}  // namespace
}  // namespace asset8::app
