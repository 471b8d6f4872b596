/*
 * Builds paged SQL over the session's asset selection. narrowing adds the search condition, after
 * adds a condition that continues past the last entry shown, and orderBy sorts by the same columns
 * in the same sequence, so the two agree. page joins them with a LIMIT and turns the rows into
 * ListedAsset entries. count wraps the narrowed query in COUNT(*). run adds the query text to any
 * store error.
 */
#include "register/pick_list.h"

#include "core/error.h"
#include "core/text.h"
#include "register/valuation.h"

namespace asset8::reg {

namespace {

// An empty disposal period is kept as null or as the empty text; both sort first.
constexpr std::string_view kPeriod = "COALESCE(ASSET.DISPOSE_PERIOD,'')";
constexpr std::string_view kName = "COALESCE(ASSET.ASSET_NAME,'')";

// LIKE with the user's text taken literally.
std::string likeLiteral(std::string_view s) {
  std::string out;
  for (char c : s) {
    // Under ESCAPE '!' each wildcard and the escape itself get a '!' in front, e.g. 50%_A becomes
    // 50!%!_A.
    if (c == '%' || c == '_' || c == '!') out += '!';
    out += c;
  }
  return out;
}

struct Query {
  std::string where;
  db::Params params;
};

Query narrowing(PickOrder order, std::string_view search) {
  Query q;
  // The typed text is uppercased and compared with UPPER of the column, which is how case is
  // ignored.
  const std::string typed = text::upper(text::trim(search));
  if (typed.empty()) return q;
  if (order == PickOrder::Number) {
    // Capitals sort before small letters, so every spelling of the prefix comes at or
    // after its capitals: the lower bound lets the store seek instead of scanning.
    q.where =
        " AND (ASSET.ASSET_NO >= :PICK_FROM) AND (UPPER(ASSET.ASSET_NO) LIKE :PICK_LIKE "
        "ESCAPE '!')";
    // Example: typed " ab " gives PICK_FROM "AB" and PICK_LIKE "AB%".
    q.params = {{"PICK_FROM", typed}, {"PICK_LIKE", likeLiteral(typed) + "%"}};
  } else {
    q.where = " AND (UPPER(" + std::string(kName) + ") LIKE :PICK_LIKE ESCAPE '!')";
    // In name order the text may stand anywhere in the name, hence a wildcard on both sides.
    q.params = {{"PICK_LIKE", "%" + likeLiteral(typed) + "%"}};
  }
  return q;
}

// The entries after the given one, in the list's order.
std::string after(PickOrder order) {
  // Compares column by column in orderBy's sequence, so a row passes exactly when it sorts after
  // the last entry shown.
  const std::string byKey =
      "(ASSET.ASSET_NO > :PICK_NO OR (ASSET.ASSET_NO = :PICK_NO AND (ASSET.DISPOSE_DATE > "
      ":PICK_DATE OR (ASSET.DISPOSE_DATE = :PICK_DATE AND " +
      std::string(kPeriod) + " > :PICK_PERIOD))))";
  if (order == PickOrder::Number) return " AND " + byKey;
  // Name order compares the name first and falls back to the key only when the names are equal,
  // matching orderBy.
  return " AND (" + std::string(kName) + " > :PICK_NAME OR (" + std::string(kName) +
         " = :PICK_NAME AND " + byKey + "))";
}

std::string orderBy(PickOrder order) {
  const std::string key = "ASSET.ASSET_NO,ASSET.DISPOSE_DATE," + std::string(kPeriod);
  return order == PickOrder::Number ? " ORDER by " + key
                                    : " ORDER by " + std::string(kName) + "," + key;
}

db::ResultSet run(const app::Session& session, const std::string& sql, const db::Params& params) {
  try {
    return session.store().query(sql, params);
  } catch (const StoreError& e) {
    // The error text followed by the query text, as the list tells it.
    throw StoreError(std::string(e.what()) + "\n" + sql);
  }
}

}  // namespace

std::vector<ListedAsset> AssetPickList::page(PickOrder order, std::string_view search,
                                             const std::optional<ListedAsset>& last,
                                             int limit) const {
  const app::Selection& selection = session_.selection();
  Query q = narrowing(order, search);
  // q.where begins with AND, so it is appended after the selection's condition.
  std::string sql = selection.baseQuery() + selection.condition() + q.where;
  if (last) {
    sql += after(order);
    // The last entry's key, and in name order its name, fill the placeholders that after() refers
    // to.
    q.params.emplace_back("PICK_NO", last->key.assetNo);
    q.params.emplace_back("PICK_DATE", last->key.disposeDate);
    q.params.emplace_back("PICK_PERIOD", last->key.disposePeriod);
    if (order == PickOrder::Name) q.params.emplace_back("PICK_NAME", last->name);
  }
  // LIMIT follows ORDER BY, so the page holds the first limit rows that sort after the last entry.
  sql += orderBy(order) + " LIMIT " + std::to_string(limit);
  const db::ResultSet rs = run(session_, sql, q.params);
  std::vector<ListedAsset> out;
  out.reserve(rs.size());
  for (size_t i = 0; i < rs.size(); ++i) {
    ListedAsset a;
    a.key = {rs.at(i, "ASSET_NO").toString(), rs.at(i, "DISPOSE_DATE").toDate(),
             rs.at(i, "DISPOSE_PERIOD").toString()};
    a.name = rs.at(i, "ASSET_NAME").toString();
    // The status comes from the flag and the retire date, measured against the session's period.
    a.status = statusOf(rs.at(i, "ASSET_FLAG").toString(), rs.at(i, "RETIRE_DATE").toString(),
                        session_.period());
    a.quantity = rs.at(i, "QUANTITY").toDouble();
    out.push_back(std::move(a));
  }
  return out;
}

std::int64_t AssetPickList::count(PickOrder order, std::string_view search) const {
  const app::Selection& selection = session_.selection();
  const Query q = narrowing(order, search);
  const std::string sql = "SELECT COUNT(*) AS N FROM (" + selection.baseQuery() +
                          selection.condition() + q.where + ") PICK";
  const db::ResultSet rs = run(session_, sql, q.params);
  // An empty result counts as zero; otherwise the single N column is read.
  return rs.empty() ? 0 : rs.rows[0][0].toInt();
}

}  // namespace asset8::reg
