#pragma once

// Data maintenance of a company, run by an administrator from the company list: the index
// rebuild (Optimize), the release of every login (Reuser), and the check that opens the
// backup and restore window. The company is the one chosen in the list; nobody should be
// inside it.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/catalogue.h"
#include "core/prompter.h"
#include "db/store.h"

namespace asset8::utilities {

inline constexpr std::string_view kEnsureAllUsersLogout =
    "Are you sure? Please ensure all users logout.";
inline constexpr std::string_view kReuserCompleted = "Reuser Completed ";
inline constexpr std::string_view kProcessSuccessful = "Process successful";
inline constexpr std::string_view kProcessing = "Processing:";
inline constexpr std::string_view kReuserAudit = "Reuser";

// The tables of the rebuild, in the order it goes through them.
inline constexpr std::array<std::string_view, 62> kRebuildTables = {
    "ASSET",     "AUDITDET", "AUDITDTL", "CAP_ALLW", "CAPDEF",  "CATDEF",   "CODE",     "COLUMN1",
    "COSTCTR",   "CYCLE",    "DATAVIEW", "DDFIELD",  "DDTABLE", "DEPR",     "DISPDEPR", "DISPOSAL",
    "DISPWORK",  "EMP_LVTX", "EMPLOYEE", "EMPSERV",  "EX_RATE", "FAACCDEP", "FASYS",    "GHEADER",
    "GLCODE",    "GLJRNAL",  "GRPCODE",  "GRTABLE",  "HEADER2", "HEADER",   "LEAV_TRX", "LIST",
    "MAINTAIN",  "MOD_FLD",  "PASS",     "PASSDEF",  "PASSTBL", "PASSWORK", "PGRP_HDR", "PGRP_TRX",
    "PQUERY",    "PQUERYHD", "PRNCAT",   "PRNCODE",  "QHEADER", "QUERY",    "QUERYHD",  "REPJRNAL",
    "REPORTS",   "RTABLE",   "RTABLETR", "RTPDETL",  "RTPHD",   "TEMP1",    "TRANSFER", "WKCOST",
    "GL_NATURE", "PRECOST",  "PRECAT",   "GLEXPORT", "CATTOGS", "REVTRANS"};

// "File 5/62"
std::string rebuildFileText(std::size_t position);
// "Table Name: ASSET.ADT"
std::string rebuildTableText(std::string_view table);

// The index rebuild: every table of the list gets the tags of the schema and has its
// indexes built afresh from its rows; then the engine checks the whole database. Progress
// steps once per table with rebuildFileText() + "\n" + rebuildTableText(). A store error
// ends the rebuild at its table, the tables before it rebuilt. Returns the engine's check,
// "ok" when the database is whole; anything else is thrown as a StoreError.
std::string rebuildIndexes(db::Store& store, Progress& progress);

// The super mode's rebuild of a company folder named by hand (company folders only).
std::string rebuildIndexesAt(const std::filesystem::path& folder, Progress& progress);

// Optimize on the company chosen in the list: "Are you sure? Please ensure all users
// logout." (No ends it, returning false), then the rebuild on the company opened for
// maintenance. Returns true once the rebuild has run to the end.
bool optimizeCompany(app::Catalogue& catalogue, const std::string& code, Prompter& prompter,
                     Progress& progress);

// Reuser: after the same question, every login of the company is released: the open-login
// count goes to 0, LOCK of every PASS row to "F", and the audit trail records who did it.
// Tells "Reuser Completed ". Returns false when answered No.
bool releaseLogins(app::Catalogue& catalogue, const std::string& code, Prompter& prompter,
                   const std::string& administrator = "MASTER");

// Backup and Restore are refused while the catalogue counts anybody inside the company
// ("Some User still using this system , Abort process").
void requireNobodyInside(app::Catalogue& catalogue, const std::string& code);

// The hidden super mode of the maintenance screen opens only to the company's master
// password; any other answer is ignored.
bool superModeAllowed(app::Catalogue& catalogue, const std::string& code, std::string_view typed);

}  // namespace asset8::utilities
