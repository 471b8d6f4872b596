#include "app/catalogue.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/error.h"
#include "db/archive.h"
#include "db/company_template.h"
#include "db/sqlite_store.h"
#include "support/temp_dir.h"

namespace asset8::app {
namespace {

namespace fs = std::filesystem;

// Answers every question from a script and records what was said.
class ScriptedPrompter final : public Prompter {
 public:
  std::vector<bool> answers;
  std::vector<std::string> said;
  bool confirm(std::string_view text, MessageKind) override {
    said.emplace_back(text);
    if (answers.empty()) return false;
    const bool a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
  void message(std::string_view text, MessageKind) override { said.emplace_back(text); }
  std::optional<std::string> ask(std::string_view, std::string_view, bool) override {
    return std::nullopt;
  }
};

class CatalogueTest : public ::testing::Test {
 protected:
  Catalogue& catalogue() {
    if (!catalogue_) catalogue_ = std::make_unique<Catalogue>(Installation::open(home.path()));
    return *catalogue_;
  }
  void writeIni(const std::string& text) {
    std::ofstream(home / "ORVEX.ini") << text;
    catalogue_.reset();
  }
  static bool master(db::Store& s) {
    return s.first(db::Read{"FASYS", {}, {"YEAR"}, {}})->str("MASTER") == "9468";
  }

