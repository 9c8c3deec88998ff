#pragma once

#include <string_view>

#include "engine/serial/serializer.h"

namespace engine::serial {

// Strict JSON (RFC 8259) into a tree: one value with white space around it, strings in valid
// UTF-8, "\u" escapes with surrogate pairs, integers kept exact where 64 bits hold them. A
// repeated key keeps its first place and its last value. Nesting deeper than 512 levels, more
// values than maxJsonValues(), and numbers beyond the double range, are refused. Throws
// ReadError.
Json ReadJson(std::string_view text);

// The most values (objects, arrays, strings, numbers, literals) one tree may hold, so that
// memory is bounded by what the text becomes, not only by its bytes: a small compressed reply
// can inflate to millions of empty objects. 1 Mi; at least 1. Any thread may read.
void SetMaxJsonValues(size_t count);
size_t maxJsonValues();

// The length of the longest prefix that a JSON string holds as it is: printable ASCII other
// than the quotation mark and the backslash.
size_t PlainPrefix(std::string_view text);

// Compact text of a tree: no white space; in strings the quotation mark, the backslash and the
// control characters escaped, invalid UTF-8 written as U+FFFD, everything else unchanged.
std::string WriteJson(const Json& tree);

}  // namespace engine::serial
