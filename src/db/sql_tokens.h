#pragma once

#include <string>
#include <string_view>
#include <vector>

// The tokens of an SQL text, as the dialect translation and the checks of typed queries
// read it.
namespace asset8::db {

enum class Tok { Word, Quoted, String, Number, Param, Punct, Space };

struct Token {
  Tok kind;
  std::string text;  // as written (Quoted without its quotes, Param without ':')
};

// Throws StoreError for an unterminated string or quoted identifier.
std::vector<Token> tokenize(std::string_view sql);

}  // namespace asset8::db
