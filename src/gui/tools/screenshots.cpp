// Renders every screen of the desktop program into PNG files, offscreen, on a fresh demo
// installation: asset8-screenshots OUTDIR
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QTableWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/catalogue.h"
#include "gui/app/form_company.h"
#include "gui/app/form_main.h"
#include "gui/app/form_msg.h"
#include "gui/common/message_prompter.h"
#include "gui/maintenance/form8.h"
#include "gui/maintenance/form_data_maintenance.h"
#include "gui/maintenance/form_zip2.h"
#include "gui/periods/form7.h"
#include "gui/periods/form_fin_period.h"
#include "gui/query/form_query.h"
#include "gui/register/form25.h"
#include "gui/register/form3.h"
#include "gui/register/form6.h"
#include "gui/register/form_acc_adjustment.h"
#include "gui/register/form_cap_allowance.h"
#include "gui/register/form_capital_setup.h"
#include "gui/register/form_cost_allocate.h"
#include "gui/register/form_import_data.h"
#include "gui/register/form_rev_trans.h"
#include "gui/register/form_update.h"
#include "gui/reports/form_depr_fa.h"
#include "gui/reports/form_enter_category.h"
#include "gui/reports/form_layout_editor.h"
#include "gui/reports/form_preview.h"
#include "gui/security/form_audit2.h"
#include "gui/security/form_login2.h"
#include "gui/security/form_pass.h"
#include "gui/security/form_password.h"
#include "gui/setup/form17.h"
#include "gui/setup/form_category_setup.h"
#include "gui/setup/form_code.h"
#include "gui/setup/form_comp_profile.h"
#include "gui/setup/form_curr_setup.h"
#include "gui/setup/form_fa_mod_field.h"
#include "gui/setup/form_gltable.h"
#include "gui/setup/form_group_code.h"
#include "gui/setup/form_grp_code.h"
#include "gui/transactions/form_dispose_assets.h"
#include "gui/transactions/form_mass_dispose.h"
#include "query/queries.h"
#include "register/asset_register.h"
#include "reports/catalog.h"
#include "runs/revaluation.h"
#include "security/audit.h"
#include "security/login.h"
#include "security/passwords.h"
#include "security/users.h"
#include "setup/category_defaults.h"
#include "setup/codes.h"
#include "setup/exchange_rates.h"
#include "setup/ledger_codes.h"
#include "transactions/cost_allocation.h"
#include "transactions/disposal.h"

