/*
 * Converts a report Layout to and from its JSON text and keeps it in the REPORTS table. toJson
 * writes every field through the small *Json helpers. parseLayout starts from the struct defaults
 * and lets Reader overwrite each key that is present, throwing BusinessError on a wrong type,
 * range or word. storeLayout serializes with toJson and then either updates the row whose Name
 * matches or inserts a new one. storedLayout reads that row back through parseLayout, and
 * layoutFor uses the built-in layout when no row has the name.
 */
#include "reports/layout.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include "core/error.h"
#include "db/store.h"

namespace asset8::reports {

namespace {

QString q(const std::string& s) {
  return QString::fromStdString(s);
}

const char* alignName(Align a) {
  switch (a) {
    case Align::Left:
      return "left";
    case Align::Center:
      return "center";
    case Align::Right:
      return "right";
  }
  // Reached only for a value outside the three enumerators; it then writes "left", which
  // parseLayout reads back as Left.
  return "left";
}

QJsonObject fontJson(const Font& f) {
  return {{"family", q(f.family)}, {"size", f.size}, {"bold", f.bold}};
}

QJsonObject columnJson(const ColumnLayout& c) {
  QJsonObject o{{"field", q(c.field)},   {"caption", q(c.caption)},
                {"width", c.width},      {"align", alignName(c.align)},
                {"format", q(c.format)}, {"visible", c.visible},
                {"total", c.total}};
  // Written only when set, so layouts that leave them false keep them out of the JSON; an absent
  // key reads back as the false default.
  if (c.blankZeroTotal) o["blankZeroTotal"] = true;
  if (c.hideWithoutCaption) o["hideWithoutCaption"] = true;
  return o;
}

QJsonObject tableJson(const TableLayout& t) {
  QJsonArray columns;
  for (const ColumnLayout& c : t.columns) columns.append(columnJson(c));
  return {{"id", q(t.id)},        {"heading", q(t.heading)},
          {"summary", t.summary}, {"summaryCaption", q(t.summaryCaption)},
          {"newPage", t.newPage}, {"columns", columns}};
}

// Reading: every key is optional and keeps the default of the struct; a key present with
// the wrong type is refused, so that a typing error in a stored layout is reported rather
// than printed as a blank.
class Reader {
 public:
  explicit Reader(std::string where) : where_(std::move(where)) {}

  // Example: where_ "table GL", key "width" and what "is out of range" give: Report layout: table
  // GL, "width" is out of range. With an empty where_ the comma is dropped.
  [[noreturn]] void fail(const QString& key, const char* what) const {
    throw BusinessError("Report layout: " + where_ + (where_.empty() ? "" : ", ") + "\"" +
                        key.toStdString() + "\" " + what);
  }

  void text(const QJsonObject& o, const char* key, std::string& out) const {
    if (!o.contains(key)) return;
    if (!o[key].isString()) fail(key, "must be a text");
    out = o[key].toString().toStdString();
  }
  void number(const QJsonObject& o, const char* key, double& out, double min, double max) const {
    if (!o.contains(key)) return;
    if (!o[key].isDouble()) fail(key, "must be a number");
    const double v = o[key].toDouble();
    // The bounds are inclusive: a font size of 4 or 72 is accepted, and 3.5 is refused.
    if (!(v >= min && v <= max)) fail(key, "is out of range");
    out = v;
  }
  void flag(const QJsonObject& o, const char* key, bool& out) const {
    if (!o.contains(key)) return;
    if (!o[key].isBool()) fail(key, "must be true or false");
    out = o[key].toBool();
  }
  QJsonObject object(const QJsonObject& o, const char* key) const {
    if (!o.contains(key)) return {};
    if (!o[key].isObject()) fail(key, "must be an object");
    return o[key].toObject();
  }
  QJsonArray array(const QJsonObject& o, const char* key) const {
    if (!o.contains(key)) return {};
    if (!o[key].isArray()) fail(key, "must be a list");
    return o[key].toArray();
  }
  QJsonObject element(const QJsonValue& v, const char* what) const {
    if (!v.isObject()) fail(what, "must hold objects");
    return v.toObject();
  }

