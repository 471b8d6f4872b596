/*
 * Implements the shared Context: a catalogue and a prompter created on first use, rows printed as
 * a table, CSV or JSON, the company options, and run, which turns exceptions into exit codes and a
 * stop signal into 128 plus the signal. CliPrompter reads the yes and no flags from the Context at
 * the moment a question is asked, so flags parsed earlier on the same command line take effect; it
 * reads stdin only when stdin is a terminal.
 */
#include "cli/context.h"

#include <fmt/core.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>

#include "cli/stop.h"
#include "core/csv.h"
#include "core/error.h"

namespace asset8::cli {

namespace {

// Answers questions from --yes/--no, else on the terminal; refuses without either.
class CliPrompter final : public Prompter {
 public:
  // Keeps a reference to the Context that owns it through prompter_, so it never outlives the
  // flags it reads.
  explicit CliPrompter(const Context& ctx) : ctx_(ctx) {}

  bool confirm(std::string_view text, MessageKind) override {
    // --yes is checked first, though addAnswerFlags already makes the two flags exclusive.
    if (ctx_.yes) return true;
    if (ctx_.no) return false;
    // With no flag and no terminal the question becomes a refusal, exit code 1, carrying the
    // question text and the flags to add.
    if (!isatty(STDIN_FILENO))
      throw BusinessError(std::string(text) + " (answer with --yes or --no)");
    fmt::print(stderr, "{} [y/N] ", text);
    std::string answer;
    std::getline(std::cin, answer);
    // A signal that arrives during the read is raised as a stop only after getline returns.
    throwIfStopped();
    // Only an answer starting with y or Y means Yes; an empty line or end of input means No.
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
  }

  void message(std::string_view text, MessageKind) override { fmt::print(stderr, "{}\n", text); }

  std::optional<std::string> ask(std::string_view caption, std::string_view prompt, bool) override {
    if (!isatty(STDIN_FILENO))
      throw BusinessError(std::string(caption) + ": " + std::string(prompt));
    fmt::print(stderr, "{}: ", prompt);
    std::string answer;
    const bool answered = static_cast<bool>(std::getline(std::cin, answer));
    throwIfStopped();
    // End of input gives no answer at all, while an empty line gives an empty string.
    if (!answered) return std::nullopt;
    return answer;
  }

 private:
  const Context& ctx_;
};

std::string jsonString(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20)
          out += fmt::format("\\u{:04x}", static_cast<int>(c));
        else
          out += c;
    }
  }
  return out + "\"";
}

}  // namespace

// The installation is opened from --home, or the default home when it is empty, only when a
// command first asks for it.
app::Catalogue& Context::catalogue() {
  if (!catalogue_) {
    const auto folder =
        home.empty() ? app::Installation::defaultHome() : std::filesystem::path(home);
    catalogue_ = std::make_unique<app::Catalogue>(app::Installation::open(folder));
  }
  return *catalogue_;
}

Prompter& Context::prompter() {
  if (!prompter_) prompter_ = std::make_unique<CliPrompter>(*this);
  return *prompter_;
}

void Context::print(const std::vector<std::string>& columns,
                    const std::vector<std::vector<std::string>>& rows) const {
  switch (format) {
    case Format::Csv:
      fmt::print("{}\n", csv::line(columns));
      for (const auto& r : rows) fmt::print("{}\n", csv::line(r));
      return;
    case Format::Json: {
      fmt::print("[");
      // JSON is an array with one object per row keyed by the column names; every row is indexed
      // for every column, so each must have at least as many cells as there are columns.
      for (size_t i = 0; i < rows.size(); ++i) {
        fmt::print("{}{{", i ? ",\n " : "");
        for (size_t c = 0; c < columns.size(); ++c)
          fmt::print("{}{}: {}", c ? ", " : "", jsonString(columns[c]), jsonString(rows[i][c]));
        fmt::print("}}");
      }
      fmt::print("]\n");
      return;
    }
    case Format::Table: {
      // Each column is as wide as its longest header or cell; cells past the last column are left
      // out of the widths.
      std::vector<size_t> width(columns.size());
      for (size_t c = 0; c < columns.size(); ++c) width[c] = columns[c].size();
      for (const auto& r : rows)
        for (size_t c = 0; c < r.size() && c < width.size(); ++c)
          width[c] = std::max(width[c], r[c].size());
      auto line = [&](const std::vector<std::string>& cells) {
        std::string out;
        for (size_t c = 0; c < columns.size(); ++c) {
          if (c) out += "  ";
          const std::string& cell = c < cells.size() ? cells[c] : std::string();
          // Cells are left-aligned and padded to the width, two spaces between columns; with
          // widths 4 and 12, "Code" is followed directly by the two-space gap.
          out += cell + std::string(width[c] - cell.size(), ' ');
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        fmt::print("{}\n", out);
      };
      line(columns);
      std::vector<std::string> rule;
      rule.reserve(width.size());
      // The rule row is one run of dashes per column width, printed through the same layout as the
      // header.
      for (size_t w : width) rule.push_back(std::string(w, '-'));
      line(rule);
      for (const auto& r : rows) line(r);
      return;
    }
  }
}

void CompanyOptions::add(CLI::App& cmd, bool loginRequired) {
  // The company code is always required; user, password and period become required only for
  // commands that insist on a login.
  cmd.add_option("-c,--company", code, "Company code")->required();
  auto* u = cmd.add_option("-u,--user", user, "User ID");
  auto* p = cmd.add_option("-p,--password", password, "Password");
  auto* per = cmd.add_option("-P,--period", period, "Working period YYYYMM");
  if (loginRequired) {
    u->required();
    p->required();
    per->required();
  }
}

void CompanyOptions::addQuery(CLI::App& cmd) {
  cmd.add_option("--query", query,
                 "Work on the assets of this saved query (ALL: none), after the user's preset "
                 "query");
}

namespace {
// The command itself, its errors turned into exit codes in one place.
int runCommand(CLI::App& app, int argc, char** argv) {
  auto tell = [](const std::exception& e) { fmt::print(stderr, "{}\n", e.what()); };
  try {
    app.parse(argc, argv);
    return kExitDone;
  } catch (const CLI::ParseError& e) {
    // app.exit prints help or the parse error; --help and --version return 0 and count as done,
    // any other parse error, including a ValidationError thrown from a callback, exits with the
    // usage code.
    return app.exit(e) == 0 ? kExitDone : kExitUsage;
  } catch (const BusinessError& e) {
    tell(e);
    return kExitRefused;
  } catch (const std::invalid_argument& e) {
    // UsageError, and a value the standard library's own readers refused.
    tell(e);
    return kExitUsage;
  } catch (const std::exception& e) {
    // A store error, or any other failure under the services (memory, the password library).
    tell(e);
    return kExitFailed;
  }
}
}  // namespace

int run(CLI::App& app, int argc, char** argv) {
  const int rc = runCommand(app, argc, argv);
  // Whatever the command was doing when a signal stopped it, it has left its company.
  if (stopSignal() != 0) {
    fmt::print(stderr, "Stopped.\n");
    // A stop outranks the command's own result; SIGINT, signal 2, gives exit code 130.
    return 128 + stopSignal();
  }
  return rc;
}

void addAnswerFlags(CLI::App& cmd, Context& ctx) {
  auto* y = cmd.add_flag("--yes", ctx.yes, "Answer Yes to the questions asked");
  auto* n = cmd.add_flag("--no", ctx.no, "Answer No to the questions asked");
  // excludes makes --yes together with --no a parse error.
  y->excludes(n);
}

}  // namespace asset8::cli
