/*
 * Maps an asset number to a photo file in the installation's image folder, and checks for that
 * file, copies one in or deletes it. Each of exists, insert and remove goes through fileOf, so its
 * refusal of names that could lead out of the folder covers all three.
 */
#include "register/photos.h"

#include <string>

#include "core/error.h"
#include "core/text.h"
#include "register/texts.h"

namespace asset8::reg {

AssetPhotos::AssetPhotos(const std::filesystem::path& installationFolder)
    : folder_(installationFolder / "image") {}

std::filesystem::path AssetPhotos::fileOf(std::string_view assetNo) const {
  // Blanks around the number are dropped, so " 12 " and "12" both name 12.JPG.
  const std::string name = text::trim(assetNo);
  // A number is a file name here: anything that would lead out of the folder is refused.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
    throw BusinessError("Invalid asset number for a photo: " + name);
  return folder_ / (name + ".JPG");
}

bool AssetPhotos::exists(std::string_view assetNo) const {
  std::error_code ec;
  // The error_code overload reports a path it cannot examine as absent instead of throwing.
  return std::filesystem::exists(fileOf(assetNo), ec);
}

void AssetPhotos::insert(std::string_view assetNo, const std::filesystem::path& chosen) const {
  std::error_code ec;
  std::filesystem::create_directories(folder_, ec);
  if (ec || !std::filesystem::is_directory(folder_))
    throw BusinessError(std::string(texts::kCannotCreate) + folder_.string());
  // A photo already kept for the same asset is replaced.
  std::filesystem::copy_file(chosen, fileOf(assetNo),
                             std::filesystem::copy_options::overwrite_existing);
}

bool AssetPhotos::remove(std::string_view assetNo, Prompter& prompter) const {
  if (!exists(assetNo)) return false;
  if (!prompter.confirm(texts::kRemovePhotoQuestion, MessageKind::Confirmation)) return false;
  std::filesystem::remove(fileOf(assetNo));
  return true;
}

}  // namespace asset8::reg
