/*
 * Checks the text format that defines tables and the company and catalogue schemas built from it.
 * Schema::parse reads TABLE lines, indented field lines and TAG lines into TableDefs, and reports
 * bad input as a StoreError that names the line. The lookups find, share, field and tag ignore
 * case, and find also accepts table names as the system writes them. The later tests pin down the
 * layout that stores and reports rely on: which tables exist, their field order, types and widths,
 * which tags are unique, and how work and export tables mirror other tables.
 */
#include "db/schema.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/error.h"

namespace asset8::db {
namespace {

using ::testing::HasSubstr;

// Collects field names in declared order, so a whole table layout can be compared in one vector
// equality.
std::vector<std::string> fieldNames(const TableDef& t) {
  std::vector<std::string> out;
  for (const auto& f : t.fields) out.push_back(f.name);
  return out;
}

TEST(SchemaParse, ReadsTablesFieldsAndTags) {
  // The text mixes a comment line, a CRLF ending, a blank line, a lowercase type, a hyphenated
  // field name and a quoted tag name containing a space, and all of it must parse. A TAG line
  // gives the name, then an optional UNIQUE, then segments joined by ';'.
  const Schema s = Schema::parse(
      "# a comment\n"
      "TABLE T1\n"
      "  A Char 15\r\n"
      "\n"
      "  b date\n"
      "  C Money\n"
      "  E-MAIL Char 30\n"
      "  TAG PRIMARY UNIQUE A;b\n"
      "  TAG \"BY C\" UPPER(A);C\n"
      "TABLE T2 OPTIONAL\n"
      "  X Blob\n");
  ASSERT_EQ(s.tables().size(), 2u);
  const TableDef& t1 = *s.tables()[0];
  EXPECT_EQ(t1.name, "T1");
  EXPECT_FALSE(t1.optional);
  EXPECT_EQ(fieldNames(t1), (std::vector<std::string>{"A", "b", "C", "E-MAIL"}));
  // Char keeps its declared width of 15, while Date keeps width 0 because it takes none.
  EXPECT_EQ(t1.fields[0].width, 15);
  EXPECT_EQ(t1.fields[1].type, FieldType::Date);
  EXPECT_EQ(t1.fields[1].width, 0);
  // Field lookup ignores case, so "e-mail" finds E-MAIL at index 3. An unknown name gives -1
  // instead of throwing.
  EXPECT_EQ(t1.fieldIndex("e-mail"), 3);
  EXPECT_EQ(t1.fieldIndex("D"), -1);
  // Tag lookup also ignores case. expression() joins the segments with ';' as they were written.
  ASSERT_NE(t1.tag("by c"), nullptr);
  EXPECT_EQ(t1.tag("BY C")->expression(), "UPPER(A);C");
  EXPECT_FALSE(t1.tag("BY C")->unique);
  EXPECT_TRUE(t1.tag("PRIMARY")->unique);
  EXPECT_TRUE(s.tables()[1]->optional);
}

// Each text must raise a StoreError whose message contains the 1-based line and the reason. Table
// names are compared after canonical form, so t.adt clashes with T. A table with no fields is
// reported on its TABLE line. Fields must come before tags.
TEST(SchemaParse, MalformedInputNamesTheLine) {
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"  A Char 8\n", "line 1: 'A' outside a TABLE"},
      {"TABLE T\n  A Char\n", "line 2: Char field A needs a width"},
      {"TABLE T\n  A Char x8\n", "line 2: bad width 'x8'"},
      {"TABLE T\n  A Char 0\n", "line 2: bad width '0'"},
      {"TABLE T\n  A Date 8\n", "line 2: Date field A takes no width"},
      {"TABLE T\n  A Text 8\n", "line 2: unknown field type 'Text'"},
      {"TABLE T\n  A\n", "line 2: field A needs a type"},
      {"TABLE T\n  A Money\n  a Money\n", "line 3: field a defined twice"},
      {"TABLE T\n  A Money\nTABLE t.adt\n  A Money\n", "line 3: table t.adt defined twice"},
      {"TABLE T\n", "line 1: table T has no fields"},
      {"TABLE T SOMETIMES\n  A Money\n", "line 1: unexpected text after table name T"},
      {"TABLE T\n  A Money\n  TAG P A;B\n", "line 3: tag P names unknown field B"},
      {"TABLE T\n  A Money\n  TAG P UPPER(A\n", "line 3: missing ')'"},
      {"TABLE T\n  A Money\n  TAG P A;;A\n", "line 3: empty tag segment"},
      {"TABLE T\n  A Money\n  TAG P UNIQUE\n", "line 3: tag P has no expression"},
      {"TABLE T\n  A Money\n  TAG P A B\n", "line 3: unexpected text after the expression"},
      {"TABLE T\n  A Money\n  TAG \"P Q A\n", "line 3: unterminated quoted name"},
      {"TABLE T\n  A Money\n  TAG P A\n  TAG p A\n", "line 4: tag p defined twice"},
      {"TABLE T\n  A Money\n  TAG P A\n  B Money\n", "line 4: field B after the tags"},
  };
  // If parse accepts a text, ADD_FAILURE records it and the loop goes on. Only StoreError is
  // caught here, so any other exception fails the whole test.
  for (const auto& c : cases) {
    try {
      Schema::parse(c.text);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const StoreError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.text;
    }
  }
}

