/*
 * Runs one workstation's session in an open company. It builds the control centre's control list
 * and menu layout once per process, and follows the working period and its FASYS row, the asset
 * selection and its record count, the currency view, the user's rights, and the login held in the
 * catalogue. setPeriod() picks the FASYS row and show() then resets the display state
 * (changePeriod does both). Every exclusion or query change rebuilds the selection and recounts it
 * with a full query. enter() and leave() pair up the catalogue's open-login count, and the
 * destructor calls leave(), which also gives back a held login.
 */
#include "app/session.h"

#include <map>
#include <utility>

#include "core/error.h"
#include "core/period.h"
#include "core/text.h"
#include "periods/calendar.h"

namespace asset8::app {

namespace {

using Kind = Control::Kind;

// Buttons are shown or hidden by rights, while items are enabled or disabled (see applyRights).
Control button(std::string name, std::string caption, bool visible = true) {
  Control c;
  c.name = std::move(name);
  c.caption = std::move(caption);
  c.kind = Kind::Button;
  c.visible = visible;
  return c;
}

// The kind is left at Control's default; applyRights treats anything that is not Kind::Button as
// an item.
Control item(std::string name, std::string caption, std::string right = {}, std::string log = {},
             bool visible = true) {
  Control c;
  c.name = std::move(name);
  c.caption = std::move(caption);
  c.writeRight = std::move(right);
  c.logOperation = std::move(log);
  c.visible = visible;
  return c;
}

// Hidden items start invisible, and for ordinary users rights only change their enabled state, so
// they stay hidden for those users.
Control hiddenItem(std::string name, std::string caption, std::string right = {},
                   std::string log = {}) {
  return item(std::move(name), std::move(caption), std::move(right), std::move(log), false);
}

// Controls are matched to menus by name. After the list is built, each control's parent is taken
// from the layout, so a name missing from the layout keeps an empty parent.
std::vector<Control> makeControls() {
  const std::string setupLog = "Asset Setup Log In";
  // Every code screen shares this one write right, the name of the Other Codes Setup item.
  const std::string codes = "OtherCodesSetup1";
  std::vector<Control> c = {
      // Buttons.
      button("TTUpdateAssets", "Update Assets"),
      button("TAssetSetup", "Asset Setup"),
      button("TTDisposeAssets", "Dispose Assets"),
      button("TTCostCentres", "Cost Allocate"),
      button("TTCompanyProfile", "Company Profile"),
      button("QueryBtn", "Query"),
      button("TSTDReport", "Standard Report"),
      button("ReportGenerator", "Report Writer"),
      button("TUtility", "Utility"),
      button("TAddOn", "Customize Add-on"),
      button("BTNChgPeriod", "Change Period/Exit"),
      button("TTCapitalAllowance", "Capital Allowance", false),
      button("TTRepairMaintain", "Assets Maintain", false),
      button("TTTransferMovement", "Assets Movement", false),
      button("btnStd", "Standard"),
      button("btnAlt", "Alternative"),
      button("btnExgRate", "Exg.Rate"),
      button("TransparentButton1", "Exclude Asset disposed before/ on current period"),
      button("TransparentButton2", "Exclude Asset retired before/ on current period"),
      button("TransparentButton3", "Exclude asset purchased later than current period", false),
      // Update Assets.
      item("QuickEntry1", "Update Asset"),
      item("AssetDetails1", "Asset Details"),
      item("CurrencyConvert1", "Currency Convert"),
      item("AssetRevaluation1", "Asset Revaluation"),
      item("CapitalAllowance1", "Capital Allowance"),
      item("AssetMoement1", "Asset Movement"),
      item("AssetMaintain1", "Asset Maintain"),
      hiddenItem("CostAdjustment1", "Cost Adjustment"),
      // Asset Setup.
      item("CurrencyExchangeRateSetup1", "Currency Exchange Rate Setup", {}, setupLog),
      item("GL_Account_Setup", "GL Account Setup", "GL_Account_setup", setupLog),
      item("AssetPeriod", "Financial Period Setup", "AssetPeriod", setupLog),
      item("OtherCodesSetup1", "Other Codes Setup"),
      hiddenItem("BranchCode1", "Branch Code", codes, setupLog),
      item("CategoryCode1", "Category Code", codes, setupLog),
      item("SubGroupCode3", "Sub Group Code", codes, setupLog),
      item("CostCentreCode1", "Cost Centre Code", codes, setupLog),
      item("CountryCode1", "Country Code", codes, setupLog),
      item("CurrencyCode1", "Currency Code", codes, setupLog),
      item("DepartmentCode1", "Department Code", codes, setupLog),
      hiddenItem("DEpreciationMethodCode1", "Depreciation Method Code", codes, setupLog),
      item("LocationCode1", "Location Code", codes, setupLog),
      item("NatureCode2", "Nature Code", codes, setupLog),
      item("SupplierCode1", "Supplier/Purchaser Code", codes, setupLog),
      item("GroupCode1", "Group Code", codes),
      item("DefaultCategorySetup1", "Default Depr.Method for Category", "DefaultCategorySetup1",
           setupLog),
      item("DefaultCapitalSetup1", "Default Capital Allowance Setup", "DefaultCapitalSetup1",
           setupLog),
      item("SubGroupCode1", "Default fields for Group", codes),
      hiddenItem("PresetFieldsforCategory1", "GL setup for Category", "PresetFieldsforCategory1",
                 setupLog),
      hiddenItem("PresetFieldsforCategory2", "Preset Fields for Cost Center",
                 "PresetFieldsforCategory2", setupLog),
      hiddenItem("PresetFieldsforCategory3", "Preset Fields for Category",
                 "PresetFieldsforCategory3", setupLog),
      hiddenItem("MapGLtoNature1", "Map GL to Nature", "MapGLtoNature1", setupLog),
      // The code-list menu that pops up again after a code screen.
      item("BranchCode", "Branch Code", codes, setupLog),
      item("CategoryCode", "Category Code", codes, setupLog),
      item("SubGroupCode9", "Sub Group", codes, setupLog),
      item("CostCentreCode", "Cost Centre Code", codes, setupLog),
      item("CountryCode", "Country Code", codes, setupLog),
      item("CurrencyCode", "Currency Code", codes, setupLog),
      item("DepartmentCode", "Department Code", codes, setupLog),
      hiddenItem("DEpreciationMethodCode", "Depreciation Method Code", codes, setupLog),
      item("LocationCode", "Location Code", codes, setupLog),
      item("NatureCode1", "Nature Code", codes, setupLog),
      item("SubGroupCode", "Group Code", codes),
      item("SupplierCode", "Supplier Code", codes, setupLog),
      // Query.
      item("QueryExpert1", "Query Expert", {}, "Query Expert Log In"),
      item("QuerySelection1", "Query Selection", {}, "Query Selection Log In"),
      // Report Writer.
      item("ReportGenerator1", "Report Generator", {}, "Report Writer Log In"),
      item("CustomReport1", "Custom Report", {}, "Custom Report Log In"),
      // Standard Report.
      item("AssetLabel1", "Asset Label"),
      item("AssetNo1", "Asset Code"),
      item("CategoryCode4", "Category Code"),
      item("SubGroupCode4", "Group Code"),
      item("LocationCode4", "Location Code"),
      item("GLAccountNo3", "GL Account No"),
      item("ByAsset1", "By Asset"),
      item("ByCategory1", "By Category"),
      hiddenItem("ByCostCenter1", "By CostCenter"),
      item("SubGroupSummaryReport1", "By Group ( Summary )"),
      item("ByCostCenterAllocation1", "By CostCenter Allocation ( Detail )"),
      item("By1", "By CostCentre Allocation ( Summary )"),
      item("AssetMasterReport1", "Asset Master Report"),
      item("NewAddedAssetReport1", "New Added Asset Report"),
      // Under the hidden "Customise Reports" sub-menu.
      hiddenItem("AssetSummaryGroupbyBusinessArea1", "Asset Summary Group by Business Area"),
      hiddenItem("AssetSummaryGroupbyCostCenter1", "Asset Summary Group by Cost Center"),
      hiddenItem("MonthlyReportonAddOn1", "Monthly Report on Add On"),
      hiddenItem("AssetSummarybyCategory1", "Asset Summary by Category"),
      item("FinancialReport1", "Financial Report"),
      item("DetailsbyCategory1", "Detail by Category"),
      item("RevaluedAsset1", "Revalued Asset Report"),
      item("FmDefferedTax", "Deferred Tax Report"),
      item("AssetRetired1", "Asset Retired Report"),
      item("AssetDisposed1", "Asset Disposed Report"),
      item("CapitalAllowanceReport1", "Capital Allowance Report"),
      item("CategorySummary1", "Category Capital Allowance "),
      item("DepreciationSummary1", "Depreciation Summary Report -ExgRate"),
      hiddenItem("BranchCode2", "Branch Code"),
      item("CategoryCode2", "Category Code"),
      item("CountryCode2", "Country Code"),
      item("CurrencyCode2", "Currency Code"),
      item("CostCentreNo1", "Cost Centre No"),
      item("DepartmentCode2", "Business Area Code"),
      hiddenItem("DepreciationMethodCode2", "Depreciation Method Code"),
      item("GLAccountNo1", "GL Account No"),
      item("LocationCode2", "Location Code"),
      item("SupplierCode2", "Supplier Code"),
      item("SubGroupCode2", "Group Code"),
      item("AuditReport1", "Audit Report"),
      // Utility.
      item("ModifyField1", "Modify Fields", {}, "Modify Fields Log In"),
      item("UpdateCurrentPassword1", "Update MASTER Password", {}, "Update Master Password Log In"),
      item("UpdateUsersPassword1", "Update Users Password", {}, "Update Users Password Log In"),
      item("InitializeNewPeriod1", "Initialize New Year", {}, "Initialize New Period"),
      item("PrepareCurrentPeriodReport", "Recalculate Asset For Current Period", {},
           "Recalculate Asset For Current Period"),
      item("GlobalChange2", "Global Change", {}, "Global Changes log In"),
      hiddenItem("IMPORTDATA1", "Import Data"),
      hiddenItem("Globalinsertmovementrecord1", "Global Insert Movement Record", {},
                 "Global insert movement Log In"),
      // Customize Add-on.
      hiddenItem("TransferProgram1", "Transfer Record", {}, "Transfer Record log In"),
      item("AssetMoveReport1", "Asset Move Report"),
      item("YearlyMovementReport1", "Yearly Movement Report"),
      item("AssetListingReport1", "Asset Listing Report"),
      item("CategoryGLCodeSetup1", "Category GL Code Setup", {}, setupLog),
      item("JournalVoucherReport1", "Journal Voucher Report"),
      hiddenItem("JournalLedgerExport1", "Journal Ledger Export ", {},
                 "Journal Ledger Export Log In"),
      item("MassDispose2", "Mass Dispose"),
      item("Report1Summary1", "Report 1 Summary"),
      item("Report4GLUploadedFormat1", "Report 4 GL Uploaded Format"),
  };
  // Two buttons open their screens directly and carry the item's right and log.
  for (auto& control : c) {
    if (control.name == "TTCompanyProfile") control.logOperation = "Company Profile Log In";
    if (control.name == "TTCostCentres") control.writeRight = "TTCostCentres";
  }
  // applyRights shows this item only to the service user when a built-in ID logs in; every other
  // user keeps its hidden default.
  for (auto& control : c)
    if (control.name == "IMPORTDATA1") control.serviceUserOnly = true;
  // Two items that stay disabled and hidden whoever logs in.
  for (auto [name, caption] :
       {std::pair{"GlobalChange1", "Global Change"}, std::pair{"AuditTrail1", "Audit Trail"}}) {
    Control off = hiddenItem(name, caption);
    off.enabled = false;
    // keepState stops a built-in login from enabling these items, so they stay disabled for every
    // user.
    off.keepState = true;
    c.push_back(off);
  }
  // The lambda takes itself as a parameter because a lambda cannot name itself for recursion. An
  // entry with a control becomes the parent of its children, while a captionless grouping with no
  // control passes the outer parent down. For example, BranchCode1's parent is OtherCodesSetup1,
  // whose parent is TAssetSetup, and AssetNo1 under "Search Assets" gets TSTDReport.
  auto setParents = [&c](const auto& self, const std::vector<MenuEntry>& entries,
                         const std::string& parent) -> void {
    for (const MenuEntry& e : entries) {
      // Every control with this name is updated, and a name reached twice keeps the parent from
      // the later walk.
      if (!e.control.empty())
        for (auto& control : c)
          if (control.name == e.control) control.parent = parent;
      self(self, e.entries, e.control.empty() ? parent : e.control);
    }
  };
  // This reads the layout's function-local static, which is built on its first use even when that
  // happens inside the controls' own static initialisation.
  const ControlCentreLayout& layout = controlCentreLayout();
  // Popups come after buttons, so the code-list items get OtherCodesSetup1 as their parent.
  for (const auto* menus : {&layout.buttons, &layout.popups})
    for (const ControlMenu& m : *menus) setParents(setParents, m.entries, m.control);
  return c;
}

// Helpers for the menus: items makes leaf entries with only a control name, sub makes a sub-menu
// with a caption and an optional control and hidden flag, and join concatenates entry lists.
ControlCentreLayout makeLayout() {
  auto items = [](std::initializer_list<const char*> names) {
    std::vector<MenuEntry> out;
    for (const char* n : names) out.push_back(MenuEntry{n, {}, {}, false});
    return out;
  };
  auto sub = [](const char* caption, std::vector<MenuEntry> entries, const char* control = "",
                bool hidden = false) {
    return MenuEntry{control, caption, std::move(entries), hidden};
  };
  auto join = [](std::vector<MenuEntry> a, std::vector<MenuEntry> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  ControlCentreLayout l;
  l.buttons = {
      {"TTUpdateAssets",
       items({"QuickEntry1", "AssetDetails1", "CurrencyConvert1", "AssetRevaluation1",
              "CapitalAllowance1", "AssetMoement1", "AssetMaintain1", "CostAdjustment1"})},
      {"TAssetSetup",
       join(join(items({"CurrencyExchangeRateSetup1", "GL_Account_Setup", "AssetPeriod"}),
                 {sub("Other Codes Setup",
                      items({"BranchCode1", "CategoryCode1", "SubGroupCode3", "CostCentreCode1",
                             "CountryCode1", "CurrencyCode1", "DepartmentCode1",
                             "DEpreciationMethodCode1", "LocationCode1", "NatureCode2",
                             "SupplierCode1", "GroupCode1"}),
                      "OtherCodesSetup1")}),
            items({"DefaultCategorySetup1", "DefaultCapitalSetup1", "SubGroupCode1",
                   "PresetFieldsforCategory1", "PresetFieldsforCategory2",
                   "PresetFieldsforCategory3", "MapGLtoNature1"}))},
      {"TTDisposeAssets", {}},
      {"TTCostCentres", {}},
      {"TTCompanyProfile", {}},
      {"QueryBtn", items({"QueryExpert1", "QuerySelection1"})},
      {"TSTDReport",
       join(
           join(
               items({"AssetLabel1"}),
               {sub("Search Assets", items({"AssetNo1", "CategoryCode4", "SubGroupCode4",
                                            "LocationCode4", "GLAccountNo3"})),
                sub("Standard Report",
                    join(join({sub("Depreciation", items({"ByAsset1", "ByCategory1",
                                                          "ByCostCenter1", "SubGroupSummaryReport1",
                                                          "ByCostCenterAllocation1", "By1"}))},
                              items({"AssetMasterReport1", "NewAddedAssetReport1"})),
                         join({sub("Customise Reports",
                                   items({"AssetSummaryGroupbyBusinessArea1",
                                          "AssetSummaryGroupbyCostCenter1", "MonthlyReportonAddOn1",
                                          "AssetSummarybyCategory1"}),
                                   "", true)},
                              items({"FinancialReport1", "DetailsbyCategory1", "RevaluedAsset1",
                                     "FmDefferedTax", "AssetRetired1", "AssetDisposed1",
                                     "CapitalAllowanceReport1", "CategorySummary1",
                                     "DepreciationSummary1"})))),
                sub("Print Code",
                    items({"BranchCode2", "CategoryCode2", "CountryCode2", "CurrencyCode2",
                           "CostCentreNo1", "DepartmentCode2", "DepreciationMethodCode2",
                           "GLAccountNo1", "LocationCode2", "SupplierCode2", "SubGroupCode2"}))}),
           items({"AuditReport1"}))},
      {"ReportGenerator", items({"ReportGenerator1", "CustomReport1"})},
      {"TUtility",
       join(join(items({"ModifyField1"}),
                 {sub("Security", items({"UpdateCurrentPassword1", "UpdateUsersPassword1"}))}),
            items({"InitializeNewPeriod1", "PrepareCurrentPeriodReport", "GlobalChange2",
                   "IMPORTDATA1", "Globalinsertmovementrecord1", "GlobalChange1", "AuditTrail1"}))},
      {"TAddOn",
       join(join(items({"TransferProgram1", "AssetMoveReport1", "YearlyMovementReport1",
                        "AssetListingReport1"}),
                 {sub("Category GL Code For Journal",
                      items({"CategoryGLCodeSetup1", "JournalVoucherReport1"}))}),
            join(items({"JournalLedgerExport1", "MassDispose2"}),
                 {sub("Custom Report", items({"Report1Summary1", "Report4GLUploadedFormat1"}))}))},
      {"BTNChgPeriod", {}},
  };
  // These buttons have no menu; applyRights forces them hidden for every user whatever the rights
  // say.
  l.hiddenButtons = {"TTCapitalAllowance", "TTRepairMaintain", "TTTransferMovement"};
  l.views = {{"btnStd", CurrencyView::Standard},
             {"btnAlt", CurrencyView::Alternative},
             {"btnExgRate", CurrencyView::ExgRate}};
  // The control centre maps these button names to the toggles that Session::toggle flips.
  l.exclusions = {{"TransparentButton1", Exclusion::DisposedUpToPeriod},
                  {"TransparentButton2", Exclusion::RetiredUpToPeriod},
                  {"TransparentButton3", Exclusion::PurchasedAfterPeriod}};
  // The popup repeats the Other Codes Setup list under other control names, so rights and parents
  // are kept apart from the Asset Setup sub-menu.
  l.popups = {{"OtherCodesSetup1",
               items({"BranchCode", "CategoryCode", "SubGroupCode9", "CostCentreCode",
                      "CountryCode", "CurrencyCode", "DepartmentCode", "DEpreciationMethodCode",
                      "LocationCode", "NatureCode1", "SubGroupCode", "SupplierCode"})}};
  return l;
}

// "30/12/1899" for day-first companies, "12/30/1899" for every other date format.
std::string zeroDateTextOf(std::string_view dateFormat) {
  // The comparison is exact and case-sensitive, so only this spelling counts as day-first, and an
  // empty format gives the month-first text.
  return dateFormat == "DD/MM/YYYY" ? "30/12/1899" : "12/30/1899";
}

}  // namespace

const ControlCentreLayout& controlCentreLayout() {
  // The layout is built once, on the first call; later calls return the same object.
  static const ControlCentreLayout layout = makeLayout();
  return layout;
}

const std::vector<Control>& controlCentreControls() {
  static const std::vector<Control> controls = makeControls();
  return controls;
}

// The session owns the connection here, and store_ points at the connection's store.
Session::Session(CompanyConnection connection)
    : connection_(std::move(connection)),
      store_(connection_->store.get()),
      companyCode_(connection_->code) {}

// The store is borrowed, so the caller must keep it alive for the whole life of the session.
Session::Session(db::Store& store, std::string companyCode)
    : store_(&store), companyCode_(std::move(companyCode)) {}

// catalogue_ is set to null and the login lock moved away, so the moved-from session's destructor
// neither leaves the catalogue nor writes PASS.ADT.
Session::Session(Session&& other) noexcept
    : connection_(std::move(other.connection_)),
      store_(other.store_),
      companyCode_(std::move(other.companyCode_)),
      catalogue_(std::exchange(other.catalogue_, nullptr)),
      loginLock_(std::move(other.loginLock_)),
      loginUser_(std::move(other.loginUser_)),
      staleLoginTakenOver_(other.staleLoginTakenOver_),
      user_(std::move(other.user_)),
      period_(std::move(other.period_)),
      year_(std::move(other.year_)),
      fasys_(std::move(other.fasys_)),
      companyName_(std::move(other.companyName_)),
      dateFormat_(std::move(other.dateFormat_)),
      zeroDateText_(std::move(other.zeroDateText_)),
      lockMonth_(std::move(other.lockMonth_)),
      dateRangeMapping_(other.dateRangeMapping_),
      selection_(std::move(other.selection_)),
      selectedCount_(other.selectedCount_),
      view_(other.view_),
      displayRate_(other.displayRate_) {}

Session::~Session() {
  try {
    leave();
  } catch (...) {
    // Leaving is bookkeeping; a failure here must not take the program down. The
    // open-login count is reset by the data maintenance when it stays raised.
  }
}

// Adds the RESIDUE_LAST column to FASYS when it is missing, matching names without regard to case.
// It returns nullopt when the column is there or was added, and reports any failure as text
// instead of throwing.
std::optional<std::string> Session::prepareCompany() {
  try {
    const auto cols = store_->columns("FASYS");
    for (const auto& c : cols)
      if (text::iequals(c, "RESIDUE_LAST")) return std::nullopt;
    store_->execute(kResidueLastDdl);
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

void Session::setUser(UserContext user) {
  user_ = std::move(user);
}

// Returns the flag it replaced, so a caller can put it back afterwards.
std::string Session::setAuditFlag(std::string flag) {
  return std::exchange(user_.audit, std::move(flag));
}

// Returns false when FASYS has no row for the new year; a malformed period throws before any state
// changes.
bool Session::setPeriod(std::string_view p) {
  if (!period::isWellFormed(p)) throw BusinessError("Invalid Period !");
  period_ = std::string(p);
  year_ = period_.substr(0, 4);
  return refreshFasys();
}

const db::Record& Session::fasys() const {
  // This throws only when FASYS gave no row at all, which refreshFasys leaves possible when the
  // table is empty.
  if (!fasys_) throw BusinessError(std::string(kDatabaseYearNotDefined));
  return *fasys_;
}

// The row is looked up by year. When that year is missing, the row already held is read again by
// YEAR and CO_REG (keeping the old copy if it has gone), or on a first call the first row in YEAR,
// CO_REG order is taken. Both fallbacks return false so the caller can warn.
bool Session::refreshFasys() {
  if (auto row = store_->seek("FASYS", "PRIMARY", {db::Value(year_)})) {
    fasys_ = std::move(row);
    return true;
  }
  // The row the cursor was on stays current; on a first call that is the first row.
  if (fasys_) {
    if (auto again = store_->first(db::Read{"FASYS"}
                                       .filter(db::eq("YEAR", fasys_->str("YEAR")))
                                       .filter(db::eq("CO_REG", fasys_->str("CO_REG")))))
      fasys_ = std::move(again);
  } else {
    fasys_ = store_->first(db::Read{"FASYS", {}, {"YEAR", "CO_REG"}, {}});
  }
  return false;
}

Date Session::periodEnd() const {
  return periods::calendarDateOfPeriod(*store_, period_, false);
}

// Resets the display for the current period. The view goes back to Standard with the same rate
// setView gives it, the date format falls back to "DD/mm/yyyy", and the saved query goes back to
// ALL while the preset condition is kept.
void Session::show() {
  if (fasys_) companyName_ = fasys_->str("COMPANY");
  view_ = CurrencyView::Standard;
  displayRate_ = Money::fromUnits(Money::kScale);
  const std::string format = fasys_ ? fasys_->str("DATE_FORMAT") : std::string();
  dateFormat_ = format.empty() ? "DD/mm/yyyy" : format;
  zeroDateText_ = zeroDateTextOf(format);
  selection_.queryCode = std::string(kAllQueries);
  selection_.queryName.clear();
  selection_.queryClause.clear();
  selection_.queryClausePart.clear();
  // The locked month comes from the first FASYS row in YEAR, CO_REG order, not from the working
  // year's row.
  const auto first = store_->first(db::Read{"FASYS", {}, {"YEAR", "CO_REG"}, {}});
  lockMonth_ = first ? first->str("LOCKMTH") : std::string();
  // Each show turns on the disposed and later-purchase exclusions and leaves the retired toggle as
  // it was.
  selection_.excludeDisposed = true;
  selection_.excludeLaterPurchases = true;
  // The fragment has to be rebuilt before recount(), which reads it through sql().
  selection_.rebuild(period_, periodEnd());
  recount();
  dateRangeMapping_ = periods::dateRangeMappingEnabled(*store_);
}

void Session::changePeriod(std::string_view p, Prompter& prompter) {
  // The warning does not stop the change: show() still runs, using whatever FASYS row refreshFasys
  // kept.
  if (!setPeriod(p)) prompter.message(kDatabaseYearNotDefined, MessageKind::Warning);
  show();
}

void Session::toggle(Exclusion which) {
  setExcluded(which, !selection_.excluded(which));
}

// Each toggle change rebuilds the fragment and runs a full recount.
void Session::setExcluded(Exclusion which, bool down) {
  selection_.setExcluded(which, down);
  selection_.rebuild(period_, periodEnd());
  recount();
}

// The clause arrives with its marker. For example, "X='1'?" gives queryClause "X='1'" and
// queryClausePart "AND X='1'?", which follows the fragment's trailing blank as " AND X='1'". A
// code of ALL, or a clause of one character or less, clears both parts.
void Session::applyQuery(std::string code, std::string name, const std::string& clause) {
  selection_.queryCode = std::move(code);
  selection_.queryClause.clear();
  selection_.queryClausePart.clear();
  // A query without lines (a clause that is only its marker) leaves the exclusions alone.
  if (selection_.queryCode != kAllQueries && clause.size() > 1) {
    selection_.queryClause = withoutMarker(clause);
    selection_.queryClausePart = "AND " + clause;
  }
  selection_.rebuild(period_, periodEnd());
  selection_.queryName = std::move(name);
  recount();
}

// This neither rebuilds nor recounts: sql() reads the preset condition directly, but
// selectedCount_ stays stale until recount() is called.
void Session::setPresetCondition(std::string condition) {
  selection_.presetCondition = std::move(condition);
}

// Every row of the selection is fetched and counted in memory, so the cost grows with the number
// of selected assets.
std::int64_t Session::recount() {
  const auto rs = store_->query(selection_.sql());
  selectedCount_ = static_cast<std::int64_t>(rs.size());
  return selectedCount_;
}

void Session::setView(CurrencyView v, Prompter& prompter) {
  view_ = v;
  switch (v) {
    case CurrencyView::Standard:
      displayRate_ = Money::fromUnits(Money::kScale);
      break;
    // The rate is looked up by alternative currency, year and period. When it is missing, view_ is
    // already Alternative but displayRate_ keeps its previous value.
    case CurrencyView::Alternative: {
      const auto rate =
          store_->seek("EX_RATE", "PRIMARY",
                       {db::Value(fasys_ ? fasys_->str("ALT_CURRENCY") : std::string()),
                        db::Value(year_), db::Value(period_)});
      if (rate)
        displayRate_ = rate->money("AMOUNT").roundedTo(4);
      else
        prompter.message(kNoAlternateRate, MessageKind::Information);
      break;
    }
    case CurrencyView::ExgRate:
      // Without a FASYS row the rate is a default Money().
      displayRate_ = fasys_ ? fasys_->money("CURR_EXG_RATE").roundedTo(4) : Money();
      break;
  }
}

std::string Session::rateLabel() const {
  // The rate is rounded to four places when set, but the label shows only two decimals.
  return "(Exg.Rate :" + displayRate_.toString(2) + ")";
}

std::array<std::string, 4> Session::statusTexts() const {
  std::string prd = "Prd:" + period_;
  if (!lockMonth_.empty()) prd += " - Locked:" + lockMonth_;
  // Any preset condition replaces the query code with "ALL(AR)" in the status text.
  const std::string query = selection_.presetCondition.empty() ? "Query : " + selection_.queryCode
                                                               : std::string("Query : ALL(AR)");
  return {"User:" + user_.id, prd, query, "Rec:" + std::to_string(selectedCount_)};
}

// Built-in IDs get every button shown and every item enabled except those marked keepState, and
// serviceUserOnly items are shown only to the service user. Other users have their PASSTBL rows
// matched by upper-cased MENU against control names: a row sets a button's visibility or an item's
// enabled state, and a control without a row keeps its defaults. emplace keeps the first row when
// a name repeats.
std::vector<ControlState> Session::applyRights(const std::vector<Control>& controls) const {
  // The user's rows, by component name without regard to case as the tag finds them.
  std::map<std::string, bool> access;
  // An empty user ID reads no rows, so every control keeps its default state.
  if (!isBuiltIn() && !user_.id.empty()) {
    store_->each(db::Read{"PASSTBL"}.filter(db::eqNoCase("ID", user_.id)),
                 [&](const db::Record& r) {
                   access.emplace(text::upper(r.str("MENU")), r.logical("ACCESS"));
                   return true;
                 });
  }
  std::vector<ControlState> out;
  out.reserve(controls.size());
  for (const auto& c : controls) {
    ControlState s{c.name, c.visible, c.enabled};
    if (isBuiltIn()) {
      if (c.kind == Control::Kind::Button)
        s.visible = true;
      else if (!c.keepState)
        s.enabled = true;
      if (c.serviceUserOnly) s.visible = isServiceUser();
    } else if (auto it = access.find(text::upper(c.name)); it != access.end()) {
      if (c.kind == Control::Kind::Button)
        s.visible = it->second;
      else
        s.enabled = it->second;
    }
    // These three buttons are hidden after the rights are applied, so no row and no built-in ID
    // can show them.
    if (c.name == "TTTransferMovement" || c.name == "TTCapitalAllowance" ||
        c.name == "TTRepairMaintain")
      s.visible = false;
    out.push_back(std::move(s));
  }
  return out;
}

std::optional<std::string> Session::registerYearWarning(bool quickEntry) const {
  if (!fasys_) return std::nullopt;
  const std::string startUse = fasys_->str("START_USE");
  // Years are compared as text: working year "2019" against START_USE "2020" gives the warning. An
  // empty START_USE, or no FASYS row, gives none.
  if (startUse.empty() || !(year_ < startUse)) return std::nullopt;
  return std::string(quickEntry ? kYearBeforeRegisteredQuickEntry : kYearBeforeRegistered);
}

void Session::requireWritable() const {
  if (viewOnly()) throw BusinessError(std::string(kViewDataOnly));
}

// Calling this again once entered does nothing. The takeover flag is used up here, so only the
// first enter after a takeover skips counting the login.
void Session::enter(Catalogue& catalogue) {
  if (catalogue_) return;
  // A login that took over a dead workstation's place is counted already.
  if (!std::exchange(staleLoginTakenOver_, false)) catalogue.enter(companyCode_);
  catalogue_ = &catalogue;
}

void Session::leave() {
  if (catalogue_) {
    // catalogue_ is cleared before the catalogue call, so a second leave(), or the destructor,
    // never counts the same exit twice.
    Catalogue* catalogue = std::exchange(catalogue_, nullptr);
    std::string name = companyName_;
    // The name comes from the working year's FASYS row when it exists, else from the name cached
    // by show().
    if (auto row = store_->seek("FASYS", "PRIMARY", {db::Value(year_)})) name = row->str("COMPANY");
    catalogue->leave(companyCode_, *store_, user_.id, name);
  }
  releaseLogin("");
}

// Replaces any lock already held; the earlier lock object is destroyed without writing PASS.ADT.
void Session::holdLogin(std::string userId, std::unique_ptr<db::TableLock> lock) {
  loginLock_ = std::move(lock);
  loginUser_ = std::move(userId);
}

// Does nothing without a held lock. Otherwise it writes lockText into LOCK for the held user ID,
// then drops the lock and forgets the ID; leave() passes the empty text.
void Session::releaseLogin(std::string_view lockText) {
  if (!loginLock_) return;
  // LOCK first, the row after: nobody may log in under the ID before its LOCK is down.
  store_->execute("UPDATE \"PASS.ADT\" SET \"LOCK\" = :LOCK WHERE \"ID\" = :ID",
                  {{"LOCK", db::Value(std::string(lockText))}, {"ID", db::Value(loginUser_)}});
  loginLock_.reset();
  loginUser_.clear();
}

void Session::takeOverStaleLogin() {
  // Once entered, the catalogue is told to forget the dead login at once; before that, the flag
  // makes the coming enter() skip its count.
  if (catalogue_)
    catalogue_->forgetStaleLogin(companyCode_);
  else
    staleLoginTakenOver_ = true;
}

}  // namespace asset8::app
