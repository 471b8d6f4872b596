#pragma once

// The renderers of a document. None computes a figure: each draws the texts and amounts
// the document holds.

#include <filesystem>
#include <ostream>
#include <string_view>

#include "core/prompter.h"
#include "reports/document.h"

namespace asset8::reports {

enum class Format { Pdf, Csv, Xlsx, Html, Text };

// "pdf", "csv", "xlsx", "html", "txt"; nullopt for any other name.
std::optional<Format> formatNamed(std::string_view name);

// Comma-separated values: one record per printed line with the column captions first
// (RFC 4180 quoting); amounts as plain numbers with their printed decimals.
void writeCsv(const Document& doc, std::ostream& out);
// One HTML page, a <table> per document table.
void writeHtml(const Document& doc, std::ostream& out);
// Plain text pages of fixed-width columns, the "print to file" of the system.
void writeText(const Document& doc, std::ostream& out);
// An XLSX workbook with one sheet: amounts as numbers with the column's decimals.
void writeXlsx(const Document& doc, const std::filesystem::path& file);
// A PDF file, page by page; stops (and removes the file) when progress asks to.
// Returns false when stopped.
bool writePdf(const Document& doc, const std::filesystem::path& file, Progress& progress);

// Writes the document in the format to the file (the PDF through writePdf). Throws
// BusinessError when the file cannot be written.
bool writeReport(const Document& doc, Format format, const std::filesystem::path& file,
                 Progress& progress);

}  // namespace asset8::reports