  testing::TempDir home;
  std::unique_ptr<Catalogue> catalogue_;
};

TEST_F(CatalogueTest, CreatesACompanyWithDefaultsAndItsCalendar) {
  EXPECT_EQ(catalogue().createCompany("acme", "Acme Pte Ltd",
                                      {Date::fromYmd(2010, 7, 1), Date::fromYmd(2011, 6, 30)}),
            "Create Company completed ! ");
  auto listed = catalogue().list();
  ASSERT_EQ(listed.size(), 1u);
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
  auto last = conn.store->seek("PGRP_TRX", "PRIMARY",
                               {db::Value(""), db::Value(2010), db::Value("201012")});
  ASSERT_TRUE(last);
  EXPECT_EQ(last->date("START_DATE"), Date::fromYmd(2011, 6, 1));
  EXPECT_EQ(last->date("END_DATE"), Date::fromYmd(2011, 6, 30));
  // The database made from the template holds every table and tag of the schema.
  for (const auto& t : db::companySchema().tables()) {
    ASSERT_EQ(conn.store->tableExists(t->name), !t->optional) << t->name;
    if (t->optional) continue;
    EXPECT_EQ(conn.store->columns(t->name).size(), t->fields.size()) << t->name;
    const auto tags = conn.store->tags(t->name);
    EXPECT_EQ(tags.size(), t->tags.size()) << t->name;
  }
  EXPECT_GT(conn.store->count("PASSDEF", {}), 0);
  EXPECT_EQ(conn.store->count("LIST", {db::eq("TYPE", "SHORT")}), 3);
}

TEST_F(CatalogueTest, RefusesBadCodesAndExistingCompaniesLeavingNothingBehind) {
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
    catalogue().createCompany("a1", "Again", {});
    ADD_FAILURE();
  } catch (const BusinessError& e) {
    EXPECT_STREQ(e.what(), "Company already exist");
  }
  // An invalid financial year is refused before anything is made.
  EXPECT_THROW(
      catalogue().createCompany("B1", "B", {Date::fromYmd(2010, 1, 1), Date::fromYmd(2010, 6, 30)}),
      BusinessError);
  EXPECT_FALSE(fs::exists(home / "COMPANY/B1"));
  EXPECT_EQ(catalogue().list().size(), 1u);
  for (const auto& e : fs::directory_iterator(home / "COMPANY"))
    EXPECT_EQ(e.path().filename(), "A1");
}

TEST_F(CatalogueTest, MissingTemplateIsReportedAndNothingIsCreated) {
  catalogue();
  fs::remove(home / "astDATA8.ZIP");
  fs::remove(Installation::programFolder() / "astDATA8.ZIP.missing");
  try {
    catalogue().createCompany("C1", "C", {});
    ADD_FAILURE();
  } catch (const BusinessError& e) {
    EXPECT_STREQ(e.what(), "Database File Asset-Data not exist");
  }
  EXPECT_FALSE(fs::exists(home / "COMPANY/C1"));
  EXPECT_TRUE(catalogue().list().empty());
}

TEST_F(CatalogueTest, DictionaryModeRenamesTheDictionaryFiles) {
  writeIni("[PATH]\nDICTIONARY=YES\n");
  catalogue().createCompany("DICT", "Dictionary Co", {});
  EXPECT_TRUE(fs::exists(home / "COMPANY/DICT/DICT.add"));
  EXPECT_TRUE(fs::exists(home / "COMPANY/DICT/DICT.ai"));
  EXPECT_TRUE(fs::exists(home / "COMPANY/DICT/DICT.am"));
  EXPECT_FALSE(fs::exists(home / "COMPANY/DICT/ASTDICT8.add"));
  auto conn = catalogue().openCompany("DICT");
  EXPECT_EQ(conn.store->first(db::Read{"FASYS"})->str("COMPANY"), "Dictionary Co");
}

TEST_F(CatalogueTest, TemplateArchivesNeedThePassword) {
  catalogue();
  const fs::path archive = home / "astDATA8.ZIP";
  testing::TempDir out;
  EXPECT_THROW(db::archive::unpack(archive, out.path(), "wrong"), StoreError);
  EXPECT_FALSE(fs::exists(out / "company.db"));
  db::archive::unpack(archive, out.path(), std::string(db::company_template::kPassword));
  EXPECT_TRUE(fs::exists(out / "company.db"));
}

TEST_F(CatalogueTest, DeleteAsksTwiceAndNeedsTheMasterPassword) {
  catalogue().createCompany("DEL", "To Go", {});
  ScriptedPrompter p;
  EXPECT_THROW(catalogue().deleteCompany("DEL", p, [](db::Store&) { return false; }),
               BusinessError);
  p.answers = {true, false};  // second warning answered No
  catalogue().deleteCompany("DEL", p, master);
  EXPECT_TRUE(fs::exists(home / "COMPANY/DEL"));
  ASSERT_EQ(p.said.size(), 2u);
  EXPECT_EQ(p.said[0], "Warning !,Please backup Database before proceed, are you really SURE ? ");
  EXPECT_EQ(p.said[1], "Warning !,are you Sure to proceed ? ");
  {
    auto inside = catalogue().openCompany("DEL");  // somebody works in it
    p.answers = {true, true};
    EXPECT_THROW(catalogue().deleteCompany("DEL", p, master), StoreError);
  }
  p.answers = {true, true};
  catalogue().deleteCompany("DEL", p, master);
  EXPECT_FALSE(fs::exists(home / "COMPANY/DEL"));
  EXPECT_FALSE(catalogue().find("DEL"));
}

TEST_F(CatalogueTest, RowWithoutFolderIsDeletedWithoutQuestions) {
  catalogue().createCompany("GONE", "Gone", {});
  fs::remove_all(home / "COMPANY/GONE");
  ScriptedPrompter p;
  catalogue().deleteCompany("GONE", p, [](db::Store&) -> bool { throw std::logic_error("asked"); });
  EXPECT_TRUE(p.said.empty());
  EXPECT_FALSE(catalogue().find("GONE"));
}

TEST_F(CatalogueTest, EnteringAndLeavingKeepsTheLoginCountAndRefreshesTheRow) {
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
  catalogue().enter("cnt");
  EXPECT_EQ(catalogue().find("CNT")->openLogins, 2);
  // A second workstation leaving at the same moment, on its own connection.
  Catalogue other(Installation::open(home.path()));
  other.leave("CNT", *conn.store, "ANN", "New Name");
  catalogue().leave("CNT", *conn.store, "ANN", "New Name");
  catalogue().leave("CNT", *conn.store, "ANN", "New Name");  // never below zero
  const auto row = catalogue().find("CNT");
  EXPECT_EQ(row->openLogins, 0);
  EXPECT_EQ(row->totalAssets, 1);
  EXPECT_EQ(row->name, "New Name");
  EXPECT_EQ(conn.store->seek("PASS", "PRIMARY", {db::Value("ANN")})->str("LOCK"), "");
  EXPECT_EQ(catalogue().totalAssets(), 1);
}

TEST_F(CatalogueTest, BaseFolderSettingsPlaceCatalogueAndCompanies) {
  testing::TempDir elsewhere;
  writeIni("[PATH]\nDIR=" + elsewhere.path().string() + "/\n");
  // A new company is still made under the installation folder ...
  catalogue().createCompany("DIRC", "Dir", {});
  EXPECT_TRUE(fs::exists(home / "COMPANY/DIRC"));
  // ... while opening looks under DIR.
  EXPECT_THROW(catalogue().openCompany("DIRC"), StoreError);
  fs::create_directories(elsewhere / "COMPANY");
  fs::rename(home / "COMPANY/DIRC", elsewhere / "COMPANY/DIRC");
  EXPECT_NO_THROW(catalogue().openCompany("DIRC"));
  EXPECT_TRUE(fs::exists(elsewhere / "catalogue.db"));

  writeIni("[PATH]\nDIR=\\\\server\\share\\\n");
  ScriptedPrompter p;
  EXPECT_TRUE(catalogue().installation().onNetworkShare());
  EXPECT_THROW(catalogue().deleteCompany("X", p, master), BusinessError);
}

}  // namespace
}  // namespace asset8::app
