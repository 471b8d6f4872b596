#pragma once

// The photo of an asset: the file named by its number followed by ".JPG" in the folder
// "image" of the installation.

#include <filesystem>
#include <string_view>

#include "core/prompter.h"

namespace asset8::reg {

class AssetPhotos {
 public:
  explicit AssetPhotos(const std::filesystem::path& installationFolder);

  std::filesystem::path folder() const { return folder_; }
  std::filesystem::path fileOf(std::string_view assetNo) const;
  bool exists(std::string_view assetNo) const;

  // "Insert Photo": the folder is made when missing ("Cannot create " + folder when it
  // cannot be) and the chosen file is kept under the asset's name.
  void insert(std::string_view assetNo, const std::filesystem::path& chosen) const;
  // Double-click on the photo: asks "Do you really want to remove this image?"; Yes
  // deletes the file. Returns whether it was deleted.
  bool remove(std::string_view assetNo, Prompter& prompter) const;

 private:
  std::filesystem::path folder_;
};

}  // namespace asset8::reg
