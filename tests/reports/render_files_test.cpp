// The PDF and XLSX files of a document, read back the way a user's tools read them: the
// PDF through pdftotext, the workbook unzipped and its sheet read cell by cell.

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdio>
#include <map>
#include <regex>
#include <string>

#include "core/error.h"
#include "reports/pages.h"
#include "reports/render.h"
#include "support/temp_dir.h"

namespace asset8::reports {
namespace {

using testing::TempDir;

// A detail line of three texts where only the third column carries an amount, parsed from its
// printed form such as 1,000.25; the first two amounts stay empty.
Line detail(std::string code, std::string description, std::string amount) {
  Line line;
  line.texts = {std::move(code), std::move(description), amount};
  line.amounts = {std::nullopt, std::nullopt, Money::parse(amount)};
  return line;
}

// A total is a detail line with the caption in the first column, an empty description and another
// kind, GroupFooter or Summary.
Line total(Line::Kind kind, std::string caption, std::string amount) {
  Line line = detail(std::move(caption), "", std::move(amount));
  line.kind = kind;
  return line;
}

// A table of assets: a group header, `count` detail lines of 1,000.25 each, the group's
// footer and the summary.
Document sampleDocument(int count) {
  Document doc;
  doc.name = "STD : ASSET DEPRECIATION BY ASSETS CODE";
  doc.title = "ASSET DEPRECIATION BY ASSET";
  doc.headings = {"DEMO COMPANY"};
  Table table;
  table.heading = "Category : OFFICE";
  table.columns = {{"Asset No", 25, Align::Left, false},
                   {"Description", 20, Align::Left, false},
                   {"Net Book Value", 30, Align::Right, true}};
  Line header;
  header.kind = Line::Kind::GroupHeader;
  header.texts = {"Location : HEAD OFFICE"};
  table.lines.push_back(header);
  for (int i = 0; i < count; ++i) {
    const std::string code = "A" + std::to_string(1000 + i);
    std::string description = "Desk " + std::to_string(i);
    // The first line's description is too wide for its column, which the PDF test checks is cut
    // short.
    if (i == 0) description = "A description far too long for its column";
    if (i == 2) description = "Stuhl 5 €";  // beyond Latin: drawn another way
    table.lines.push_back(detail(code, description, "1,000.25"));
  }
  const std::string sum = Money::fromCents(100025LL * count).toString(2, true);
  table.lines.push_back(total(Line::Kind::GroupFooter, "Total HEAD OFFICE :", sum));
  table.lines.push_back(total(Line::Kind::Summary, "TOTAL :", sum));
  doc.tables.push_back(table);
  return doc;
}

int pagesOf(const Document& doc) {
  // Counts the pages that a layout of the document on its own page settings comes to.
  return PageLayout(doc, pageLayoutFor(doc.page), 600).pageCount();
}

std::string pdfText(const std::filesystem::path& file) {
  // pdftotext must be on the PATH; -layout keeps a line's columns side by side so one regex can
  // match them, the trailing - sends the text to standard output, and single quotes keep the path
  // one argument.
  std::string command = "pdftotext -layout '" + file.string() + "' -";
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  std::string text;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
  // A nonzero status from pclose means pdftotext failed.
  EXPECT_EQ(pclose(pipe), 0);
  return text;
}

// A Progress that asks to stop: step returns false on the call numbered by steps, so StopAfter(1)
// stops at the very first step.
class StopAfter final : public Progress {
 public:
  explicit StopAfter(int steps) : left_(steps) {}
  void start(long total, std::string_view) override { total_ = total; }
  bool step(std::string_view) override { return --left_ > 0; }
  void finish() override {}
  // Public so a test can check that start announced more than one step before the stop.
  long total_ = 0;