 private:
  std::string where_;
};

// Starts from the fallback, so a font object holding only {"size": 9} keeps the fallback's family
// and bold and changes only the size.
Font readFont(const QJsonObject& o, const Font& fallback, const Reader& r) {
  Font f = fallback;
  r.text(o, "family", f.family);
  r.number(o, "size", f.size, 4, 72);
  r.flag(o, "bold", f.bold);
  return f;
}

ColumnLayout readColumn(const QJsonObject& o, const Reader& r) {
  ColumnLayout c;
  r.text(o, "field", c.field);
  // Unlike the other keys, field has no usable default, so a column without it or with an empty
  // text is refused.
  if (c.field.empty()) r.fail("field", "is missing");
  r.text(o, "caption", c.caption);
  r.number(o, "width", c.width, 1, 1000);
  std::string align;
  r.text(o, "align", align);
  // An absent or empty align reads as Left; any word other than the three throws.
  if (align == "left" || align.empty())
    c.align = Align::Left;
  else if (align == "center")
    c.align = Align::Center;
  else if (align == "right")
    c.align = Align::Right;
  else
    r.fail("align", "must be left, center or right");
  r.text(o, "format", c.format);
  r.flag(o, "visible", c.visible);
  r.flag(o, "total", c.total);
  r.flag(o, "blankZeroTotal", c.blankZeroTotal);
  r.flag(o, "hideWithoutCaption", c.hideWithoutCaption);
  return c;
}

TableLayout readTable(const QJsonObject& o, const Reader& outer) {
  TableLayout t;
  outer.text(o, "id", t.id);
  if (t.id.empty()) outer.fail("id", "of a table is missing");
  // Errors inside the table name it, as in "table GL, ...". The id itself is read with the outer
  // reader, whose location is empty at the top level.
  const Reader r("table " + t.id);
  r.text(o, "heading", t.heading);
  r.flag(o, "summary", t.summary);
  r.text(o, "summaryCaption", t.summaryCaption);
  r.flag(o, "newPage", t.newPage);
  for (const auto& v : r.array(o, "columns"))
    t.columns.push_back(readColumn(r.element(v, "columns"), r));
  return t;
}

}  // namespace

std::string toJson(const Layout& layout) {
  QJsonArray headings;
  for (const std::string& h : layout.headings) headings.append(q(h));
  QJsonArray tables;
  for (const TableLayout& t : layout.tables) tables.append(tableJson(t));
  const PageSetup& p = layout.page;
  const QJsonObject page{
      {"paper", q(p.paper)},
      {"orientation", p.orientation == Orientation::Landscape ? "landscape" : "portrait"},
      {"marginLeft", p.marginLeft},
      {"marginTop", p.marginTop},
      {"marginRight", p.marginRight},
      {"marginBottom", p.marginBottom}};
  const QJsonObject fonts{{"title", fontJson(layout.fonts.title)},
                          {"heading", fontJson(layout.fonts.heading)},
                          {"body", fontJson(layout.fonts.body)},
                          {"totals", fontJson(layout.fonts.totals)}};
  const QJsonObject root{{"name", q(layout.name)}, {"title", q(layout.title)},
                         {"headings", headings},   {"page", page},
                         {"fonts", fonts},         {"tables", tables}};
  // Indented output, which parseLayout accepts back unchanged.
  return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}

Layout parseLayout(std::string_view json) {
  QJsonParseError error{};
  const QJsonDocument doc =
      QJsonDocument::fromJson(QByteArray(json.data(), static_cast<qsizetype>(json.size())), &error);
  // A syntax error reports Qt's message and the byte offset where reading stopped.
  if (error.error != QJsonParseError::NoError)
    throw BusinessError("Report layout: " + error.errorString().toStdString() + " at offset " +
                        std::to_string(error.offset));
  if (!doc.isObject()) throw BusinessError("Report layout: the text is not a JSON object");
  const QJsonObject root = doc.object();
  const Reader r("");
  Layout layout;
  r.text(root, "name", layout.name);
  r.text(root, "title", layout.title);
  // An absent headings key gives an empty list, so the layout has no headings; any element that is
  // not a text throws.
  for (const auto& v : r.array(root, "headings")) {
    if (!v.isString()) r.fail("headings", "must hold texts");
    layout.headings.push_back(v.toString().toStdString());
  }
  // An absent page object comes back empty, so each page key keeps its PageSetup default.
  const QJsonObject page = r.object(root, "page");
  PageSetup& p = layout.page;
  r.text(page, "paper", p.paper);
  std::string orientation;
  r.text(page, "orientation", orientation);
  // As with align, an empty or absent orientation means portrait.
  if (orientation == "landscape")
    p.orientation = Orientation::Landscape;
  else if (orientation == "portrait" || orientation.empty())
    p.orientation = Orientation::Portrait;
  else
    r.fail("orientation", "must be portrait or landscape");
  // Margins are millimetres from 0 to 100 inclusive.
  r.number(page, "marginLeft", p.marginLeft, 0, 100);
  r.number(page, "marginTop", p.marginTop, 0, 100);
  r.number(page, "marginRight", p.marginRight, 0, 100);
  r.number(page, "marginBottom", p.marginBottom, 0, 100);
  const QJsonObject fonts = r.object(root, "fonts");
  Fonts& f = layout.fonts;
  // Each font is read over the Fonts default for its role. For example, a totals object holding
  // only a family still prints bold at 7.5.
  f.title = readFont(r.object(fonts, "title"), f.title, r);
  f.heading = readFont(r.object(fonts, "heading"), f.heading, r);
  f.body = readFont(r.object(fonts, "body"), f.body, r);
  f.totals = readFont(r.object(fonts, "totals"), f.totals, r);
  for (const auto& v : r.array(root, "tables"))
    layout.tables.push_back(readTable(r.element(v, "tables"), r));
  return layout;
}

std::optional<Layout> storedLayout(db::Store& store, std::string_view name) {
  // REPORTS has no tag; names are few, so the rows are read and compared here.
  std::optional<Layout> found;
  // The callback returns true for rows of other names and returns false once the matching row has
  // been taken.
  store.each(db::Read("REPORTS"), [&](const db::Record& row) {
    if (row.str("Name") != name) return true;
    // A null Template becomes an empty blob. An empty text is not valid JSON, so parseLayout
    // throws for that row rather than reporting no layout.
    const db::Blob& blob = row.get("Template").isNull() ? db::Blob{} : row.get("Template").toBlob();
    // A stored text that fails to parse throws out of storedLayout and layoutFor instead of
    // falling back to the built-in layout.
    found = parseLayout(std::string_view(reinterpret_cast<const char*>(blob.data()), blob.size()));
    return false;
  });
  return found;
}

void storeLayout(db::Store& store, const Layout& layout) {
  // The name is the only key used to find the row again, so an unnamed layout is refused.
  if (layout.name.empty()) throw BusinessError("Report layout: the layout has no name");
  const std::string json = toJson(layout);
  db::Blob blob(json.begin(), json.end());
  // The matching row is copied out so that it can be changed and written back after the walk.
  std::optional<db::Record> existing;
  store.each(db::Read("REPORTS"), [&](const db::Record& row) {
    if (row.str("Name") != layout.name) return true;
    existing = row;
    return false;
  });
  if (existing) {
    // Only Template is replaced; the row's Name and any other fields stay as read.
    existing->set("Template", db::Value(std::move(blob)));
    store.update(*existing);
    return;
  }
  db::Record row = store.newRecord("REPORTS");
  row.set("Name", db::Value(layout.name));
  row.set("Template", db::Value(std::move(blob)));
  store.insert(row);
}

Layout layoutFor(db::Store& store, const Layout& builtIn) {
  // The stored layout replaces the built-in one as a whole. Keys missing from the stored JSON take
  // the struct defaults, not the built-in layout's values, so a stored text without tables prints
  // none.
  if (auto stored = storedLayout(store, builtIn.name)) return *std::move(stored);
  return builtIn;
}

}  // namespace asset8::reports
