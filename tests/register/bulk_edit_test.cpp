// The global change: every asset of the selection (and of the query, when one is given) is
// changed and recomputed through the register's save; a value that does not read writes
// nothing; an asset the register refuses is listed and the others go on.
#include "register/bulk_edit.h"

#include <gtest/gtest.h>

#include "core/text.h"
#include "register/register_fixture.h"
#include "register/texts.h"

namespace asset8::reg::testing {
namespace {

// Catalogue numbers of the shipped GRTABLE.
constexpr int kCategory = 1;
constexpr int kMethod = 8;
constexpr int kFactor = 9;
constexpr int kPoDate = 17;
constexpr int kReference = 21;

class BulkEditTest : public RegisterTest {
 protected:
  // FA1, FA2 and FA4 of category A, FA3 of category B: 6 000 over 5 years from 201004,
  // 100.00 a month.
  void SetUp() override {
    RegisterTest::SetUp();
    if (IsSkipped()) return;
    code("CAT", "A");
    code("CAT", "B");
    for (const char* no : {"FA1", "FA2", "FA3", "FA4"}) {
      addSly(no);
      edit(no, {{"CATEGORY", no == std::string("FA3") ? "B" : "A"}});
    }
    prompter.said.clear();
  }

  BulkPlan plan(std::vector<BulkValue> values, std::optional<QueryLimit> query = std::nullopt,
                bool recalculate = false) {
    return GlobalChange(*session, prompter)
        .plan({std::move(values), std::move(query), recalculate});
  }

  std::optional<BulkResult> run(const BulkPlan& p, Progress& progress) {
    return GlobalChange(*session, prompter).run(p, progress);
  }
  std::optional<BulkResult> run(const BulkPlan& p) {
    SilentProgress progress;
    return run(p, progress);
  }

  static std::vector<std::string> keys(const std::vector<AssetKey>& ks) {
    std::vector<std::string> out;
    for (const AssetKey& k : ks) out.push_back(k.assetNo);
    return out;
  }

