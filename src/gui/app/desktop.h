#pragma once

#include <filesystem>

#include "app/catalogue.h"
#include "core/prompter.h"

namespace asset8::gui {

class TFormCompany;

// Wires the catalogue to the rest of the program: the period setup of a new company,
// the master password before a deletion, and OK: login, control centre, leaving.
void connectCatalogue(TFormCompany& form, app::Catalogue& catalogue, Prompter& prompter);

// The program: the catalogue window until it closes, then the scratch folder emptied.
int runDesktop(const std::filesystem::path& home);

}  // namespace asset8::gui