// find strips blanks and double quotes, drops an ".adt" suffix in any case and compares without
// case, so all five spellings land on ASSET.
TEST(Schema, ResolvesTableNamesTheWayTheSystemWritesThem) {
  const Schema& s = companySchema();
  for (const char* name : {"ASSET", "asset.adt", "Asset.ADT", "\"ASSET.ADT\"", " ASSET "}) {
    const TableDef* t = s.find(name);
    ASSERT_NE(t, nullptr) << name;
    EXPECT_EQ(t->name, "ASSET") << name;
  }
  ASSERT_NE(s.find("Pgrp_trx.ADT"), nullptr);
  EXPECT_EQ(s.find("Pgrp_trx.ADT")->name, "PGRP_TRX");
  // Lookup matches whole names only, so "ASSETS" finds nothing. ".ADT" leaves an empty name, which
  // also finds nothing.
  EXPECT_EQ(s.find("ASSETS"), nullptr);
  EXPECT_EQ(s.find(".ADT"), nullptr);
  // share hands out the same TableDef that find returns, held by a shared_ptr, and null for an
  // unknown name.
  EXPECT_EQ(s.share("depr.adt").get(), s.find("DEPR"));
  EXPECT_EQ(s.share("nothing"), nullptr);
  EXPECT_EQ(canonicalTableName("\"Pgrp_trx.ADT\""), "PGRP_TRX");
}

// "t.ADT" has the same canonical name as T, so add replaces T instead of adding a second table.
// The old shared_ptr still sees one field, so replacing puts in a new object and leaves the old
// one as it was. A new name is appended.
TEST(Schema, AddReplacesATableWithoutDisturbingHoldersOfTheOldOne) {
  Schema s = Schema::parse("TABLE T\n  A Money\n");
  const std::shared_ptr<const TableDef> old = s.share("T");
  TableDef def;
  def.name = "t.ADT";
  def.fields = {{"A", FieldType::Money, 0}, {"B", FieldType::Char, 4}};
  s.add(def);
  ASSERT_EQ(s.tables().size(), 1u);
  EXPECT_EQ(s.find("T")->fieldIndex("b"), 1);
  EXPECT_EQ(old->fields.size(), 1u);
  def.name = "WORK";
  s.add(def);
  EXPECT_EQ(s.tables().size(), 2u);
  EXPECT_NE(s.find("work"), nullptr);
}

// fieldIndex gives the same answers before and after index() is called, so callers need not call
// it first.
TEST(Schema, FieldLookupWorksBeforeTheIndexIsBuilt) {
  TableDef t;
  t.fields = {{"ASSET_NO", FieldType::Char, 15}};
  EXPECT_EQ(t.fieldIndex("asset_no"), 0);
  t.index();
  EXPECT_EQ(t.fieldIndex("asset_no"), 0);
  EXPECT_EQ(t.fieldIndex("ASSET"), -1);
}

