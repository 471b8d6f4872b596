/*
 * Checks AssetPickList paging, ordering and search over ASSET rows written directly to the store.
 * walk() reads pages of two, each time passing the last entry of the previous page as the cursor,
 * stops at the first short page, and checks that count() agrees with the number of entries seen.
 * Rows sharing a number, such as a live and a disposed A1, must follow each other in key order
 * across page edges.
 */
#include "register/pick_list.h"

#include "register_fixture.h"

namespace asset8::reg::testing {
namespace {

class PickListTest : public RegisterTest {
 protected:
  // Writes raw ASSET rows, bypassing the register, so two rows may share a number, one of them
  // disposed.
  void put(const std::string& no, const std::string& name, const std::string& flag = "A",
           Date disposed = Date::zero(), const std::string& period = "") {
    db::Record r = store().newRecord("ASSET");
    r.set("ASSET_NO", no);
    r.set("ASSET_NAME", name);
    r.set("ASSET_FLAG", flag);
    r.set("DISPOSE_DATE", disposed);
    r.set("DISPOSE_PERIOD", period);
    r.set("QUANTITY", 1.0);
    store().insert(r);
  }

  // Every entry, read in pages of two: number, disposal period and status.
  std::vector<std::string> walk(PickOrder order, const std::string& search) {
    AssetPickList list(*session);
    std::vector<std::string> out;
    std::optional<ListedAsset> last;
    for (;;) {
      auto page = list.page(order, search, last, 2);
      for (const auto& a : page)
        out.push_back(a.key.assetNo + "/" + a.key.disposePeriod + "/" + a.status);
      // When the total is a multiple of two, one extra empty page is read before the loop stops.
      if (page.size() < 2) break;
      last = page.back();
    }
    EXPECT_EQ(list.count(order, search), static_cast<std::int64_t>(out.size())) << search;
    return out;
  }
};

TEST_P(PickListTest, PagesFollowTheKeyAcrossRecordsOfOneNumber) {
  put("B2", "pump house");
  put("A1", "Water pump");
  put("A1", "Water pump", "D", Date::fromYmd(2010, 6, 30), "201006");
  put("a10", "Crane 50% load");
  put("C3", "Pallet_truck");
  using V = std::vector<std::string>;
  // Number order puts uppercase before lowercase, so a10 comes after C3.
  EXPECT_EQ(walk(PickOrder::Number, ""),
            (V{"A1//ACTIVE", "A1/201006/DISPOSED", "B2//ACTIVE", "C3//ACTIVE", "a10//ACTIVE"}));
  // The name list: by name, then by key; a search holds the typed text anywhere.
  EXPECT_EQ(walk(PickOrder::Name, ""),
            (V{"a10//ACTIVE", "C3//ACTIVE", "A1//ACTIVE", "A1/201006/DISPOSED", "B2//ACTIVE"}));
  EXPECT_EQ(walk(PickOrder::Name, "PUMP"), (V{"A1//ACTIVE", "A1/201006/DISPOSED", "B2//ACTIVE"}));
  // Case is ignored; wildcard characters are taken as typed.
  EXPECT_EQ(walk(PickOrder::Number, "a1"), (V{"A1//ACTIVE", "A1/201006/DISPOSED", "a10//ACTIVE"}));
  EXPECT_EQ(walk(PickOrder::Name, "50%"), (V{"a10//ACTIVE"}));
  // "_" is not a wildcard, so "p_mp" matches no name.
  EXPECT_EQ(walk(PickOrder::Name, "p_mp"), V{});
  EXPECT_EQ(walk(PickOrder::Number, "Z"), V{});
}

ASSET8_ON_BOTH_BACKENDS(PickListTest);

}  // namespace
}  // namespace asset8::reg::testing