 private:
  int left_;
};

TEST(PageLayout, BreaksPagesWhereTheLinesNoLongerFitAndWhereATableAsksForANewPage) {
  EXPECT_EQ(pagesOf(Document{}), 1);  // an empty report still prints its one page
  EXPECT_EQ(pagesOf(sampleDocument(5)), 1);
  // 120 detail lines with header, footer and summary make 123 lines, too many for one portrait
  // page.
  EXPECT_EQ(pagesOf(sampleDocument(120)), 2);

  Document doc = sampleDocument(120);
  doc.page.orientation = Orientation::Landscape;  // fewer lines to a page
  EXPECT_EQ(pagesOf(doc), 3);

  Document twoTables = sampleDocument(5);
  twoTables.tables.push_back(twoTables.tables[0]);
  // A copy of the table follows on the same page while it fits; newPage on the copy forces a
  // second page.
  EXPECT_EQ(pagesOf(twoTables), 1);
  twoTables.tables[1].newPage = true;
  EXPECT_EQ(pagesOf(twoTables), 2);
}

TEST(WritePdf, PrintsTitleCaptionsLinesTotalsAndPageNumbersOnEveryPage) {
  TempDir dir;
  const auto file = dir / "report.pdf";
  SilentProgress progress;
  ASSERT_TRUE(writePdf(sampleDocument(120), file, progress));

  const std::string text = pdfText(file);
  // pdftotext separates pages with a form feed; with the two pages checked below, the first one
  // splits page one from page two.
  const size_t pageBreak = text.find('\f');
  ASSERT_NE(pageBreak, std::string::npos);
  const std::string first = text.substr(0, pageBreak);
  const std::string second = text.substr(pageBreak);
  for (const std::string& page : {first, second}) {
    EXPECT_NE(page.find("ASSET DEPRECIATION BY ASSET"), std::string::npos) << page;
    EXPECT_NE(page.find("DEMO COMPANY"), std::string::npos);
    // The table's heading and captions start again on the page it continues on.
    EXPECT_NE(page.find("Category : OFFICE"), std::string::npos);
    EXPECT_NE(page.find("Net Book Value"), std::string::npos);
  }
  EXPECT_NE(first.find("Location : HEAD OFFICE"), std::string::npos);
  // A1001 is the second detail line; the regex allows any run of spaces because -layout pads the
  // columns apart.
  EXPECT_TRUE(std::regex_search(first, std::regex("A1001 +Desk 1 +1,000.25")));
  EXPECT_NE(first.find("Page 1 of 2"), std::string::npos);
  EXPECT_NE(second.find("Page 2 of 2"), std::string::npos);
  // Both totals fall on the second page, after the last of the 120 detail lines.
  EXPECT_TRUE(std::regex_search(second, std::regex("TOTAL : +120,030.00")));
  EXPECT_TRUE(std::regex_search(second, std::regex("Total HEAD OFFICE : +120,030.00")));
  // A text too wide for its column is cut short, not printed over the next one.
  EXPECT_NE(first.find("A desc"), std::string::npos);
  // A1002's description holds the euro sign, which must come through into the extracted text.
  EXPECT_TRUE(std::regex_search(first, std::regex("A1002 +Stuhl 5 € +1,000.25")));
  EXPECT_EQ(first.find("far too long for its column"), std::string::npos);
}

TEST(WritePdf, StoppedLeavesNoFile) {
  TempDir dir;
  const auto file = dir / "report.pdf";
  StopAfter progress(1);
  // 300 lines with a stop at the first step: writePdf returns false and must leave no partial
  // file.
  EXPECT_FALSE(writePdf(sampleDocument(300), file, progress));
  // A total above one shows the run was cut short rather than having only one step to do.
  EXPECT_GT(progress.total_, 1);
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(WritePdf, AFolderThatDoesNotExistIsABusinessError) {
  TempDir dir;
  SilentProgress progress;
  const auto file = dir / "missing" / "report.pdf";
  // The missing parent folder makes the write fail; the error must name the file's full path.
  try {
    writePdf(sampleDocument(1), file, progress);
    FAIL() << "written";
  } catch (const BusinessError& e) {
    EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
  }
}

// The files of an XLSX workbook by name.
std::map<std::string, std::string> unzip(const std::filesystem::path& file) {
  int error = 0;
  // zip_open reports its reason code in error, streamed with the failed expectation.
  zip_t* archive = zip_open(file.c_str(), ZIP_RDONLY, &error);
  EXPECT_NE(archive, nullptr) << error;
  std::map<std::string, std::string> files;
  // The expectation above has already failed; an empty map makes the later lookups find nothing
  // instead of using a null archive.
  if (!archive) return files;
  for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
    zip_stat_t stat;
    zip_stat_index(archive, i, 0, &stat);
    // Each entry is read whole into a string sized from its uncompressed size, and kept under its
    // path inside the archive, such as xl/worksheets/sheet1.xml.
    std::string content(stat.size, '\0');
    zip_file_t* entry = zip_fopen_index(archive, i, 0);
    zip_fread(entry, content.data(), stat.size);
    zip_fclose(entry);
    files[stat.name] = content;
  }
  zip_close(archive);
  return files;
}

// One cell of the sheet XML: its t and s attributes and the text of its v element.
struct Cell {
  std::string type;  // "s" for a shared string, empty for a number
  // The style index from the s attribute; the test expects totals and details to differ here.
  std::string style;
  std::string value;
};

// The cells of a sheet by reference ("A1"), and the shared strings in order.
std::map<std::string, Cell> cellsOf(const std::string& sheet) {
  std::map<std::string, Cell> cells;
  // Matches only cells written as <c r=...><v>...</v></c>; the attributes are captured whole and
  // searched for t and s apart, so their order does not matter.
  static const std::regex cell(R"re(<c r="([A-Z]+[0-9]+)"([^>]*)><v>([^<]*)</v></c>)re");
  static const std::regex type(R"re(t="([a-z]+)")re"), style(R"re(s="([0-9]+)")re");
  for (std::sregex_iterator it(sheet.begin(), sheet.end(), cell), end; it != end; ++it) {
    Cell c;
    const std::string attributes = (*it)[2];
    std::smatch m;
    if (std::regex_search(attributes, m, type)) c.type = m[1];
    if (std::regex_search(attributes, m, style)) c.style = m[1];
    // For a shared string the value is an index into the list sharedStrings returns; for a number
    // it is the number itself.
    c.value = (*it)[3];
    cells[(*it)[1]] = c;
  }
  return cells;
}

std::vector<std::string> sharedStrings(const std::string& xml) {
  std::vector<std::string> strings;
  // Takes each <si> holding one <t> in document order, so a cell's shared-string index points into
  // this list.
  static const std::regex si(R"re(<si><t[^>]*>([^<]*)</t></si>)re");
  for (std::sregex_iterator it(xml.begin(), xml.end(), si), end; it != end; ++it)
    strings.push_back((*it)[1]);
  return strings;
}

TEST(WriteXlsx, AmountsAreNumbersWithTheirDecimalsTextsAreStringsTotalsAreValues) {
  TempDir dir;
  const auto file = dir / "report.xlsx";
  // Two detail lines: rows 7 and 8 hold A1000 and A1001, row 9 the group footer and row 10 the
  // summary.
  writeXlsx(sampleDocument(2), file);

  auto files = unzip(file);
  const auto cells = cellsOf(files["xl/worksheets/sheet1.xml"]);
  const auto strings = sharedStrings(files["xl/sharedStrings.xml"]);
  auto text = [&](const std::string& ref) {
    const auto it = cells.find(ref);
    // A missing cell or a number yields a marker text no expected value equals, so the check fails
    // showing it.
    if (it == cells.end() || it->second.type != "s") return std::string("<not a text>");
    return strings.at(std::stoul(it->second.value));
  };
  // Title, heading, a blank row, the table's heading, captions, group header, lines.
  EXPECT_EQ(text("A1"), "ASSET DEPRECIATION BY ASSET");
  EXPECT_EQ(text("A2"), "DEMO COMPANY");
  EXPECT_EQ(text("A4"), "Category : OFFICE");
  EXPECT_EQ(text("C5"), "Net Book Value");
  EXPECT_EQ(text("A6"), "Location : HEAD OFFICE");
  EXPECT_EQ(text("A7"), "A1000");
  EXPECT_EQ(text("B8"), "Desk 1");
  ASSERT_TRUE(cells.contains("C8"));
  EXPECT_EQ(cells.at("C8").type, "");
  // Amounts are written as plain numbers without separators: 1,000.25 becomes 1000.25, and the
  // total 2 × 1000.25 is written 2000.5, the number format restoring the decimals on display.
  EXPECT_EQ(cells.at("C8").value, "1000.25");
  ASSERT_TRUE(cells.contains("C10"));
  EXPECT_EQ(text("A10"), "TOTAL :");
  EXPECT_EQ(cells.at("C10").type, "");
  EXPECT_EQ(cells.at("C10").value, "2000.5");
  // The amounts show their printed decimals and separators; totals are bold.
  EXPECT_NE(files["xl/styles.xml"].find(R"(formatCode="#,##0.00")"), std::string::npos);
  // Bold totals need a style of their own, so the summary's style index differs from a detail's.
  EXPECT_NE(cells.at("C10").style, cells.at("C8").style);
  // Excel's sheet names: 31 characters at most, none of []:*?/\.
  EXPECT_NE(files["xl/workbook.xml"].find(R"(<sheet name="STD ASSET DEPRECIATION BY ASSET")"),
            std::string::npos)
      << files["xl/workbook.xml"];
}

// As for the PDF, a missing folder must raise a BusinessError whose text holds the file's full
// path.
TEST(WriteXlsx, AFileThatCannotBeWrittenIsABusinessErrorNamingIt) {
  TempDir dir;
  const auto file = dir / "missing" / "report.xlsx";
  try {
    writeXlsx(sampleDocument(1), file);
    FAIL() << "written";
  } catch (const BusinessError& e) {
    EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace asset8::reports