// Each row gives the expected expression and uniqueness of one company tag. Mixed-case tags such
// as UPPER(Description) keep the spelling they were declared with.
TEST(CompanySchema, TagsAndUniqueness) {
  struct Case {
    const char* table;
    const char* tag;
    const char* expression;
    bool unique;
  } cases[] = {
      {"ASSET", "PRIMARY", "ASSET_NO;DISPOSE_DATE;DISPOSE_PERIOD", true},
      {"CODE", "PRIMARY", "CODE;CATEGORY", true},
      {"CODE", "INDEX1", "UPPER(CATEGORY);UPPER(CODE)", false},
      {"DEPR", "INDEX1", "UPPER(ASSET_CODE);UPPER(YEAR);UPPER(PERIOD)", false},
      {"DEPR", "DISPOSE_PERIOD", "DISPOSE_PERIOD", false},
      {"TEMP1", "INDEX1", "field1;id", true},
      {"REVTRANS", "ASSET_NO", "ASSET_NO;DISPOSE_DATE;ASSET_NO_SUB", true},
      {"TRANSFER", "ASSET TRANSFER", "UPPER(ASSETS_CODE);DISPOSE_DATE;DATE_TRANSFER", false},
      {"HEADER2", "HEADINDEX", "UPPER(Description)", false},
      {"CYCLE", "PERIOD", "Period;Cycle", false},
      {"GLEXPORT", "CATEGORY", "CATEGORY;CATEGORY_ID;BUS_CODE;COST_CENTRE;GLCODE;POSTING_KEY",
       false},
  };
  const Schema& s = companySchema();
  for (const auto& c : cases) {
    const TableDef* t = s.find(c.table);
    ASSERT_NE(t, nullptr) << c.table;
    const TagDef* tag = t->tag(c.tag);
    ASSERT_NE(tag, nullptr) << c.table << " " << c.tag;
    EXPECT_EQ(tag->name, c.tag);
    EXPECT_EQ(tag->expression(), c.expression) << c.table << " " << c.tag;
    EXPECT_EQ(tag->unique, c.unique) << c.table << " " << c.tag;
  }
  // A segment holds the bare field name and a separate upper flag, so UPPER(CATEGORY) becomes
  // field CATEGORY with upper set.
  const TagDef* upper = s.find("CODE")->tag("INDEX1");
  EXPECT_TRUE(upper->segments[0].upper);
  EXPECT_EQ(upper->segments[0].field, "CATEGORY");

  // Unique are the PRIMARY tags and exactly two others; every other tag takes duplicates.
  for (const auto& t : s.tables()) {
    for (const auto& tag : t->tags) {
      // Marking any other tag unique, or dropping UNIQUE from one of these, fails this loop.
      const bool expected = tag.name == "PRIMARY" || (t->name == "TEMP1" && tag.name == "INDEX1") ||
                            (t->name == "REVTRANS" && tag.name == "ASSET_NO");
      EXPECT_EQ(tag.unique, expected) << t->name << " " << tag.name;
    }
  }
}