namespace {

// Shows the widget and runs pending events so that it is laid out and painted, then grabs it into
// DIR/NAME.png and hides it again. A failed write is reported on stderr, but the path is still
// printed on stdout and the run goes on.
void save(QWidget& w, const QString& dir, const std::string& name) {
  w.show();
  QApplication::processEvents();
  const QString file = dir + "/" + QString::fromStdString(name) + ".png";
  if (!w.grab().save(file)) std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
  std::printf("%s\n", qPrintable(file));
  w.hide();
}

// A few categories and assets keyed through the services, so that the report pages show
// lines.
void addDemoAssets(asset8::app::Session& session) {
  using namespace asset8;
  // Nobody answers the register's questions here: every question is answered No.
  class Unattended final : public Prompter {
   public:
    bool confirm(std::string_view, MessageKind) override { return false; }
    void message(std::string_view, MessageKind) override {}
    std::optional<std::string> ask(std::string_view, std::string_view, bool) override {
      return std::nullopt;
    }
  } prompter;
  // A category is added only when its code is missing, so the demo codes are not duplicated.
  setup::CodeList categories(session, "CAT");
  const std::pair<const char*, const char*> codes[] = {
      {"COMP", "Computers"}, {"FURN", "Furniture and fittings"}, {"VEHI", "Motor vehicles"}};
  for (const auto& [code, desc] : codes)
    if (!categories.find(code)) categories.add({{"CODE", code}, {"DESC", desc}});

  // One row per demo asset. method and factor are strings because they are written into register
  // fields by name, and start is the value put into START_DEPR.
  struct Demo {
    const char* no;
    const char* name;
    const char* category;
    const char* method;
    const char* factor;
    double cost;
    Date purchased;
    const char* start;
  };
  // Bought in the first months of the demo's financial year, within the working period.
  const Demo assets[] = {
      {"C-0001", "Notebook computers", "COMP", "SLY", "3", 18500, Date::fromYmd(2010, 7, 5),
       "201001"},
      {"C-0002", "File server", "COMP", "SLY", "5", 42000, Date::fromYmd(2010, 8, 16), "201002"},
      {"C-0003", "Network switches", "COMP", "SLP", "25", 7600, Date::fromYmd(2010, 9, 1),
       "201003"},
      {"F-0001", "Office partitions", "FURN", "SLY", "10", 26400, Date::fromYmd(2010, 7, 20),
       "201001"},
      {"F-0002", "Conference table", "FURN", "SLM", "84", 5200, Date::fromYmd(2010, 10, 12),
       "201004"},
      {"V-0001", "Delivery van", "VEHI", "SLY", "5", 68000, Date::fromYmd(2010, 8, 2), "201002"},
      {"V-0002", "Company car", "VEHI", "SLP", "20", 95000, Date::fromYmd(2010, 11, 8), "201005"},
  };
  // Each asset is built with startNew, one set per field and a save, all through the register with
  // the declining prompter.
  reg::AssetRegister reg(session, prompter);
  for (const Demo& a : assets) {
    reg::AssetEdit edit = reg.startNew();
    reg.set(edit, "ASSET_NO", a.no);
    reg.set(edit, "ASSET_NAME", a.name);
    reg.set(edit, "CATEGORY", a.category);
    reg.set(edit, "PURCHASE_DATE", a.purchased);
    reg.set(edit, "STD_METHOD", a.method);
    reg.set(edit, "DEP_FACTOR", a.factor);
    reg.set(edit, "STD_ISPRORATE_FULL", "P");
    reg.set(edit, "PURCHASE_COST", Money::fromDouble(a.cost));
    reg.set(edit, "START_DEPR", a.start);
    // Every demo asset gets the same exchange rate.
    reg.set(edit, "EXCHANGE_RATE", Money::fromDouble(0.74));
    reg.save(edit);
  }
  // Recounted once, after all the saves, so that the session's counts take in the new assets.
  session.recount();
}

// Reference data, users and an audit trail for the setup and security screens.
void addSetupDemo(asset8::app::Session& session) {
  using namespace asset8;
  using Pair = std::pair<const char*, const char*>;
  // Opens a CodeList for the category and adds each pair whose code is not there yet, so a
  // category seeded earlier keeps its rows.
  auto codes = [&session](const char* category, std::initializer_list<Pair> rows) {
    setup::CodeList list(session, category);
    for (const auto& [code, desc] : rows)
      if (!list.find(code)) list.add({{"CODE", code}, {"DESC", desc}});
  };
  codes("DEP", {{"ADM", "Administration"}, {"FIN", "Finance"}, {"OPS", "Operations"}});
  codes("LOC", {{"HQ", "Head office"}, {"WH1", "Warehouse Jurong"}, {"WH2", "Warehouse Tuas"}});
  codes("COS", {{"CC100", "Management"}, {"CC200", "Sales"}, {"CC300", "Logistics"}});
  codes("NTR", {{"OWN", "Owned"}, {"LEASE", "Finance lease"}});
  codes("CUR", {{"USD", "US Dollar"}, {"EUR", "Euro"}});
  setup::GlAccounts gl(session);
  for (auto [code, desc, type] : {std::tuple{"1500-000", "Motor vehicles", "B"},
                                  std::tuple{"1510-000", "Computer equipment", "B"},
                                  std::tuple{"1520-000", "Furniture and fittings", "B"},
                                  std::tuple{"6100-000", "Depreciation expense", "P"}})
    gl.add({{"GLCODE", code}, {"DESC", desc}, {"GL_TYPE", type}});
  // Maps the nature codes OWN and LEASE, seeded in NTR just above, to GL accounts added just
  // above.
  setup::NatureGl natures(session);
  natures.add({{"NATURE_CODE", "OWN"}, {"GL_CODE", "1510-000"}});
  natures.add({{"NATURE_CODE", "LEASE"}, {"GL_CODE", "1500-000"}});
  // Each group names codes seeded above (GL account, category, location, department and cost
  // centre), so the group-defaults screen shows values that exist in their lists.
  setup::GroupCodes groups(session);
  groups.add({{"GROUP_CODE", "IT"},
              {"GROUP_DESC", "IT equipment"},
              {"GL_ACCT", "1510-000"},
              {"CATEGORY", "COMP"},
              {"LOCATION", "HQ"},
              {"DEPT", "ADM"},
              {"COST_CTR", "CC100"}});
  groups.add({{"GROUP_CODE", "FLEET"},
              {"GROUP_DESC", "Company fleet"},
              {"GL_ACCT", "1500-000"},
              {"CATEGORY", "VEHI"},
              {"LOCATION", "WH1"},
              {"DEPT", "OPS"},
              {"COST_CTR", "CC300"}});
  // One default row for each demo category: COMP, FURN and VEHI.
  setup::CategoryDefaults defaults(session);
  for (auto [cat, method, factor] :
       {std::tuple{"COMP", "SLY", "3"}, std::tuple{"FURN", "SLM", "120"},
        std::tuple{"VEHI", "SLP", "20"}})
    defaults.add({{"CATEGORY_CODE", cat},
                  {"RESIDUAL_AMT", "1"},
                  {"DEP_METHOD", method},
                  {"DEP_FACTOR", factor},
                  {"DEP_BY", "P"}});
  setup::ExchangeRates rates(session);
  std::vector<setup::Rate> usd;
  // Six months, each keyed as the working year followed by a two-digit month. For example, m = 1
  // gives year + "01", and m = 10 would give year + "10". The rate is 13400 + 25·m units, so month
  // 1 gets 13425 and month 6 gets 13550.
  for (int m = 1; m <= 6; ++m)
    usd.push_back({session.year() + (m < 10 ? "0" : "") + std::to_string(m),
                   Money::fromUnits(13400 + 25 * m)});
  rates.setRates("USD", usd);

  security::UserMaintenance users(session);
  // Each user is created, its fields filled, then saved. The maintenance is closed once, after the
  // loop.
  for (auto [id, name] : {Pair{"ANN", "Ann Tan"}, Pair{"BOB", "Bob Lim"}}) {
    users.create();
    users.fields().id = id;
    users.fields().name = name;
    users.save();
  }
  users.close();
  // The audit entries are logged under ANN with audit set to T. The user the session had before is
  // kept and put back at the end, so the later screens run as that user again.
  app::UserContext ann;
  ann.id = "ANN";
  ann.audit = "T";
  const app::UserContext before = session.user();
  session.setUser(ann);
  security::logOperation(session, security::op::kAssetSetupLogIn);
  // logOperation gives an optional transaction number, and the field details are attached only
  // when one comes back. Each detail names a field with two values.
  const auto trnno = security::logOperation(session, security::op::kUpdateAsset, "C-0001");
  if (trnno) {
    security::logDetail(session, *trnno, "ASSET_NAME", "Notebook computers (14 units)",
                        "Notebook computers");
    security::logDetail(session, *trnno, "LOCATION", "WH1", "HQ");
  }
  security::logOperation(session, security::op::kDisposeAssetLogIn);
  session.setUser(before);
}

// The preview of one report, a page at a readable size.
void savePreview(asset8::app::Session& session, asset8::Prompter& prompter,
                 const asset8::reports::ReportRequest& request, const QString& dir) {
  using namespace asset8;
  // The report is produced without a progress display.
  SilentProgress progress;
  auto doc = reports::produceReport(session, request, progress);
  // When no document comes back, no preview file is written and the run goes on.
  if (!doc) return;
  gui::TFmReportPreview preview(std::move(*doc), prompter);
  // The window is put in its normal state before the fixed size is set, so the page is grabbed at
  // 1100 by 800.
  preview.setWindowState(Qt::WindowNoState);
  preview.resize(1100, 800);
  save(preview, dir, "Preview_" + request.code);
}

// The dialogs around an asset, each on a demo asset with something to show.
void saveAssetDialogs(asset8::app::Session& session, asset8::Prompter& prompter,
                      const QString& dir) {
  using namespace asset8;
  // C-0001 is the asset that most of the dialogs below open on.
  const reg::AssetKey c1 = reg::AssetKey::live("C-0001");
  reg::AssetRegister assets(session, prompter);
  // A revaluation is keyed on C-0002, the asset the revaluation dialog opens on further down.
  runs::RevaluationTransactions transactions(assets);
  transactions.add(reg::AssetKey::live("C-0002"), {{"PERIOD", db::Value("201008")},
                                                   {"REV_AMOUNT", db::Value("2400")},
                                                   {"NUMMTH", db::Value("12")},
                                                   {"REMARKS", db::Value("Server upgrade")}});
  // Capital allowance defaults for two demo categories, COMP and VEHI, so the setup and allowance
  // screens have rows.
  setup::CapitalDefaults defaults(session);
  defaults.add({{"CATEGORY_CODE", db::Value("COMP")},
                {"CA_LIFERATE", db::Value("L")},
                {"CA_ALLW_FACTOR", db::Value("3")},
                {"DEF_MAX_AMT", db::Value("0")},
                {"INIT_CAP_ALLW_METHOD", db::Value("L")},
                {"INIT_CAPITAL_PERCENT", db::Value("20")}});
  defaults.add({{"CATEGORY_CODE", db::Value("VEHI")},
                {"CA_LIFERATE", db::Value("R")},
                {"CA_ALLW_FACTOR", db::Value("20")},
                {"DEF_MAX_AMT", db::Value("50000")},
                {"INIT_CAP_ALLW_METHOD", db::Value("F")},
                {"INIT_CAPITAL_PERCENT", db::Value("0")}});
  // The cost-centre codes used by the allocation split below are added here if missing.
  // addSetupDemo later adds its own COS codes beside them.
  setup::CodeList centres(session, "COS");
  for (const auto& [code, desc] :
       {std::pair{"ADMIN", "Administration"}, std::pair{"SALES", "Sales and marketing"},
        std::pair{"WHSE", "Warehouse"}})
    if (!centres.find(code)) centres.add({{"CODE", code}, {"DESC", desc}});
  {
    // The allocation lives in its own scope, so it is gone before the dialogs open on the same
    // asset. The two shares, 60 and 40, add up to 100.
    transactions::CostAllocation split(session, prompter);
    split.select(c1);
    split.close();
    split.addRow("ADMIN", 60);
    split.addRow("SALES", 40);
    split.save();
  }

  // Each dialog stays alive until the end of the function. Each is shown, grabbed and hidden by
  // save in turn.
  gui::TFmCapAllowance allowance(session, c1, prompter);
  save(allowance, dir, "TFmCapAllowance");
  gui::TFmCapitalSetup capitalSetup(session, prompter);
  save(capitalSetup, dir, "TFmCapitalSetup");
  gui::TFmAccAdjustment adjustment(session, c1, prompter);
  save(adjustment, dir, "TFmAccAdjustment");
  gui::TForm25 manual(session, c1, prompter);
  save(manual, dir, "TForm25");
  gui::TFmRevTrans revaluation(session, reg::AssetKey::live("C-0002"), prompter);
  save(revaluation, dir, "TFmRevTrans");
  gui::TFormCostAllocate allocate(session, c1, prompter);
  save(allocate, dir, "TFormCostAllocate");
  gui::TForm3 rename(session, c1, prompter);
  save(rename, dir, "TForm3");

  // An import whose second row is refused, last: it adds to the demo's register.
  const auto csv = std::filesystem::temp_directory_path() /
                   ("asset8-import-" + std::to_string(getpid()) + ".csv");
  // The header is written through a temporary stream that truncates the file. The rows go in
  // through a second stream opened to append.
  std::ofstream(csv) << "ASSET_NO,ASSET_NAME,STD_METHOD,DEP_FACTOR,STD_ISPRORATE_FULL,"
                        "PURCHASE_COST,START_DEPR\n";
  {
    std::ofstream out(csv, std::ios::app);
    // An import goes on after as many rows as the register holds.
    const std::int64_t held = session.store().count("ASSET", {});
    for (std::int64_t i = 1; i <= held; ++i) out << "X-" << i << ",Held,SLY,5,P,100,201001\n";
    // P-0002 carries n/a as its PURCHASE_COST, which is not an amount.
    out << "P-0001,Printer,SLY,3,P,1500,201003\nP-0002,Plotter,SLY,3,P,n/a,201003\n"
        << "P-0003,Scanner,SLY,3,P,900,201003\n";
  }
  // Nobody is there to read the import's note on the rows it passes over.
  class Unattended final : public Prompter {
   public:
    bool confirm(std::string_view, MessageKind) override { return false; }
    void message(std::string_view, MessageKind) override {}
    std::optional<std::string> ask(std::string_view, std::string_view, bool) override {
      return std::nullopt;
    }
  } quiet;
  // The import is driven without a user: the file box is filled and the import handler is called
  // directly.
  gui::TFmImportData import(session, quiet);
  import.fileBox()->setText(QString::fromStdString(csv.string()));
  import.BtnImportClick();
  save(import, dir, "TFmImportData");
  // The temporary file is removed once the screen has been grabbed.
  std::filesystem::remove(csv);
}

}  // namespace

