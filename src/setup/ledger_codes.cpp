/*
 * Defines two KeyedTable grids, each with its own rights and a delete-key question only: GL
 * accounts kept by GLCODE, and GL_NATURE, which maps nature codes to GL codes. Their validate
 * methods run after KeyedTable's key checks on add and edit.
 */
#include "setup/ledger_codes.h"

#include "core/error.h"

namespace asset8::setup {

namespace {

KeyedTable::Definition glDefinition() {
  KeyedTable::Definition d;
  d.table = "GLCODE";
  d.keyField = "GLCODE";
  d.order = {"GLCODE"};
  d.writeRight = kGlWriteRight;
  d.deleteRight = kGlDeleteRight;
  d.keyDeleteQuestion = kDeleteGlQuestion;
  return d;
}

KeyedTable::Definition natureDefinition() {
  KeyedTable::Definition d;
  d.table = "GL_NATURE";
  d.keyField = "NATURE_CODE";
  d.order = {"NATURE_CODE"};
  d.writeRight = kMappingWriteRight;
  d.deleteRight = kMappingDeleteRight;
  d.keyDeleteQuestion = kDeleteMappingQuestion;
  return d;
}

}  // namespace

std::string_view glTypeCaption(std::string_view type) {
  if (type == kGlProfit) return "Profit";
  if (type == kGlBalance) return "Balance";
  // Any other type, the empty one included, has an empty caption.
  return {};
}

GlAccounts::GlAccounts(app::Session& session) : KeyedTable(session, glDefinition()) {}

void GlAccounts::validate(db::Record& row, bool) const {
  // GL_TYPE may be empty or one of the two type codes.
  requireChoice("GL_TYPE", row.str("GL_TYPE"), {kGlProfit, kGlBalance}, true);
}

NatureGl::NatureGl(app::Session& session) : KeyedTable(session, natureDefinition()) {}

void NatureGl::validate(db::Record& row, bool) const {
  if (!codeExists(store(), "NTR", row.str("NATURE_CODE")))
    throw BusinessError(std::string(kInvalidCode));
  const std::string gl = row.str("GL_CODE");
  // An empty GL_CODE is refused, because glCodeExists is false for it.
  if (!glCodeExists(store(), gl)) throw BusinessError(std::string(kInvalidCode));
}

}  // namespace asset8::setup