// Each named table must be present and not optional, so every store creates it.
TEST(CompanySchema, EveryTableTheIndexRebuildNamesIsThere) {
  const Schema& s = companySchema();
  for (const char* name :
       {"ASSET",     "AUDITDET", "AUDITDTL", "CAP_ALLW", "CAPDEF",   "CATDEF",   "CODE",
        "COLUMN1",   "COSTCTR",  "CYCLE",    "DATAVIEW", "DDFIELD",  "DDTABLE",  "DEPR",
        "DISPDEPR",  "DISPOSAL", "DISPWORK", "EMP_LVTX", "EMPLOYEE", "EMPSERV",  "EX_RATE",
        "FAACCDEP",  "FASYS",    "GHEADER",  "GLCODE",   "GLJRNAL",  "GRPCODE",  "GRTABLE",
        "HEADER2",   "HEADER",   "LEAV_TRX", "LIST",     "MAINTAIN", "MOD_FLD",  "PASS",
        "PASSDEF",   "PASSTBL",  "PASSWORK", "PGRP_HDR", "PGRP_TRX", "PQUERY",   "PQUERYHD",
        "PRNCAT",    "PRNCODE",  "QHEADER",  "QUERY",    "QUERYHD",  "REPJRNAL", "REPORTS",
        "RTABLE",    "RTABLETR", "RTPDETL",  "RTPHD",    "TEMP1",    "TRANSFER", "WKCOST",
        "GL_NATURE", "PRECOST",  "PRECAT",   "GLEXPORT", "CATTOGS",  "REVTRANS", "GLTEMP",
        "ERRORLOG"}) {
    const TableDef* t = s.find(name);
    ASSERT_NE(t, nullptr) << name;
    EXPECT_FALSE(t->optional) << name;
  }
  // These seven tables are declared without any tag.
  for (const char* name :
       {"EMP_LVTX", "GHEADER", "HEADER", "LEAV_TRX", "QHEADER", "REPJRNAL", "REPORTS"})
    EXPECT_TRUE(s.find(name)->tags.empty()) << name;
  // CUSTOM is defined but optional, so the store tests expect it not to be created.
  ASSERT_NE(s.find("CUSTOM"), nullptr);
  EXPECT_TRUE(s.find("CUSTOM")->optional);
  ASSERT_NE(s.find("CUSTOM")->field("PARAMETER"), nullptr);
}

TEST(CompanySchema, FieldOrderAndTypes) {
  const Schema& s = companySchema();
  EXPECT_EQ(
      fieldNames(*s.find("DEPR")),
      (std::vector<std::string>{"ASSET_CODE", "DISPOSE_DATE", "DISPOSE_PERIOD", "YEAR", "PERIOD",
                                "AMOUNT", "AMT_CCA", "AMT_REPLACEMENT", "AMT_ADJUST",
                                "AMT_AFTERADJUST", "ID", "IS_ADJUSTED", "ADJUSTED_AMOUNT"}));
  EXPECT_EQ(fieldNames(*s.find("REVTRANS")),
            (std::vector<std::string>{"ASSET_NO", "DISPOSE_DATE", "ASSET_NO_SUB", "YEAR", "PERIOD",
                                      "ACC_AMOUNT", "REV_AMOUNT", "MTH_AMOUNT", "REMARKS",
                                      "REV_DATE", "NUMMTH", "end_period"}));

  const TableDef& asset = *s.find("ASSET");
  // ASSET has 94 fields from ASSET_NO to ADJUSTEDTOTALCOST, and DESC1 to DESC7 sit in adjacent
  // slots, seven apart from end to end.
  EXPECT_EQ(asset.fields.size(), 94u);
  EXPECT_EQ(asset.fields.front().name, "ASSET_NO");
  EXPECT_EQ(asset.fields.back().name, "ADJUSTEDTOTALCOST");
  EXPECT_EQ(asset.fieldIndex("DESC7"), asset.fieldIndex("DESC1") + 6);

  // Only Char fields carry a width here. Field lookup ignores case, so END_PERIOD finds the field
  // declared as end_period.
  struct Case {
    const char* table;
    const char* field;
    FieldType type;
    int width;
  } cases[] = {
      {"ASSET", "ASSET_NO", FieldType::Char, 15},
      {"ASSET", "DISPOSE_DATE", FieldType::Date, 0},
      {"ASSET", "ID", FieldType::AutoInc, 0},
      {"ASSET", "QUANTITY", FieldType::Double, 0},
      {"ASSET", "_NETTBV", FieldType::Money, 0},
      {"ASSET", "STD_METHOD", FieldType::Char, 5},
      {"DEPR", "IS_ADJUSTED", FieldType::Logical, 0},
      {"FAACCDEP", "ACC_ADJ_DEP", FieldType::Money, 0},
      {"REVTRANS", "NUMMTH", FieldType::Integer, 0},
      {"REVTRANS", "END_PERIOD", FieldType::Char, 6},
      {"PGRP_TRX", "YEAR", FieldType::Integer, 0},
      {"FASYS", "STD_CURR_DEC_NO", FieldType::Short, 0},
      {"AUDITDET", "TIME", FieldType::DateTime, 0},
      {"REPORTS", "Template", FieldType::Blob, 0},
      {"PRNCAT", "CAT17", FieldType::Money, 0},
      {"PRNCAT", "STRING8", FieldType::Char, 40},
      {"COLUMN1", "COLUMN30", FieldType::Integer, 0},
  };
  for (const auto& c : cases) {
    const FieldDef* f = s.find(c.table)->field(c.field);
    ASSERT_NE(f, nullptr) << c.table << "." << c.field;
    // fieldTypeName puts the actual type into the failure message.
    EXPECT_EQ(f->type, c.type) << c.table << "." << c.field << " " << fieldTypeName(f->type);
    EXPECT_EQ(f->width, c.width) << c.table << "." << c.field;
  }

  const TableDef& fasys = *s.find("FASYS");
  EXPECT_EQ(fasys.fields.back().name, "RESIDUE_LAST");
  EXPECT_EQ(fasys.fields.back().width, 1);
  EXPECT_EQ(fasys.fields[fasys.fields.size() - 2].name, "LOCKMTH");
}