  const QueryLimit categoryA{"CATA", "Category A", "((CATEGORY='A') )!"};
};

// A change of method and factor, from the start year: the query's assets that are in the
// selection get the new schedule; the asset outside the query and the one outside the
// selection keep every row as it was.
TEST_P(BulkEditTest, AChangeOfMethodAndFactorRecomputesTheSelectedAssetsOnly) {
  session->applyQuery("NOT4", "", "((ASSET_NO<>'FA4') )!");
  const BulkPlan p = plan({{kMethod, "SLP"}, {kFactor, "10"}}, categoryA, true);
  EXPECT_EQ(keys(p.assets), (std::vector<std::string>{"FA1", "FA2"}));
  EXPECT_EQ(p.preview(),
            "Global Change: 2 assets of query CATA (Category A)\n"
            "STANDARD METHOD (STD_METHOD) := SLP\n"
            "DEPRECIATION FACTOR (DEP_FACTOR) := 10\n"
            "Recalculate Accm.Depr ?: Yes");

  // No to either question leaves everything alone.
  const auto before = everything();
  prompter.answers = {true, false};
  EXPECT_FALSE(run(p).has_value());
  EXPECT_EQ(prompter.said,
            (std::vector<std::string>{std::string(kBackupQuestion), std::string(kSureQuestion)}));
  EXPECT_EQ(everything(), before);

  const auto fa3 = charges("FA3", "2010");
  const auto fa4 = charges("FA4", "2010");
  prompter.answers = {true, true};
  const auto result = run(p);
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->complete()) << result->report();
  EXPECT_EQ(result->changed, 2);
  EXPECT_EQ(result->report(), "2 of 2 assets changed.");
  for (const char* no : {"FA1", "FA2"}) {
    // 10 % a year of 6 000: 50.00 a month from April.
    EXPECT_EQ(charges(no, "2010")[3], "50.00") << no;
    EXPECT_EQ(charges(no, "2010")[11], "50.00") << no;
    EXPECT_EQ(text::trim(asset(no).str("STD_METHOD")), "SLP");
  }
  EXPECT_EQ(charges("FA3", "2010"), fa3);
  EXPECT_EQ(charges("FA4", "2010"), fa4);
  EXPECT_EQ(text::trim(asset("FA4").str("STD_METHOD")), "SLY");
}

// Every value is read before any asset is touched: a refusal leaves the company as it was.
TEST_P(BulkEditTest, AValueThatDoesNotReadWritesNothing) {
  const auto before = everything();
  struct Case {
    std::vector<BulkValue> values;
    std::string refusal;  // "" for a usage error (a value not of its type)
  };
  const std::vector<Case> cases{
      {{}, std::string(kSelectField)},
      {{{999, "X"}}, std::string(kFieldNotFound)},
      {{{kFactor, "ten"}}, ""},
      {{{kFactor, ""}}, "DEPRECIATION FACTOR needs a value."},
      {{{kPoDate, "31/12/2010"}}, ""},
      {{{kCategory, "ZZ"}}, "CATEGORY: ZZ is not in its code list."},
      {{{kMethod, "XYZ"}}, "STANDARD METHOD: STD_METHOD must be one of SLY, SLP, SLM, SLN, NC"},
      {{{kReference, std::string(21, 'R')}}, "REFERENCE: Max. length of field is 20 characters !"},
  };
  for (const Case& c : cases) {
    bool usage = false;
    std::string said;
    try {
      plan(c.values);
    } catch (const BusinessError& e) {
      said = e.what();
    } catch (const UsageError&) {
      usage = true;
    }
    if (c.refusal.empty())
      EXPECT_TRUE(usage) << said;
    else
      EXPECT_EQ(said, c.refusal);
  }
  EXPECT_TRUE(prompter.said.empty());
  EXPECT_EQ(everything(), before);
}

// An asset locked by another edit and a disposed record whose figure may not change are
// listed with the register's reasons; the other assets are changed, and a stop keeps what
// was done.
TEST_P(BulkEditTest, RefusedAssetsAreListedAndTheOthersGoOn) {
  db::Record disposed = asset("FA3");
  disposed.set("ASSET_FLAG", "D");
  store().update(disposed);
  {
    AssetEdit held = reg->startEdit(AssetKey::live("FA2"));
    prompter.answers = {true, true};
    const auto result = run(plan({{kFactor, "10"}}));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->changed, 2);
    ASSERT_EQ(result->refused.size(), 2u);
    EXPECT_EQ(result->refused[0].key.assetNo, "FA2");
    EXPECT_EQ(result->refused[0].text, texts::kRecordInUse);
    EXPECT_EQ(result->refused[1].key.assetNo, "FA3");
    EXPECT_EQ(result->refused[1].text, texts::kDisposedRemove);
    EXPECT_EQ(asset("FA1").dbl("DEP_FACTOR"), 10);
    EXPECT_EQ(asset("FA4").dbl("DEP_FACTOR"), 10);
    EXPECT_EQ(asset("FA2").dbl("DEP_FACTOR"), 5);
    EXPECT_EQ(asset("FA3").dbl("DEP_FACTOR"), 5);
  }

  // A field other than a figure is changed on a disposed record too; the run stops after
  // the asset on which the user cancelled.
  struct StopAfterOne final : Progress {
    std::vector<std::string> shown;
    void start(long, std::string_view text) override { shown.emplace_back(text); }
    bool step(std::string_view text) override {
      shown.emplace_back(text);
      return false;
    }
    void finish() override {}
  } progress;
  prompter.answers = {true, true};
  const auto stopped = run(plan({{kReference, "R1"}}), progress);
  ASSERT_TRUE(stopped.has_value());
  EXPECT_TRUE(stopped->cancelled);
  EXPECT_EQ(stopped->changed, 1);
  EXPECT_EQ(progress.shown,
            (std::vector<std::string>{"Record processing: 0", "Record processing: 1 of 4"}));
  EXPECT_EQ(text::trim(asset("FA1").str("REFERENCE")), "R1");
  EXPECT_EQ(text::trim(asset("FA2").str("REFERENCE")), "");
}

ASSET8_ON_BOTH_BACKENDS(BulkEditTest);

}  // namespace
}  // namespace asset8::reg::testing
