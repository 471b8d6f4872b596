#pragma once

#include <filesystem>

// The installation's files hold the companies' books and their users' password hashes:
// what the system creates is readable by the account that runs it only, whatever the
// umask of the moment says.
namespace asset8::files {

// Creates the folder and any missing parents; each folder made here is given to the
// owner alone (0700). Folders that were there already are left as they are.
void createPrivateFolders(const std::filesystem::path& folder);

// Gives a file to its owner alone (0600).
void makeOwnerOnly(const std::filesystem::path& file);

// makeOwnerOnly for every file under the folder, createPrivateFolders' mode for the folder
// and every folder under it.
void makeTreeOwnerOnly(const std::filesystem::path& folder);

}  // namespace asset8::files
