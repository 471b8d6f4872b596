/*
 * Maps a format name to its Format and sends a document to the matching writer. The PDF and XLSX
 * writers open their own files. The three text formats share one stream opened here, and failing
 * to open or flush it raises BusinessError.
 */
#include "reports/render.h"

#include <fstream>

#include "core/error.h"

namespace asset8::reports {

std::optional<Format> formatNamed(std::string_view name) {
  if (name == "pdf") return Format::Pdf;
  if (name == "csv") return Format::Csv;
  if (name == "xlsx") return Format::Xlsx;
  if (name == "html") return Format::Html;
  if (name == "txt") return Format::Text;
  return std::nullopt;
}

bool writeReport(const Document& doc, Format format, const std::filesystem::path& file,
                 Progress& progress) {
  switch (format) {
    case Format::Pdf:
      return writePdf(doc, file, progress);
    case Format::Xlsx:
      writeXlsx(doc, file);
      return true;
    case Format::Csv:
    case Format::Html:
    case Format::Text:
      break;
  }
  // Binary mode, so the CSV's CR LF record ends are written unchanged; trunc replaces any earlier
  // file.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out) throw BusinessError("Cannot write " + file.string());
  if (format == Format::Csv) writeCsv(doc, out);
  if (format == Format::Html) writeHtml(doc, out);
  if (format == Format::Text) writeText(doc, out);
  out.flush();
  if (!out) throw BusinessError("Cannot write " + file.string());
  return true;
}

}  // namespace asset8::reports