// DISPWORK must match ASSET field for field in name, type and width, and must share its PRIMARY
// expression, so any change to ASSET has to be repeated there.
TEST(CompanySchema, DisposalWorkCopyHasExactlyTheAssetFields) {
  const Schema& s = companySchema();
  const TableDef& asset = *s.find("ASSET");
  const TableDef& work = *s.find("DISPWORK");
  ASSERT_EQ(work.fields.size(), asset.fields.size());
  for (size_t i = 0; i < asset.fields.size(); ++i) {
    EXPECT_EQ(work.fields[i].name, asset.fields[i].name) << i;
    EXPECT_EQ(work.fields[i].type, asset.fields[i].type) << asset.fields[i].name;
    EXPECT_EQ(work.fields[i].width, asset.fields[i].width) << asset.fields[i].name;
  }
  EXPECT_EQ(work.tag("PRIMARY")->expression(), asset.tag("PRIMARY")->expression());
}

// AUDITDTL.FIELD must be wide enough for the longest field name of any company table. A longer new
// field name fails this test.
TEST(CompanySchema, AuditDetailHoldsAnyFieldName) {
  const Schema& s = companySchema();
  const int width = s.find("AUDITDTL")->field("FIELD")->width;
  for (const auto& t : s.tables())
    for (const auto& f : t->fields)
      EXPECT_LE(static_cast<int>(f.name.size()), width) << t->name << "." << f.name;
}

// The catalogue is a separate schema. Its table is found under the file-style name mcompany.adt.
TEST(CatalogueSchema, CompanyCatalogueAndMassDisposalExports) {
  const Schema& s = catalogueSchema();
  const TableDef* m = s.find("mcompany.adt");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->tag("PRIMARY")->expression(), "COMPANY_CODE");
  EXPECT_TRUE(m->tag("PRIMARY")->unique);
  EXPECT_EQ(m->field("PAYROLL_ACCESS_NO")->type, FieldType::Integer);

  const TableDef& item = *s.find("ASSETITEM");
  const TableDef& expended = *s.find("EXPENDEDITEM");
  // The expensed rows carry the leading columns of an asset row and none of its life and
  // depreciation columns.
  ASSERT_LT(expended.fields.size(), item.fields.size());
  // EXPENDEDITEM's fields are a strict prefix of ASSETITEM's, in the same order.
  for (size_t i = 0; i < expended.fields.size(); ++i)
    EXPECT_EQ(expended.fields[i].name, item.fields[i].name);
  for (const char* f :
       {"PLAN_USEFUL_LIFE_PERIOD", "start_depr", "YTD_DEPR", "yearly_Depr", "nettbook"}) {
    EXPECT_NE(item.field(f), nullptr) << f;
    EXPECT_EQ(expended.field(f), nullptr) << f;
  }
  // The catalogue schema holds no company table such as ASSET.
  EXPECT_EQ(s.find("ASSET"), nullptr);
}

}  // namespace
}  // namespace asset8::db
