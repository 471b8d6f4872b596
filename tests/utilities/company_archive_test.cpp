// Backup and restore of a company: the round trip, across stores, and the archives and
// situations that are refused with the company left as it was.
#include "utilities/company_archive.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <fstream>
#include <random>
#include <thread>

#include "db/archive.h"
#include "support/company_fixture.h"
#include "support/held_by_child.h"
#include "support/scripted_prompter.h"
#include "utilities/archive_fixture.h"

namespace asset8::utilities {
namespace {

namespace fs = std::filesystem;
using asset8::testing::refusal;
using testing::contents;
using testing::fillEveryTable;
using Contents = std::map<std::string, std::vector<std::string>>;

const std::string kPassword = "correct horse battery";

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
void writeFile(const fs::path& p, const std::string& s) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << s;
}

// Steps until the numbered step, where `at` is called.
class StepHook final : public Progress {
 public:
  StepHook(long n, std::function<void()> at) : n_(n), at_(std::move(at)) {}
  void start(long, std::string_view) override {}
  bool step(std::string_view) override {
    if (++seen_ == n_) at_();
    return true;
  }
  void finish() override {}

 private:
  long n_;
  long seen_ = 0;
  std::function<void()> at_;
};

// Asks to stop at the numbered step.
class StopAt final : public Progress {
 public:
  explicit StopAt(long n) : n_(n) {}
  void start(long, std::string_view) override {}
  bool step(std::string_view) override { return ++seen_ < n_; }
  void finish() override {}

 private:
  long n_;
  long seen_ = 0;
};

class CompanyArchiveTest : public asset8::testing::CompanyFixture {
 protected:
  void SetUp() override {
    CompanyFixture::SetUp();
    if (IsSkipped()) return;
    auto c = createCompany("ACME");
    fillEveryTable(*c.store);
  }

