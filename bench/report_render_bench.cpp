// The page painter and the file renderers over a large listing: a document of 100 000
// detail lines of 12 columns (the shape of the depreciation report by asset), grouped by
// category with a footer per group and the summary, written
//   1. to PDF (laid out on pages, then painted page by page), reported in pages per second;
//   2. to XLSX, one cell per text or amount.
//
//   bench_report_render [lines=100000] [folder=temporary folder]

#include <fmt/core.h>

#include <QGuiApplication>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "reports/pages.h"
#include "reports/render.h"

namespace {

namespace fs = std::filesystem;
using namespace asset8;
using namespace asset8::reports;
using Clock = std::chrono::steady_clock;

// Wall-clock seconds of the work; `cpu` gets the processor seconds it took.
double secondsOf(const std::function<void()>& work, double* cpu) {
  // steady_clock gives wall time that clock changes don't affect. std::clock gives the process's
  // processor time, which CLOCKS_PER_SEC turns into seconds.
  const auto t0 = Clock::now();
  const std::clock_t c0 = std::clock();
  work();
  *cpu = static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

std::string amountText(Money amount) {
  return amount.toString(2, true);
}

// The document holds one landscape table of four text columns followed by eight amount columns,
// and the last field is true only on those eight.
Document listing(int lines) {
  Document doc;
  doc.name = "STD : ASSET DEPRECIATION BY ASSETS CODE";
  doc.title = "ASSET DEPRECIATION BY ASSETS CODE";
  doc.headings = {"BENCH COMPANY", "FOR THE PERIOD 201101 TO 201112"};
  doc.page.orientation = Orientation::Landscape;
  Table table;
  table.columns = {
      {"Asset Code", 20, Align::Left, false},     {"Category", 15, Align::Left, false},
      {"Description", 45, Align::Left, false},    {"Acq. Date", 18, Align::Left, false},
      {"Cost", 22, Align::Right, true},           {"Rate", 10, Align::Right, true},
      {"Opening Accum.", 22, Align::Right, true}, {"Additions", 20, Align::Right, true},
      {"Disposals", 20, Align::Right, true},      {"Depreciation", 22, Align::Right, true},
      {"Closing Accum.", 22, Align::Right, true}, {"Net Book Value", 22, Align::Right, true}};
  // A new category starts every 5 000 lines, so 100 000 lines give CAT00 to CAT19, each with its
  // own header and footer.
  constexpr int kGroup = 5000;
  // There is one running sum per amount column. Money{} is also the value each groupTotals entry
  // is reset to after a footer.
  Money totals[8];
  Money groupTotals[8];
  // Texts and amounts are both sized 12 so their indexes line up: the caption goes in column 0 and
  // the sums in columns 4 to 11.
  auto totalsLine = [&](Line::Kind kind, const std::string& caption, Money* sums) {
    Line line;
    line.kind = kind;
    line.texts.assign(12, "");
    line.amounts.assign(12, std::nullopt);
    line.texts[0] = caption;
    for (int c = 0; c < 8; ++c) {
      line.texts[4 + c] = amountText(sums[c]);
      line.amounts[4 + c] = sums[c];
    }
    table.lines.push_back(std::move(line));
  };
  for (int i = 0; i < lines; ++i) {
    // i / kGroup picks the group: i = 12 345 gives 12 345 / 5 000 = 2, so "CAT02".
    const std::string category = fmt::format("CAT{:02}", i / kGroup);
    if (i % kGroup == 0) {
      Line header;
      header.kind = Line::Kind::GroupHeader;
      header.texts = {"Category : " + category};
      table.lines.push_back(std::move(header));
    }
    Line line;
    // The date cycles with i: i = 30 gives day 1 + 30 % 28 = 3, month 1 + 30 % 12 = 7 and year
    // "20" then 5 + 0, so "03/07/2005". Years run from 2005 to 2010.
    line.texts = {fmt::format("FA{:07}", i), category,
                  fmt::format("Office equipment item {} of the head office", i),
                  fmt::format("{:02}/{:02}/20{:02}", 1 + i % 28, 1 + i % 12, 5 + i % 6)};
    // Four empty amounts stand for the four text columns, so the eight amounts pushed below land
    // at indexes 4 to 11.
    line.amounts.assign(4, std::nullopt);
    // Costs run from 100 000 to 99 099 999 cents, with the product in long long so that large line
    // counts can't overflow int. i = 1 gives 107 919.
    const Money cost = Money::fromCents(100000 + (i * 7919LL) % 99'000'000);
    // Closing equals opening plus depreciation, and net book value equals cost less closing. For
    // units 107 919: / 400 = 269 and / 1000 = 107, so closing is 376 and net is 107 543.
    const Money values[8] = {cost,
                             Money::fromCents(2000),
                             Money::fromCents(cost.units() / 400),
                             Money{},
                             Money{},
                             Money::fromCents(cost.units() / 1000),
                             Money::fromCents(cost.units() / 400 + cost.units() / 1000),
                             cost - Money::fromCents(cost.units() / 400 + cost.units() / 1000)};
    for (int c = 0; c < 8; ++c) {
      line.texts.push_back(amountText(values[c]));
      line.amounts.emplace_back(values[c]);
      groupTotals[c] += values[c];
      totals[c] += values[c];
    }
    table.lines.push_back(std::move(line));
    // A footer follows every 5 000th line and the last one, so a short final group is closed too.
    // For example, 12 000 lines get footers after i = 4 999, 9 999 and 11 999.
    if ((i + 1) % kGroup == 0 || i + 1 == lines) {
      totalsLine(Line::Kind::GroupFooter, "Total " + category + " :", groupTotals);
      for (Money& m : groupTotals) m = Money{};
    }
  }
  totalsLine(Line::Kind::Summary, "TOTAL :", totals);
  doc.tables.push_back(std::move(table));
  return doc;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  // The first argument gives the detail lines and the second the output folder, which otherwise is
  // the temporary folder.
  const int lines = argc > 1 ? std::atoi(argv[1]) : 100000;
  const fs::path folder = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path();
  const Document doc = listing(lines);
  fmt::print("document: {} detail lines of 12 columns\n", lines);

  double cpu = 0;
  int pages = 0;
  double wall =
      secondsOf([&] { pages = PageLayout(doc, pageLayoutFor(doc.page), 600).pageCount(); }, &cpu);
  fmt::print("pagination alone: {} pages in {:.3f} s (cpu {:.3f} s)\n", pages, wall, cpu);

  const fs::path pdf = folder / "bench_report_render.pdf";
  SilentProgress progress;
  wall = secondsOf([&] { writePdf(doc, pdf, progress); }, &cpu);
  fmt::print("PDF:  {} pages in {:.2f} s (cpu {:.2f} s): {:.0f} pages/s, {:.1f} MB\n", pages, wall,
             cpu, pages / wall, static_cast<double>(fs::file_size(pdf)) / 1e6);

  const fs::path xlsx = folder / "bench_report_render.xlsx";
  wall = secondsOf([&] { writeXlsx(doc, xlsx); }, &cpu);
  fmt::print("XLSX: {} lines in {:.2f} s (cpu {:.2f} s): {:.0f} lines/s, {:.1f} MB\n", lines, wall,
             cpu, lines / wall, static_cast<double>(fs::file_size(xlsx)) / 1e6);
  fs::remove(pdf);
  fs::remove(xlsx);
  return 0;
}
