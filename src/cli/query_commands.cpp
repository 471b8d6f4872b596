// Saved queries: list, show, add, edit, delete and preview, and the preset query of a user.
#include <fmt/core.h>

#include <memory>

#include "cli/context.h"
#include "cli/progress.h"
#include "core/error.h"
#include "core/text.h"
#include "query/apply.h"
#include "query/queries.h"
#include "security/rights.h"

namespace asset8::cli {

namespace {

// One options set per query subcommand; `preset` and `code` are only bound where `common` is
// called with `code` true, and `lines` takes each repeated `--line`.
struct Options {
  CompanyOptions company;
  std::string code;
  std::string description;
  std::string preset;
  std::vector<std::string> lines;
};

// "[(] NO OP VALUE [)] [AND|OR]": the value is what lies between the operator and the
// closing bracket or relation, blanks inside it kept.
query::QueryLine parseLine(const std::string& text) {
  query::QueryLine l;
  std::string rest = text::trim(text);
  // Takes the next blank-separated word off the front of `rest` and re-trims what remains; on an
  // empty `rest` it returns an empty word.
  auto word = [&rest]() {
    const size_t end = rest.find(' ');
    std::string w = rest.substr(0, end);
    rest = end == std::string::npos ? std::string() : text::trim(rest.substr(end));
    return w;
  };
  // Reads, without removing, the text after the last blank, or the whole of `rest` when it has no
  // blank.
  auto lastWord = [&rest]() {
    const size_t start = rest.rfind(' ');
    return start == std::string::npos ? rest : rest.substr(start + 1);
  };
  // Cuts `n` characters off the end and trims again; callers pass either the size of the last word
  // or 1 after seeing a trailing bracket, so `n` never exceeds the size.
  auto dropLast = [&rest](size_t n) { rest = text::trimRight(rest.substr(0, rest.size() - n)); };
  // Example: "( 3 = ABC DEF ) and" gives status "(", field 3, op "=", relation "AND", status2 ")"
  // and value "ABC DEF".
  if (rest.rfind('(', 0) == 0) {
    l.status = "(";
    rest = text::trim(rest.substr(1));
  }
  const std::string no = word();
  // `stoi` throws on non-digits and out-of-range numbers, and the `used` check also rejects
  // trailing characters such as "12a"; all three cases become the same usage error carrying the
  // whole line.
  try {
    size_t used = 0;
    l.fieldNo = std::stoi(no, &used);
    if (used != no.size()) throw std::invalid_argument(no);
  } catch (const std::exception&) {
    throw UsageError(text + ": expected [(] NO OP VALUE [)] [AND|OR]");
  }
  l.op = word();
  // The relation is matched in upper case, so "and" and "or" are accepted and stored upper-cased.
  const std::string relation = text::upper(lastWord());
  if (relation == "AND" || relation == "OR") {
    l.relation = relation;
    dropLast(lastWord().size());
  }
  // The closing bracket is looked for only after the relation has been dropped, so in "X) OR" it
  // is found.
  if (!rest.empty() && rest.back() == ')') {
    l.status2 = ")";
    dropLast(1);
  }
  l.value = rest;
  return l;
}

// Pairs the book the query lives in, saved or preset, with the upper-cased code to use in it.
struct Book {
  query::QueryBookStore store;
  std::string code;
};

// The query the options name: a saved query by code, or with --preset the user's preset.
Book book(app::Session& s, const Options& o) {
  // `--preset` wins when both a CODE and `--preset` are given. Either way the code is upper-cased,
  // so lowercase input names the same stored query.
  if (!o.preset.empty())
    return {query::QueryBookStore(s.store(), query::QueryBook::Preset), text::upper(o.preset)};
  if (o.code.empty()) throw UsageError("a query CODE or --preset USER is needed");
  return {query::QueryBookStore(s.store(), query::QueryBook::Saved), text::upper(o.code)};
}

// Every query subcommand logs in and then requires the QueryExpert1 right before any read or
// write.
app::Session open(Context& ctx, const Options& o) {
  app::Session s = loginFromOptions(ctx, o.company);
  security::requireItem(s, "QueryExpert1");
  return s;
}

// One row per condition line, with the operator shown through `operatorText`.
void printLines(Context& ctx, const std::vector<query::QueryLine>& lines) {
  std::vector<std::vector<std::string>> rows;
  rows.reserve(lines.size());
  for (const auto& l : lines)
    rows.push_back({l.status, std::to_string(l.fieldNo), l.description, query::operatorText(l.op),
                    l.value, l.status2, l.relation});
  ctx.print({"(", "NO", "DESCRIPTION", "OP", "VALUE", ")", "REL"}, rows);
}

}  // namespace

void addQueryCommands(CLI::App& app, Context& ctx) {
  auto* group = app.add_subcommand("query", "Saved queries and the preset queries of users");
  group->require_subcommand(1);
  // Only the subcommands that act on an existing query get CODE and `--preset`; `list` gets
  // neither, and `add` declares its own required CODE.
  auto common = [](CLI::App& cmd, Options& o, bool code) {
    o.company.add(cmd, false);
    if (code) {
      cmd.add_option("CODE", o.code, "Query code");
      cmd.add_option("--preset", o.preset, "The preset query of this user instead");
    }
  };
  const std::string lineHelp =
      "A condition \"[(] NO OP VALUE [)] [AND|OR]\": NO a field of the dictionary, OP one of "
      "> >= < <= <> = LIKE, dates DD/MM/YYYY; the lines replace the query's lines";

  // Each subcommand owns its options through a `shared_ptr` captured by its callback, so the bound
  // fields stay alive after this function returns.
  auto ls = std::make_shared<Options>();
  auto* lsc = group->add_subcommand("list", "The saved queries");
  common(*lsc, *ls, false);
  lsc->callback([&ctx, ls] {
    app::Session s = open(ctx, *ls);
    std::vector<std::vector<std::string>> rows;
    for (const auto& h : query::QueryBookStore(s.store(), query::QueryBook::Saved).headers())
      rows.push_back({h.code, h.description});
    ctx.print({"CODE", "DESCRIPTION"}, rows);
  });

  auto sh = std::make_shared<Options>();
  auto* shc = group->add_subcommand("show", "A query's lines and its condition");
  common(*shc, *sh, true);
  shc->callback([&ctx, sh] {
    app::Session s = open(ctx, *sh);
    Book b = book(s, *sh);
    const auto header = b.store.header(b.code);
    if (!header) throw BusinessError(std::string(query::kInvalidQueryCode));
    const auto lines = b.store.lines(b.code);
    printLines(ctx, lines);
    // The built clause is printed only in table format, so other output formats carry just the
    // rows.
    if (ctx.format == Format::Table)
      fmt::print("{} {}: {}\n", header->code, header->description,
                 query::buildClause(s.store(), lines).withoutMarker());
  });

  auto ad = std::make_shared<Options>();
  auto* adc = group->add_subcommand("add", "A new saved query");
  common(*adc, *ad, false);
  adc->add_option("CODE", ad->code, "Query code")->required();
  adc->add_option("DESCRIPTION", ad->description, "Description (up to 30 characters)");
  adc->add_option("--line", ad->lines, lineHelp);
  adc->callback([&ctx, ad] {
    app::Session s = open(ctx, *ad);
    s.requireWritable();
    query::QueryBookStore store(s.store(), query::QueryBook::Saved);
    const std::string code = text::upper(ad->code);
    // The code is checked as new before any line is parsed. Every line is then parsed before
    // `save`, so one malformed line aborts with nothing written.
    store.checkNewCode(code);
    std::vector<query::QueryLine> lines;
    for (const auto& t : ad->lines) lines.push_back(parseLine(t));
    store.save({code, ad->description}, lines);
    fmt::print("Query {} saved with {} lines.\n", code, lines.size());
  });

  auto ed = std::make_shared<Options>();
  auto* edc = group->add_subcommand("edit", "Change a query's description or lines");
  common(*edc, *ed, true);
  edc->add_option("--description", ed->description, "New description");
  edc->add_option("--line", ed->lines, lineHelp);
  edc->callback([&ctx, ed] {
    app::Session s = open(ctx, *ed);
    s.requireWritable();
    Book b = book(s, *ed);
    auto header = b.store.header(b.code);
    // A user's preset header is made when first edited.
    if (!header && ed->preset.empty()) throw BusinessError(std::string(query::kInvalidQueryCode));
    query::QueryHeader h =
        header ? *header : query::QueryHeader{b.code, std::string(query::kPresetName)};
    // A preset keeps its header's description; `--description` only changes saved queries.
    if (!ed->description.empty() && ed->preset.empty()) h.description = ed->description;
    std::vector<query::QueryLine> lines;
    // Without `--line`, the stored lines are saved back unchanged, so an edit can change the
    // description alone.
    if (ed->lines.empty())
      lines = b.store.lines(b.code);
    else
      for (const auto& t : ed->lines) lines.push_back(parseLine(t));
    b.store.save(h, lines);
    fmt::print("Query {} saved with {} lines.\n", b.code, lines.size());
  });

  auto dl = std::make_shared<Options>();
  auto* dlc = group->add_subcommand("delete", "Delete a query and its lines");
  common(*dlc, *dl, true);
  dlc->callback([&ctx, dl] {
    app::Session s = open(ctx, *dl);
    s.requireWritable();
    Book b = book(s, *dl);
    // The existence check makes an unknown code an error instead of a silent no-op.
    if (!b.store.header(b.code)) throw BusinessError(std::string(query::kInvalidQueryCode));
    b.store.remove(b.code);
    fmt::print("Query {} deleted.\n", b.code);
  });

  auto pv = std::make_shared<Options>();
  auto* pvc = group->add_subcommand("preview", "The assets a query selects, with their count");
  common(*pvc, *pv, true);
  addAnswerFlags(*pvc, ctx);
  pvc->callback([&ctx, pv] {
    app::Session s = open(ctx, *pv);
    Book b = book(s, *pv);
    if (!b.store.header(b.code)) throw BusinessError(std::string(query::kInvalidQueryCode));
    // Progress goes to standard error, keeping standard output for the result table.
    StderrProgress progress;
    const auto rows = query::previewQuery(s, b.store.lines(b.code), ctx.prompter(), progress);
    std::vector<std::vector<std::string>> out;
    out.reserve(rows.size());
    for (const auto& r : rows)
      out.push_back({r.assetNo, r.name, r.purchaseDate.isZero() ? "" : r.purchaseDate.toIso(),
                     r.totalCost.toString(2)});
    ctx.print({"ASSET NO", "ASSET NAME", "PURCHASE DATE", "TOTAL COST"}, out);
    // The count line is printed only in table format.
    if (ctx.format == Format::Table) fmt::print("{} assets\n", rows.size());
  });
}

}  // namespace asset8::cli