  // The company's rows, once it is free: a server lets go of the mark of a workstation
  // that was killed a moment after its connection went.
  Contents snapshot(app::Catalogue& cat, const std::string& code = "ACME") {
    for (int attempt = 0;; ++attempt) {
      try {
        auto c = cat.openCompany(code, false, true);
        return contents(*c.store);
      } catch (const StoreError&) {
        if (attempt == 100) throw;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
  }
  Contents snapshot() { return snapshot(catalogue()); }
  // Changes the company so that a restore has something to undo.
  void change() {
    auto c = catalogue().openCompany("ACME");
    fillEveryTable(*c.store, 10);
    c.store->removeWhere("ASSET", {});
  }
  fs::path archive(const std::string& name = "ACME.ZIP") { return home() / name; }
  Manifest backup(const std::string& code = "ACME", const std::string& password = kPassword) {
    SilentProgress p;
    return backupCompany(catalogue(), code, archive(code + ".ZIP"), password, p);
  }
  Manifest restore(const fs::path& file, const std::string& password = kPassword) {
    SilentProgress p;
    return restoreCompany(catalogue(), "ACME", file, password, p);
  }
};

TEST_P(CompanyArchiveTest, RestoreBringsBackEveryRowOfEveryTable) {
  const Contents before = snapshot();
  for (const auto& [table, rows] : before) EXPECT_FALSE(rows.empty()) << table;
  const Manifest m = backup();
  EXPECT_EQ(m.company, "ACME");
  EXPECT_EQ(m.tables.size(), before.size());
  for (const auto& t : m.tables)
    EXPECT_EQ(t.rows, static_cast<std::int64_t>(before.at(t.name).size()));

  change();
  ASSERT_NE(snapshot(), before);
  restore(archive());
  EXPECT_EQ(snapshot(), before);
  // The restored company is a working company: it takes new rows.
  auto c = catalogue().openCompany("ACME");
  fillEveryTable(*c.store, 20);
}

TEST_P(CompanyArchiveTest, RefusedArchivesLeaveTheCompanyAsItWas) {
  backup();
  catalogue().createCompany("OTHER", "Other", {});
  backup("OTHER");
  const std::string good = readFile(archive());
  change();
  const Contents changed = snapshot();

  // An archive of a newer format, readable in every other respect.
  const fs::path newerManifest = home() / "MANIFEST";
  writeFile(newerManifest, "ASSET8 COMPANY ARCHIVE\nFORMAT 9\nCOMPANY ACME\nSOMETHING NEW\n");
  db::archive::pack(archive("NEWER.ZIP"), {{"MANIFEST", newerManifest}}, kPassword);

  std::string flipped = good;
  flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x10);
  writeFile(archive("FLIPPED.ZIP"), flipped);
  writeFile(archive("SHORT.ZIP"), good.substr(0, good.size() * 2 / 3));

  struct Case {
    std::string archive;
    std::string password;
    std::string refusal;
  } cases[] = {
      {"ACME.ZIP", "wrong password, long", std::string(kWrongArchivePassword)},
      {"FLIPPED.ZIP", kPassword, "The archive is damaged or incomplete."},
      {"SHORT.ZIP", kPassword, "The archive is damaged or incomplete."},
      {"OTHER.ZIP", kPassword, "The archive holds company OTHER, not company ACME."},
      {"NEWER.ZIP", kPassword,
       "The archive was written in format 9 by a newer version of the system; this version "
       "reads format 1."},
      {"MISSING.ZIP", kPassword,
       "Backup file " + archive("MISSING.ZIP").string() + " is not exist in Drive !"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive);
    const std::string why = refusal([&] { restore(archive(c.archive), c.password); });
    EXPECT_TRUE(why.starts_with(c.refusal)) << why;
    EXPECT_EQ(snapshot(), changed);
  }
}

TEST_P(CompanyArchiveTest, BackupAndRestoreWaitForAnEmptyCompany) {
  backup();
  const std::string old = readFile(archive());
  // Counted in by the catalogue: both refused.
  catalogue().enter("ACME");
  EXPECT_EQ(refusal([&] { backup(); }), kSomeUserStillUsing);
  EXPECT_EQ(refusal([&] { restore(archive()); }), kSomeUserStillUsing);
  catalogue().forgetStaleLogin("ACME");
  // Open on another workstation: the store refuses, and other companies are not held up.
  catalogue().createCompany("OTHER", "Other", {});
  {
    auto ws = workstation();
    auto open = ws->openCompany("ACME");
    EXPECT_THROW(backup(), StoreError);
    EXPECT_THROW(restore(archive()), StoreError);
    EXPECT_NO_THROW(backup("OTHER"));
  }
  EXPECT_EQ(readFile(archive()), old);
  // Passwords too easy to guess are not written with.
  for (const auto& pw :
       std::vector<std::string>{"short", "elevenchars", std::string(kFixedArchivePassword)})
    EXPECT_EQ(refusal([&] { backup("ACME", pw); }), kShortArchivePassword) << pw;
  EXPECT_EQ(readFile(archive()), old);
}

// A restore killed before the new tables take the company's place leaves the company as it
// was, and the next restore goes through.
TEST_P(CompanyArchiveTest, KilledRestoreLeavesTheCompanyAsItWas) {
  const Manifest m = backup();
  change();
  const Contents changed = snapshot();
  const long last = static_cast<long>(m.tables.size()) + 1;  // the step before the replacement
  for (const long at : {1L, last / 2, last}) {
    SCOPED_TRACE(at);
    asset8::testing::HeldByChild child([&](const asset8::testing::HeldByChild::Holding& holding) {
      auto ws = workstation();
      StepHook hook(at, holding);
      restoreCompany(*ws, "ACME", archive(), kPassword, hook);
    });
    ASSERT_TRUE(child.holds());
    child.kill();
    EXPECT_EQ(snapshot(), changed);
  }
  // Stopped by the user at the last step before the replacement: the same.
  StopAt stop(last);
  EXPECT_EQ(refusal([&] { restoreCompany(catalogue(), "ACME", archive(), kPassword, stop); }),
            kProcessAborted);
  EXPECT_EQ(snapshot(), changed);

  const Contents before = [&] {
    restore(archive());
    return snapshot();
  }();
  EXPECT_NE(before, changed);
}

// A company backed up from a folder is restored onto the server and back.
TEST_P(CompanyArchiveTest, ACompanyMovesBetweenFolderAndServer) {
  if (!serverMode()) GTEST_SKIP() << "needs the server";
  asset8::testing::TempDir folderHome;
  auto folders = std::make_unique<app::Catalogue>(app::Installation::open(folderHome.path()));
  folders->createCompany("ACME", "Acme Pte Ltd", {});
  {
    auto c = folders->openCompany("ACME");
    fillEveryTable(*c.store, 30);
  }
  const Contents inFolder = snapshot(*folders);
  SilentProgress p;
  backupCompany(*folders, "ACME", folderHome.path() / "ACME.ZIP", kPassword, p);
  restore(folderHome.path() / "ACME.ZIP");
  EXPECT_EQ(snapshot(), inFolder);

  // And back, with a change made on the server.
  {
    auto c = catalogue().openCompany("ACME");
    c.store->removeWhere("DEPR", {});
  }
  const Contents onServer = snapshot();
  backup();
  restoreCompany(*folders, "ACME", archive(), kPassword, p);
  EXPECT_EQ(snapshot(*folders), onServer);
}

ASSET8_ON_BOTH_BACKENDS(CompanyArchiveTest);

// Archives damaged at random, outside and inside their encryption, are refused with the
// company left whole; nothing crashes or hangs. Seeded, and bounded in time.
class ArchiveMutationTest : public asset8::testing::FolderCompanyFixture {};

TEST_F(ArchiveMutationTest, DamagedArchivesAreRefused) {
  {
    auto c = createCompany("ACME");
    fillEveryTable(*c.store);
  }
  const fs::path good = home() / "ACME.ZIP";
  SilentProgress p;
  backupCompany(catalogue(), "ACME", good, kPassword, p);
  const std::string bytes = readFile(good);
  const Contents before = [&] {
    auto c = catalogue().openCompany("ACME", false, true);
    return contents(*c.store);
  }();

  // The entries in the clear, to damage what the encryption protects.
  const fs::path plain = home() / "plain";
  db::archive::unpack(good, plain, kPassword);
  const std::string manifest = readFile(plain / "MANIFEST");
  const std::string asset = readFile(plain / "tables" / "ASSET");

  std::mt19937 random(20261213);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  const fs::path bad = home() / "BAD.ZIP";
  int tried = 0;
  int restored = 0;
  while (std::chrono::steady_clock::now() < until || tried < 20) {
    ++tried;
    const bool inside = tried % 2 == 0;
    std::string s = inside ? asset : bytes;
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < changes; ++i) {
      const size_t at = random() % s.size();
      switch (random() % 3) {
        case 0:
          s[at] = static_cast<char>(random());
          break;
        case 1:
          s.resize(at);
          break;
        default:
          s.insert(at, 1 + random() % 8, static_cast<char>(random()));
      }
      if (s.empty()) s = "x";
    }
    if (inside) {
      // A damaged table entry under a manifest that vouches for it: only the reading of
      // the rows stands between it and the company.
      std::array<unsigned char, crypto_generichash_BYTES> h{};
      crypto_generichash(h.data(), h.size(), reinterpret_cast<const unsigned char*>(s.data()),
                         s.size(), nullptr, 0);
      std::string hex(h.size() * 2 + 1, '\0');
      sodium_bin2hex(hex.data(), hex.size(), h.data(), h.size());
      hex.pop_back();
      std::string m = manifest;
      const size_t line = m.find("TABLE ASSET ");
      const size_t sum = m.find(' ', line + 12) + 1;
      m.replace(sum, 64, hex);
      writeFile(plain / "MANIFEST", m);
      writeFile(plain / "tables" / "ASSET", s);
      std::vector<db::archive::Entry> entries;
      for (const auto& name : db::archive::entryNames(good))
        entries.push_back({name, plain / name});
      db::archive::pack(bad, entries, kPassword);
      sealArchive(bad, kPassword);
    } else {
      writeFile(bad, s);
    }
    try {
      restoreCompany(catalogue(), "ACME", bad, kPassword, p);
      ++restored;  // a change that still reads as rows of the table
    } catch (const BusinessError&) {
    } catch (const StoreError&) {
    }
    if (restored) {
      // Put the company back for the next round.
      restoreCompany(catalogue(), "ACME", good, kPassword, p);
      restored = 0;
    }
  }
  auto c = catalogue().openCompany("ACME", false, true);
  EXPECT_EQ(contents(*c.store), before);
  EXPECT_GE(tried, 20);
}

}  // namespace
}  // namespace asset8::utilities
