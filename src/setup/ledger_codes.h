#pragma once

#include <string_view>

#include "setup/common.h"

// General-ledger accounts (GLCODE) and the GL account of each nature code (GL_NATURE).
namespace asset8::setup {

inline constexpr std::string_view kGlTableCaption = "General Ledger Setup Table";
inline constexpr std::string_view kDeleteGlQuestion = "Are you Sure to delete this record ?";
inline constexpr std::string_view kGlListingLayout = "STD : GL CODE LISTING";
inline constexpr std::string_view kNatureGlCaption = "Map GL to Nature";
inline constexpr std::string_view kDeleteMappingQuestion = "You you sure to delete this code ?";

inline constexpr Right kGlWriteRight{"GL_Account_setup", "GL Account Setup"};
inline constexpr Right kGlDeleteRight{"GL_Account_setup", "GL Delete"};
inline constexpr Right kMappingWriteRight{"MapGLtoNature1", "Map GL to Nature"};
inline constexpr Right kMappingDeleteRight{"MapGLtoNature1", "Mapping Delete"};

// GL types: "P" shown as "Profit", "B" as "Balance".
inline constexpr std::string_view kGlProfit = "P";
inline constexpr std::string_view kGlBalance = "B";
std::string_view glTypeCaption(std::string_view type);

// TFormGLTABLE: GLCODE ordered by GLCODE, with Code, Description and GL Type.
class GlAccounts : public KeyedTable {
 public:
  explicit GlAccounts(app::Session& session);

 protected:
  void validate(db::Record& row, bool inserting) const override;
};

// TForm17: GL_NATURE ordered by NATURE_CODE; a nature maps to one GL account.
class NatureGl : public KeyedTable {
 public:
  explicit NatureGl(app::Session& session);

 protected:
  void validate(db::Record& row, bool inserting) const override;
};

}  // namespace asset8::setup
