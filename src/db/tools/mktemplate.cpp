// Build step: writes the company template archives from the schema and the seed rows.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "db/company_template.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: asset8-mktemplate OUTPUT_FOLDER SEED_FOLDER\n");
    return 2;
  }
  try {
    asset8::db::company_template::buildArchives(argv[1], argv[2]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "asset8-mktemplate: %s\n", e.what());
    return 1;
  }
  return 0;
}