// Exits with 2 on a wrong argument count, with 1 when any std::exception escapes, and with 0
// otherwise. The temporary installation is removed on both of the last two paths.
int main(int argc, char** argv) {
  // Set before QApplication is constructed, so that no display is needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication qapp(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: asset8-screenshots OUTDIR\n");
    return 2;
  }
  const QString out = QString::fromLocal8Bit(argv[1]);
  // mkpath's result is not checked here. A directory that cannot be written shows up as save's
  // error lines.
  QDir().mkpath(out);
  namespace fs = std::filesystem;
  // A per-process installation under the temp directory. Any leftover from an earlier run with the
  // same id is removed first.
  const fs::path home = fs::temp_directory_path() / ("asset8-screens-" + std::to_string(getpid()));
  fs::remove_all(home);
  try {
    using namespace asset8;
    app::Catalogue catalogue(app::Installation::open(home));
    // DEMO gets a one-year financial calendar; HQ is created with an empty one.
    catalogue.createCompany("DEMO", "Demo Trading Pte Ltd",
                            {Date::fromYmd(2010, 7, 1), Date::fromYmd(2011, 6, 30)});
    catalogue.createCompany("HQ", "Head Office Holdings", {});
    gui::MessagePrompter prompter;

    gui::TFormCompany company(catalogue, prompter);
    save(company, out, "TFormCompany");

    gui::TForm7 form7(prompter);
    save(form7, out, "TForm7");

    app::Session session(catalogue.openCompany("DEMO"));
    // The login screen is only filled in and grabbed. The login itself goes through the service
    // with the request below.
    gui::TFormLogin2 login(session, {}, prompter);
    login.idBox()->setText("MASTER");
    login.periodBox()->setText("201005");
    save(login, out, "TFormLogin2");

    security::LoginRequest request;
    request.id = "MASTER";
    request.password = "9468";
    request.period = "201005";
    security::login(session, request, {});
    gui::TFmFAMain centre(session, login, prompter, true);
    centre.showSession();
    save(centre, out, "TFmFAMain");

    gui::TFmFinPeriod finPeriod(session, true, prompter);
    save(finPeriod, out, "TFmFinPeriod");

    gui::TFm_CompProfile profile(session, prompter);
    save(profile, out, "TFm_CompProfile");

    gui::TFormPassword password(session.store(), "MASTER", "2010", true, prompter);
    save(password, out, "TFormPassword");

    // The demo assets are added only after the screens above, and before the report dialogs that
    // need lines to show.
    addDemoAssets(session);
    // For each report code, the dialog is saved and then a preview of the request it builds is
    // saved.
    for (const char* code : {"NDEPR", "NEADD"}) {
      gui::TFmDeprFa dialog(session, code, prompter);
      save(dialog, out, std::string("TFmDeprFa_") + code);
      savePreview(session, prompter, dialog.request(), out);
    }
    // Rows 0 to 2 of the category boxes are set by item data. A code that findData cannot find
    // gives -1, which leaves that box with no current item.
    for (const char* code : {"FINREP", "CAT"}) {
      gui::TFmEnterCategory dialog(session, code, prompter);
      int row = 0;
      for (const char* category : {"COMP", "FURN", "VEHI"}) {
        QComboBox* box = dialog.categoryBox(row++);
        box->setCurrentIndex(box->findData(category));
      }
      save(dialog, out, std::string("TFmEnterCategory_") + code);
      savePreview(session, prompter, dialog.request(), out);
    }
    {
      // This dialog is built only for its request, which the layout editor opens on. The dialog
      // itself is never grabbed.
      gui::TFmDeprFa dialog(session, "NDEPR", prompter);
      gui::TFmLayoutEditor editor(session, dialog.request(), prompter);
      editor.resize(1300, 800);
      save(editor, out, "TFmLayoutEditor");
    }
    {
      // One screen is grabbed three times: on the quick-entry tab for V-0001, then on tab 2, then
      // on tab 3.
      gui::TFmUpdate update(session, prompter, home);
      update.prepare(reg::Tab::QuickEntry);
      update.showAsset(reg::AssetKey::live("V-0001"));
      save(update, out, "TFmUpdate");
      update.tabs()->setCurrentIndex(2);
      save(update, out, "TFmUpdate_CurrencyConvert");
      update.tabs()->setCurrentIndex(3);
      save(update, out, "TFmUpdate_AssetRevaluation");
    }

    // Must come before addSetupDemo: its import adds rows to the register, and the setup screens
    // after it read the finished data.
    saveAssetDialogs(session, prompter, out);
    addSetupDemo(session);
    {
      gui::TFormCode codeList(session, "DEP", prompter);
      save(codeList, out, "TFormCode");
      gui::TFormGrpCode groupList(session, prompter);
      save(groupList, out, "TFormGrpCode");
      gui::TFmGroupCode groupDefaults(session, prompter);
      save(groupDefaults, out, "TFmGroupCode");
      gui::TFormGLTABLE glTable(session, prompter);
      save(glTable, out, "TFormGLTABLE");
      reports::ReportRequest glListing;
      glListing.code = "GLLIST";
      savePreview(session, prompter, glListing, out);
      gui::TForm17 natureGl(session, prompter);
      save(natureGl, out, "TForm17");
      gui::TFmCategorySetup categorySetup(session, prompter);
      save(categorySetup, out, "TFmCategorySetup");
      gui::TFmCurrSetup currencies(session, prompter);
      currencies.chooseCurrency("USD");
      save(currencies, out, "TFmCurrSetup");
      gui::TFmFAModField captions(session, prompter);
      save(captions, out, "TFmFAModField");
      gui::TFormPass users(session, prompter);
      users.idBox()->setText("ANN");
      users.chooseUser();
      save(users, out, "TFormPass");
      gui::TFormAudit2 audit(session, prompter);
      audit.headers()->table()->setCurrentCell(1, 0);
      save(audit, out, "TFormAudit2");
      reports::ReportRequest trail;
      trail.code = "AUDIT";
      savePreview(session, prompter, trail, out);
    }

    {
      // COMPNEW is saved with two lines. The first joins to the second with AND, and the last line
      // has an empty relation.
      query::QueryBookStore book(session.store(), query::QueryBook::Saved);
      auto line = [](int no, const char* op, const char* value, const char* relation) {
        query::QueryLine l;
        l.fieldNo = no;
        l.op = op;
        l.value = value;
        l.relation = relation;
        return l;
      };
      book.save({"COMPNEW", "Computers bought from 2009"},
                {line(9, "=", "COMP", "AND"), line(7, ">=", "01/01/2009", "")});
      gui::TFormQuery queryScreen(session, prompter);
      queryScreen.chooseCode("COMPNEW");
      // Previewing runs the chosen query, so the grab shows its results.
      queryScreen.previewClick();
      save(queryScreen, out, "TFormQuery");
    }

    // 45 steps out of 120 leave the bar part-way.
    gui::TFormMsg progress(prompter);
    progress.start(120, "Calculating for ASSET NO : A0001");
    for (int i = 0; i < 45; ++i) progress.step();
    save(progress, out, "TFormMsg");

    {
      // The maintenance, backup and restore screens work on the HQ company, not on the open
      // session's company.
      gui::TFormDataMaintenance maintenance(catalogue, "HQ", prompter);
      save(maintenance, out, "TFormDataMaintenance");
      gui::TFormZip2 backup(catalogue, "HQ", gui::TFormZip2::Mode::Backup, prompter);
      save(backup, out, "TFormZip2_Backup");
      gui::TFormZip2 restore(catalogue, "HQ", gui::TFormZip2::Mode::Restore, prompter);
      save(restore, out, "TFormZip2_Restore");
      gui::TForm8 transfer(session, catalogue, prompter);
      // The destination box is found by its object name and set to HQ by item data.
      auto* destination = transfer.findChild<QComboBox*>("ComboDestination");
      destination->setCurrentIndex(destination->findData("HQ"));
      save(transfer, out, "TForm8");
    }

    {
      // A disposal of the van in progress: date, period and amount keyed, not yet saved.
      setup::CodeList purchasers(session, "SUP");
      if (!purchasers.find("CITYMTRS"))
        purchasers.add({{"CODE", "CITYMTRS"}, {"DESC", "City Motors Pte Ltd"}});
      gui::TFmDisposeAssets dispose(session, prompter);
      dispose.showAsset(reg::AssetKey::live("V-0001"));
      transactions::Disposal& entry = dispose.disposal();
      // The fields are keyed only when a new entry could be started. The period is set from the
      // value setDate returns.
      if (entry.startNew()) {
        entry.setPeriod(entry.setDate(Date::fromYmd(2010, 11, 20)));
        entry.setTreatment(transactions::Treatment::Prorate);
        entry.setAmount(Money::fromDouble(52000));
        entry.setPurchaser("CITYMTRS");
        entry.setRemarks("Replaced by new van");
      }
      dispose.refresh();
      save(dispose, out, "TFmDisposeAssets");
      // The entry is dropped after the grab, so nothing is stored and the service is back to
      // browsing before the screen is destroyed.
      entry.cancel();
      // The global change on the computers' query, a field chosen and its value picked.
      gui::TForm6 globalChange(session, prompter);
      // The saved query is found by its text. Field 2 is chosen, and cell (0, 2) of the change
      // grid is typed in.
      globalChange.queryBox()->setCurrentIndex(globalChange.queryBox()->findText("COMPNEW"));
      globalChange.chooseField(2);
      globalChange.changeGrid()->item(0, 2)->setText("ADMIN");
      globalChange.recalculateBox()->setChecked(true);
      save(globalChange, out, "TForm6");
      // A mass disposal of one asset into a branch with the demo's calendar; the list
      // also names an asset that starts in the period and one that does not exist.
      class Yes final : public Prompter {
       public:
        bool confirm(std::string_view, MessageKind) override { return true; }
        void message(std::string_view, MessageKind) override {}
        std::optional<std::string> ask(std::string_view, std::string_view, bool) override {
          return std::nullopt;
        }
      } yes;
      // BRANCH gets the same one-year calendar as DEMO.
      catalogue.createCompany("BRANCH", "Branch Office",
                              {Date::fromYmd(2010, 7, 1), Date::fromYmd(2011, 6, 30)});
      {
        // The list goes under the installation directory as DEMO.csv: a header, then one company
        // code and asset number per line.
        std::ofstream list(home / "DEMO.csv");
        list << "Company_code,Asset_No\nBRANCH,F-0002\nBRANCH,V-0002\nBRANCH,X-9999\n";
      }
      // The Yes prompter confirms every question, so the run does not stop on one.
      gui::TformMassDispose massDispose(session, catalogue, yes);
      massDispose.pages()->setCurrentIndex(gui::TformMassDispose::kDisposeTab);
      massDispose.findChild<QDateEdit*>("DateDispose")->setDate(QDate(2010, 11, 20));
      massDispose.findChild<QLineEdit*>("EditDisposePeriod")->setText("201005");
      massDispose.findChild<QLineEdit*>("EditCompany1")->setText("BRANCH");
      // The process is started directly, after the tab, date, period and company have been set by
      // object name.
      massDispose.BtnProcessClick();
      save(massDispose, out, "TformMassDispose");
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    // On failure, the temporary installation is removed before returning 1.
    fs::remove_all(home);
    return 1;
  }
  fs::remove_all(home);
  return 0;
}
