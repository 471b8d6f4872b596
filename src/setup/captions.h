#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "setup/common.h"

// The captions users give the fields of the asset register screens (MOD_FLD), kept by
// TFmFAModField "Modify Screen Field Description". A row names a screen (FORM), the
// control whose caption it is (COMPONENT_NAME: the field the control shows, such as
// ASSET_NO or _NETTBV), the caption the program was built with (DEF_FIELDNAME), the
// caption in force (CUR_FIELDNAME), the field's type and the longest caption allowed.
namespace asset8::setup {

inline constexpr std::string_view kModFieldCaption = "Modify Screen Field Description";
inline constexpr std::string_view kSaveChangesQuestion = "Save this changes? ";
// The screen offered when the window opens.
inline constexpr std::string_view kFirstScreen = "1QENTRY";

struct CaptionScreen {
  std::string_view caption;
  std::string_view form;
};
// "QUICK ENTRY" (1QENTRY) ... "ASSET MAINTAIN" (7AMAIN).
const std::vector<CaptionScreen>& captionScreens();
bool isCaptionScreen(std::string_view form);

// The captions of one screen as the register applies them: component name -> caption
// in force (the default caption where none was given).
std::map<std::string, std::string> screenCaptions(db::Store& store, std::string_view form);

class FieldCaptions {
 public:
  explicit FieldCaptions(app::Session& session);

  // Read-only for users whose view-only flag is "T".
  bool readOnly() const;
  // FORM, COMPONENT_NAME, FIELD_TYPE and WIDTH can be changed, and fields added, only by
  // the service user.
  bool structureEditable() const;

  // The rows of one screen in FORM;COMPONENT_NAME order.
  std::vector<db::Record> list(std::string_view form = kFirstScreen) const;

  // A new caption for a field: refused with "Max. length of field is " + WIDTH +
  // " characters !" when longer; an empty caption brings back the default one. The row
  // is posted and the caption carried into the report field dictionary (RTABLE
  // HEADING) and the pickers HEADER and QHEADER, all in one transaction.
  db::Record setCaption(std::string_view form, std::string_view component,
                        std::string_view caption);

  // "New Field" (service user only): a row of the screen with the given fields.
  db::Record addField(std::string_view form, const Changes& changes);
  // Any field of a row (service user only); the caption rules and the propagation
  // apply as for setCaption.
  db::Record editField(std::string_view form, std::string_view component, const Changes& changes);

  // The longest caption a row allows.
  static int captionLimit(const db::Record& row);
  // The validation of CUR_FIELDNAME.
  static void checkCaption(const db::Record& row, std::string_view caption);

 private:
  db::Record locate(std::string_view form, std::string_view component) const;
  void requireWritable() const;
  void requireStructureEditable() const;
  void post(db::Record& row, bool inserting);
  void propagate(const db::Record& row);

  app::Session& session_;
};

}  // namespace asset8::setup
