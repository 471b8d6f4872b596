/*
 * Splits SQL text into tokens and rewrites them for SQLite or PostgreSQL against a schema.
 * translateSql() tokenizes and hands the tokens to Translator, which walks them once, recursing on
 * parentheses and on concat and substring calls. Along the way it puts table and field names in
 * the schema's spelling inside double quotes, turns :name parameters into the flavor's form, and
 * makes TRUE and FALSE fit the target. After the walk it gathers every name that follows AS.
 * isSelectStatement() uses the same tokens to tell whether a text is one read-only query.
 */
#include "db/dialect.h"

#include <cctype>
#include <initializer_list>
#include <optional>

#include "core/error.h"
#include "core/text.h"
#include "db/sql_tokens.h"

namespace asset8::db {

std::vector<Token> tokenize(std::string_view s) {
  std::vector<Token> out;
  // Every character ends up in exactly one token, blanks included, so joining the token texts
  // gives back the input, except that quoted identifiers lose their quotes.
  size_t i = 0;
  auto isWordChar = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$';
  };
  while (i < s.size()) {
    const char c = s[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      size_t j = i;
      while (j < s.size() && std::isspace(static_cast<unsigned char>(s[j]))) ++j;
      out.push_back({Tok::Space, std::string(s.substr(i, j - i))});
      i = j;
    } else if (c == '\'') {
      // A doubled quote inside a literal is stepped over as part of it, so 'it''s' is one String
      // token that keeps its quotes.
      size_t j = i + 1;
      for (;;) {
        if (j >= s.size()) throw StoreError("Unterminated string literal in SQL");
        if (s[j] == '\'') {
          if (j + 1 < s.size() && s[j + 1] == '\'') {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      out.push_back({Tok::String, std::string(s.substr(i, j - i + 1))});
      i = j + 1;
    } else if (c == '"') {
      const size_t j = s.find('"', i + 1);
      if (j == std::string_view::npos) throw StoreError("Unterminated quoted identifier in SQL");
      out.push_back({Tok::Quoted, std::string(s.substr(i + 1, j - i - 1))});
      i = j + 1;
    } else if (c == ':' && i + 1 < s.size() &&
               (std::isalpha(static_cast<unsigned char>(s[i + 1])) || s[i + 1] == '_')) {
      size_t j = i + 1;
      while (j < s.size() && isWordChar(s[j])) ++j;
      out.push_back({Tok::Param, std::string(s.substr(i + 1, j - i - 1))});
      i = j;
    } else if (std::isdigit(static_cast<unsigned char>(c))) {
      size_t j = i;
      while (j < s.size() && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == '.')) ++j;
      out.push_back({Tok::Number, std::string(s.substr(i, j - i))});
      i = j;
    } else if (isWordChar(c)) {
      size_t j = i;
      while (j < s.size() && isWordChar(s[j])) ++j;
      out.push_back({Tok::Word, std::string(s.substr(i, j - i))});
      i = j;
    } else {
      size_t len = 1;
      if (i + 1 < s.size()) {
        const std::string_view two = s.substr(i, 2);
        // Only these two-character operators are kept whole; any other symbol is a one-character
        // Punct.
        if (two == "<=" || two == ">=" || two == "<>" || two == "!=" || two == "||") len = 2;
      }
      out.push_back({Tok::Punct, std::string(s.substr(i, len))});
      i += len;
    }
  }
  return out;
}

namespace {

// The schema's own spelling of a field name, looked up over every table.
std::optional<std::string> schemaFieldName(const Schema& schema, std::string_view name) {
  for (const auto& t : schema.tables()) {
    if (const FieldDef* f = t->field(name)) return f->name;
  }
  return std::nullopt;
}

class Translator {
 public:
  Translator(std::vector<Token> toks, const Schema& schema, SqlFlavor flavor)
      : t_(std::move(toks)), schema_(schema), flavor_(flavor) {}

  TranslatedSql run() {
    TranslatedSql out;
    pos_ = 0;
    // The whole text is one top-level expression at depth 0; a stray ")" at depth 0 is copied out
    // as ordinary punctuation.
    out.sql = expression(out.params, /*stopAtComma=*/false, /*depth=*/0);
    // Aliases are gathered from the raw tokens, so an alias keeps the spelling it was written
    // with, whether quoted or not.
    for (size_t i = 0; i < t_.size(); ++i) {
      if (t_[i].kind != Tok::Word && t_[i].kind != Tok::Quoted) continue;
      const Token* prev = neighbour(i, -1);
      if (prev && prev->kind == Tok::Word && text::iequals(prev->text, "AS"))
        out.aliases.push_back(t_[i].text);
    }
    return out;
  }

 private:
  bool atEnd() const { return pos_ >= t_.size(); }

  // Translates tokens until the end, or (inside a function call) until the closing
  // parenthesis or, with stopAtComma, a top-level comma. The stop token is not consumed.
  std::string expression(std::vector<std::string>& params, bool stopAtComma, int depth) {
    std::string out;
    while (!atEnd()) {
      const Token& tok = t_[pos_];
      if (tok.kind == Tok::Punct) {
        // Inside parentheses the closing ")" ends this level and is left for the caller to
        // consume.
        if (depth > 0 && tok.text == ")") return out;
        if (stopAtComma && tok.text == ",") return out;
        if (tok.text == "(") {
          ++pos_;
          out += "(" + expression(params, false, depth + 1);
          // If the text ends before the closing parenthesis, the ")" is still written, so the
          // output is balanced.
          if (!atEnd()) ++pos_;  // ')'
          out += ")";
          continue;
        }
        out += tok.text;
        ++pos_;
        continue;
      }
      if (tok.kind == Tok::Word && isFunction(tok.text, "concat")) {
        out += concat(params, depth);
        continue;
      }
      if (tok.kind == Tok::Word && isFunction(tok.text, "substring")) {
        out += substring(params, depth);
        continue;
      }
      out += single(params);
    }
    return out;
  }

  bool isFunction(const std::string& word, std::string_view name) const {
    if (!text::iequals(word, name)) return false;
    size_t j = pos_ + 1;
    while (j < t_.size() && t_[j].kind == Tok::Space) ++j;
    // A word is treated as a call only when the next non-blank token is "(", so a column named
    // concat is left alone.
    return j < t_.size() && t_[j].kind == Tok::Punct && t_[j].text == "(";
  }

  void skipToOpenParen() {
    while (!atEnd() && !(t_[pos_].kind == Tok::Punct && t_[pos_].text == "(")) ++pos_;
    ++pos_;
  }

  // Consumes everything up to and including the call's closing ")", producing one trimmed, already
  // translated text for each comma-separated argument; a nested "(" recurses, so commas inside it
  // do not split.
  std::vector<std::string> arguments(std::vector<std::string>& params, int depth) {
    std::vector<std::string> args;
    skipToOpenParen();
    for (;;) {
      args.push_back(text::trim(expression(params, true, depth + 1)));
      if (atEnd()) break;
      const std::string& p = t_[pos_].text;
      ++pos_;
      if (p == ")") break;
    }
    return args;
  }

  std::string concat(std::vector<std::string>& params, int depth) {
    auto args = arguments(params, depth);
    // PostgreSQL's concat() already treats NULL as empty. SQLite gets the same result by chaining
    // IFNULL(arg, '') with ||, so concat(A, B) becomes (IFNULL(A, '') || IFNULL(B, '')).
    if (flavor_ == SqlFlavor::Postgres) return "concat(" + text::join(args, ", ") + ")";
    std::string out = "(";
    for (size_t i = 0; i < args.size(); ++i) {
      if (i) out += " || ";
      out += "IFNULL(" + args[i] + ", '')";
    }
    return out + ")";
  }

  // substring(x, a, b) or substring(x FROM a FOR b).
  std::string substring(std::vector<std::string>& params, int depth) {
    auto args = arguments(params, depth);
    if (args.size() == 1) {
      // FROM/FOR form: split the single argument on the keywords.
      std::string a = args[0];
      const std::string up = text::upper(a);
      // The search runs on an upper-cased copy and the cut on the original, so that copy's offsets
      // are applied to the original text; for example substring(NAME FROM 2 FOR 3) becomes
      // substr(NAME, 2, 3).
      const size_t from = up.find(" FROM ");
      if (from != std::string::npos) {
        const size_t forPos = up.find(" FOR ", from);
        std::string x = a.substr(0, from);
        std::string start = forPos == std::string::npos ? a.substr(from + 6)
                                                        : a.substr(from + 6, forPos - from - 6);
        args = {x, start};
        if (forPos != std::string::npos) args.push_back(a.substr(forPos + 5));
      }
    }
    return "substr(" + text::join(args, ", ") + ")";
  }

  std::string single(std::vector<std::string>& params) {
    const Token& tok = t_[pos_++];
    switch (tok.kind) {
      case Tok::Space:
      case Tok::String:
      case Tok::Number:
      case Tok::Punct:
        return tok.text;
      case Tok::Param:
        // For PostgreSQL each distinct name gets one position, so ":a = :b OR :a" becomes "$1 = $2
        // OR $1" with params [a, b]; SQLite keeps the names and lists every occurrence.
        if (flavor_ == SqlFlavor::Postgres) {
          // Positional parameters, numbered by distinct name.
          size_t i = 0;
          while (i < params.size() && params[i] != tok.text) ++i;
          if (i == params.size()) params.push_back(tok.text);
          return "$" + std::to_string(i + 1);
        }
        params.push_back(tok.text);
        return ":" + tok.text;
      case Tok::Quoted:
        return identifier(tok.text, /*quoted=*/true);
      case Tok::Word: {
        if (text::iequals(tok.text, "TRUE") || text::iequals(tok.text, "FALSE")) {
          // pos_ has already moved past this token, so pos_ - 1 is its own index; SQLite always
          // gets 1 or 0.
          if (flavor_ == SqlFlavor::Postgres && booleanContext(pos_ - 1)) return tok.text;
          return text::iequals(tok.text, "TRUE") ? "1" : "0";
        }
        // An unquoted table file: ASSET.ADT
        if (pos_ + 1 < t_.size() && t_[pos_].kind == Tok::Punct && t_[pos_].text == "." &&
            t_[pos_ + 1].kind == Tok::Word && text::iequals(t_[pos_ + 1].text, "ADT") &&
            schema_.find(tok.text)) {
          pos_ += 2;
          return quoteIdent(schema_.find(tok.text)->name);
        }
        // A column that ALTER TABLE adds keeps its spelling: PostgreSQL would fold an
        // unquoted name to lower case, and later texts name it as the schema does.
        if (flavor_ == SqlFlavor::Postgres && addsColumn(pos_ - 1)) return quoteIdent(tok.text);
        return identifier(tok.text, /*quoted=*/false);
      }
    }
    return tok.text;
  }

  // Logicals are stored as 0/1, so TRUE and FALSE become numbers where they meet a
  // column (LOCKED=TRUE, a VALUES list). PostgreSQL has a real boolean type and refuses
  // numbers as conditions, so a literal that stands as a condition of its own
  // (WHERE TRUE, TRUE OR FALSE) stays a boolean there.
  bool booleanContext(size_t at) const {
    const Token* prev = neighbour(at, -1);
    const Token* next = neighbour(at, +1);
    auto comparison = [](const Token* t) {
      if (!t || t->kind != Tok::Punct) return false;
      return t->text == "=" || t->text == "<>" || t->text == "!=" || t->text == "<" ||
             t->text == ">" || t->text == "<=" || t->text == ">=";
    };
    // A comparison on either side means the literal meets a value, as in LOCKED=TRUE, so it
    // becomes a number.
    if (comparison(prev) || comparison(next)) return false;
    auto word = [](const Token* t, std::initializer_list<std::string_view> words) {
      if (!t || t->kind != Tok::Word) return false;
      for (auto w : words)
        if (text::iequals(t->text, w)) return true;
      return false;
    };
    return word(prev, {"WHERE", "AND", "OR", "NOT", "ON", "HAVING", "WHEN"}) ||
           word(next, {"AND", "OR", "IS", "THEN"});
  }

  // ALTER TABLE t ADD [COLUMN] <name>
  bool addsColumn(size_t at) const {
    auto isWord = [&](std::optional<size_t> i, std::string_view w) {
      return i && t_[*i].kind == Tok::Word && text::iequals(t_[*i].text, w);
    };
    // Handles the name in "ALTER TABLE ASSET ADD COLUMN Tag2" and "... ADD Tag2"; the keyword
    // COLUMN itself is never taken as the name.
    if (isWord(at, "COLUMN")) return false;
    std::optional<size_t> prev = neighbourAt(at, -1);
    if (isWord(prev, "COLUMN")) prev = neighbourAt(*prev, -1);
    if (!isWord(prev, "ADD")) return false;
    std::optional<size_t> first = t_.empty() ? std::nullopt : std::optional<size_t>(0);
    // ALTER has to be the first non-blank token of the whole text, not merely somewhere before
    // ADD.
    if (first && t_[0].kind == Tok::Space) first = neighbourAt(0, +1);
    return isWord(first, "ALTER");
  }

  // The nearest token before (step -1) or after (step +1) a position, blanks skipped.
  std::optional<size_t> neighbourAt(size_t at, int step) const {
    size_t i = at;
    for (;;) {
      if (step < 0) {
        // Returns nothing at either end of the token list, so callers test the result before
        // reading a token.
        if (i == 0) return std::nullopt;
        --i;
      } else {
        if (++i >= t_.size()) return std::nullopt;
      }
      if (t_[i].kind != Tok::Space) return i;
    }
  }
  const Token* neighbour(size_t at, int step) const {
    const auto i = neighbourAt(at, step);
    return i ? &t_[*i] : nullptr;
  }

  std::string identifier(const std::string& name, bool quoted) {
    // A table name wins over a field name. Fields take the spelling of the first table that has
    // them. An unknown unquoted word passes through as written, and an unknown quoted one is
    // quoted again.
    if (const TableDef* t = schema_.find(name)) return quoteIdent(t->name);
    if (auto f = schemaFieldName(schema_, name)) return quoteIdent(*f);
    return quoted ? quoteIdent(name) : name;
  }

  std::vector<Token> t_;
  const Schema& schema_;
  SqlFlavor flavor_;
  size_t pos_ = 0;
};

}  // namespace

std::string quoteIdent(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    // An embedded quote is doubled, so a"b becomes "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

TranslatedSql translateSql(std::string_view sql, const Schema& schema, SqlFlavor flavor) {
  Translator tr(tokenize(sql), schema, flavor);
  return tr.run();
}

bool isSelectStatement(std::string_view sql) {
  const auto toks = tokenize(sql);
  bool first = true;
  for (const auto& t : toks) {
    if (t.kind == Tok::Space) continue;
    if (first) {
      if (t.kind != Tok::Word) return false;
      // The first non-blank token decides: a text that starts with anything but SELECT or WITH, or
      // with a literal or symbol, is rejected.
      if (!text::iequals(t.text, "SELECT") && !text::iequals(t.text, "WITH")) return false;
      first = false;
      continue;
    }
    // A second statement after a semicolon is not a single SELECT.
    if (t.kind == Tok::Punct && t.text == ";") {
      // A trailing semicolon with nothing but blanks after it is still accepted.
      for (const auto& rest : toks)
        if (&rest > &t && rest.kind != Tok::Space) return false;
    }
  }
  // An empty or all-blank text never sets first, so it is not a SELECT.
  return !first;
}

}  // namespace asset8::db
