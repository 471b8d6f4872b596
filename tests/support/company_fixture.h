#pragma once

// An installation with its catalogue, on either store, for tests of services that work
// on a company.
//
// Use:
//   class MyTest : public asset8::testing::CompanyFixture {};
//   TEST_P(MyTest, Something) { auto conn = createCompany("ACME"); ... }
//   ASSET8_ON_BOTH_BACKENDS(MyTest);
//
// Every TEST_P then runs twice: on "Folder" (companies are SQLite files in company
// folders of a temporary installation) and on "Server" (ORVEX.ini says CONNTYPE=2 and
// names the test server in [SERVER]; the catalogue and the companies are schemas of a
// database made for the one test and dropped after it). Without ASSET8_TEST_PG the
// Server runs are skipped, so the suite still runs on a machine without PostgreSQL;
// scripts/test always provides the server.
//
// Moving an existing fixture over (one made of a TempDir, a Catalogue and "ACME"):
//   class CompanyTest : public testing::CompanyFixture {
//    protected:
//     void SetUp() override {
//       CompanyFixture::SetUp();
//       if (IsSkipped()) return;   // GTEST_SKIP in a base SetUp only marks the test
//       connection = createCompany("ACME", "Acme Pte Ltd", {Date::fromYmd(2010, 1, 1), {}});
//     }
//     void TearDown() override {
//       connection = {};            // anything holding a connection goes first
//       CompanyFixture::TearDown();
//     }
//     app::CompanyConnection connection;
//   };
// then TEST_F -> TEST_P and one ASSET8_ON_BOTH_BACKENDS(Suite) per suite name (each
// subclass of the fixture that names tests is a suite of its own).
//
// Rules of the road:
// - home() is the installation folder, catalogue() its catalogue; use them in place of
//   a TempDir and a Catalogue of your own.
// - Change ORVEX.ini with writeIni(text), which keeps the server settings and reopens
//   the catalogue; a test that writes the file itself drops them and ends up on
//   company folders.
// - Company codes need not be unique between tests: each test has its own folder and,
//   on the server, its own database.
// - A second workstation is workstation(): a catalogue with connections of its own on
//   the same installation. Two processes: tests/support/cli_process.h.
// - Behaviour that only one store has: check serverMode() (GTEST_SKIP otherwise), or
//   use TEST_F on FolderCompanyFixture for what only company folders have.
// - companyExists(code) and removeCompanyDatabase(code) look at and remove a company's
//   folder or schema, whichever the store is.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "app/catalogue.h"
#include "app/installation.h"
#include "core/ini.h"
#include "db/pg_store.h"
#include "support/temp_dir.h"
#include "support/test_server.h"

namespace asset8::testing {

enum class Backend { Folder, Server };

inline std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::Folder ? "Folder" : "Server";
}

inline void PrintTo(Backend backend, std::ostream* os) {
  *os << (backend == Backend::Folder ? "Folder" : "Server");
}

// The installation on one given store; CompanyFixture below is the one to inherit.
class InstallationFixture : public ::testing::Test {
 protected:
  explicit InstallationFixture(Backend backend) : backend_(backend) {}

  void SetUp() override {
    if (backend_ == Backend::Server) {
      const auto server = testServerInfo();
      if (!server) GTEST_SKIP() << "ASSET8_TEST_PG names no test server";
      database_.emplace(*server);
    }
    writeIni("");
  }

  void TearDown() override {
    // Connections first: the database goes with the fixture.
    catalogue_.reset();
  }

  bool serverMode() const { return database_.has_value(); }
  const std::filesystem::path& home() const { return home_.path(); }
  // The connection string of this test's database (server mode only).
  std::string serverInfo() const { return database_ ? database_->connectionInfo() : ""; }

  // The installation's catalogue, opened on first use.
  app::Catalogue& catalogue() {
    if (!catalogue_) catalogue_ = std::make_unique<app::Catalogue>(app::Installation::open(home()));
    return *catalogue_;
  }
  // Another workstation on the same installation: a catalogue with connections of its
  // own.
  std::unique_ptr<app::Catalogue> workstation() {
    return std::make_unique<app::Catalogue>(app::Installation::open(home()));
  }

  // Replaces ORVEX.ini by the text, with the server settings of the backend added, and
  // closes the catalogue so that the next catalogue() reads the new settings.
  void writeIni(const std::string& text) {
    IniFile ini = IniFile::parse(text);
    if (database_) {
      const ServerParts& p = database_->parts();
      ini.set("SETTING", "CONNTYPE", "2");
      ini.set("SERVER", "HOST", p.host);
      ini.set("SERVER", "PORT", p.port);
      ini.set("SERVER", "DATABASE", p.database);
      ini.set("SERVER", "USER", p.user);
    }
    ini.save(home() / "ORVEX.ini");
    catalogue_.reset();
  }

  // Creates a company through the catalogue and opens it.
  app::CompanyConnection createCompany(const std::string& code = "ACME",
                                       const std::string& name = "Acme Pte Ltd",
                                       const app::FinancialYearChoice& year = {}) {
    catalogue().createCompany(code, name, year);
    return catalogue().openCompany(code);
  }

  // Whether the company's database is there: its folder, or its schema on the server.
  bool companyExists(const std::string& code) {
    if (database_) return db::PgStore::schemaExists(serverInfo(), db::PgStore::schemaNameFor(code));
    return std::filesystem::exists(home() / "COMPANY" / code);
  }

  // Removes the company's database behind the catalogue's back, as an administrator
  // who cleans up by hand does.
  void removeCompanyDatabase(const std::string& code) {
    if (database_)
      db::PgStore::dropSchema(serverInfo(), db::PgStore::schemaNameFor(code));
    else
      std::filesystem::remove_all(home() / "COMPANY" / code);
  }

 private:
  Backend backend_;
  // Declared before the catalogue so that it goes after every connection to it.
  std::optional<ServerDatabase> database_;
  TempDir home_;
  std::unique_ptr<app::Catalogue> catalogue_;
};

// Parameterised by the store: see the top of this file.
class CompanyFixture : public InstallationFixture, public ::testing::WithParamInterface<Backend> {
 protected:
  CompanyFixture() : InstallationFixture(GetParam()) {}
};

// The same installation on company folders only (TEST_F), for tests of what only they
// have: dictionary files, folder settings.
class FolderCompanyFixture : public InstallationFixture {
 protected:
  FolderCompanyFixture() : InstallationFixture(Backend::Folder) {}
};

}  // namespace asset8::testing

// Runs every TEST_P of the suite on both stores.
#define ASSET8_ON_BOTH_BACKENDS(Suite)                                                           \
  INSTANTIATE_TEST_SUITE_P(                                                                      \
      Backends, Suite,                                                                           \
      ::testing::Values(::asset8::testing::Backend::Folder, ::asset8::testing::Backend::Server), \
      ::asset8::testing::backendName)
