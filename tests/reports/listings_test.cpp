/*
 * Runs the GL code listing and the audit trail through produceReport against the ReportTest
 * company on both backends, and compares the texts of the first table's lines. The fixture's
 * helpers insert AUDITDET headers and AUDITDTL details straight into the store. The audit test
 * reads a header's TRNNO back to hang details on it.
 */
#include "reports/listings.h"

#include "report_fixture.h"
#include "reports/catalog.h"

namespace asset8::reports::testing {
namespace {

// Builds a request for a report code with an optional from and to user, both empty strings by
// default.
ReportRequest request(const char* code, std::string fromUser = {}, std::string toUser = {}) {
  ReportRequest r;
  r.code = code;
  r.fromUser = std::move(fromUser);
  r.toUser = std::move(toUser);
  return r;
}

class ListingsTest : public ReportTest {
 protected:
  // Produces the report afresh on every call and keeps only each line's texts from the first
  // table; at() throws if the document has no table.
  std::vector<std::vector<std::string>> lines(const ReportRequest& request) {
    SilentProgress progress;
    const auto doc = produceReport(*session, request, progress);
    std::vector<std::vector<std::string>> out;
    for (const auto& l : doc->tables.at(0).lines) out.push_back(l.texts);
    return out;
  }
  void header(const char* user, Date date, const char* operation) {
    db::Record h = store().newRecord("AUDITDET");
    h.set("USERID", user);
    h.set("DATE", date);
    // TIME is the ISO date with a fixed 09:30:00 appended, e.g. 2011-06-02 09:30:00, which the
    // audit report prints as it stands beside the 02/06/2011 date.
    h.set("TIME", date.toIso() + " 09:30:00");
    h.set("OPERATION", operation);
    h.set("EMPCODE", "A-001");
    h.set("PERIOD", "201106");
    store().insert(h);
  }
  void detail(std::int64_t trnno, const char* field, const char* before, const char* after) {
    db::Record d = store().newRecord("AUDITDTL");
    d.set("TRNNO", trnno);
    d.set("FIELD", field);
    d.set("OLD_VALUE", before);
    d.set("NEW_VALUE", after);
    store().insert(d);
  }
};
ASSET8_ON_BOTH_BACKENDS(ListingsTest);

TEST_P(ListingsTest, TheGlListingShowsEveryAccountWithItsType) {
  for (auto [gl, desc, type] :
       {std::tuple{"5000", "Depreciation", "P"}, std::tuple{"1500", "Motor vehicles", "B"}}) {
    db::Record r = store().newRecord("GLCODE");
    r.set("GLCODE", gl);
    r.set("DESC", desc);
    r.set("GL_TYPE", type);
    store().insert(r);
  }
  SilentProgress progress;
  const auto doc = produceReport(*session, request("GLLIST"), progress);
  EXPECT_EQ(doc->name, "STD : GL CODE LISTING");
  // The codes were inserted 5000 first, yet the listing comes back in code order, 1500 then 5000,
  // with GL_TYPE B printed as Balance and P as Profit.
  EXPECT_EQ(lines(request("GLLIST")),
            (std::vector<std::vector<std::string>>{{"1500", "Motor vehicles", "Balance"},
                                                   {"5000", "Depreciation", "Profit"}}));
}

TEST_P(ListingsTest, TheAuditTrailPrintsEachHeaderWithTheFieldsItChanged) {
  header("ANN", Date::fromYmd(2011, 6, 2), "Update Asset Record");
  header("BOB", Date::fromYmd(2011, 6, 3), "Dispose Asset Log In");
  // header() sets no TRNNO, so ANN's is read back from the stored row to tie the details to it.
  const auto ann = store().first(db::Read("AUDITDET", {db::eq("USERID", "ANN")}))->integer("TRNNO");
  detail(ann, "ASSET_NAME", "", "Lorry");
  detail(ann, "", "dropped", "dropped");  // a detail without a field does not print

  const auto all = lines(request("AUDIT"));
  // Three lines: ANN's header, its one printed detail and BOB's header, which has no details.
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0], (std::vector<std::string>{"ANN", "A-001", "Update Asset Record", "02/06/2011",
                                              "2011-06-02 09:30:00", "201106", "", "", ""}));
  EXPECT_EQ(all[1], (std::vector<std::string>{"", "", "", "", "", "", "ASSET_NAME", "", "Lorry"}));
  EXPECT_EQ(all[2][0], "BOB");

  // The screen's range; a range without headers gives no report.
  EXPECT_EQ(lines(request("AUDIT", "BOB", "BOB")).size(), 1u);
  EXPECT_EQ(refusal([&] {
              SilentProgress progress;
              produceReport(*session, request("AUDIT", "CAT", "CAT"), progress);
            }),
            kNoAuditRecords);
}

}  // namespace
}  // namespace asset8::reports::testing
