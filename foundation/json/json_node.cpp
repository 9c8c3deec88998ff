/*
 * Reads, edits, compares and writes a JSON tree whose nodes are handles over a variant. Scalars
 * are converted in place, while calls meant for containers are passed on to the shared object
 * behind the handle. An object keeps its entries in slots, which are scanned while few and found
 * through a hash index after the map first outgrows eight entries. Slots, free list, index, count
 * and version must change together, since lookups trust the index and iterators compare the
 * version. Writing recurses into one text buffer, one level deeper per container, and the level
 * limit decides what is left out.
 */
#include "foundation/json/json_node.h"

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

#include "engine/base/guid.h"
#include "engine/base/number_text.h"
#include "engine/base/text.h"
#include "engine/base/unicode.h"
#include "engine/base/utf.h"
#include "foundation/json/object_pool.h"
#include "foundation/json/tokenizer.h"

namespace TovrinJSON {
namespace {

// Casting an out-of-range float to an integer is undefined, so the limits are tested first. The
// upper test uses 2^31, which a float holds exactly, unlike 2147483647. So 3e9 gives 2147483647,
// -2.9 gives -2 and NaN gives 0.
int32_t SaturatingTruncate(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// Returns a view into the argument, so it is valid only as long as that text. A zero code point is
// trimmed like white space.
std::string_view TrimUnicodeSpace(std::string_view s) {
  auto isSpace = [](std::string_view t, size_t& pos) {
    size_t p = pos;
    char32_t c = engine::DecodeUtf8(t, p);
    if (c != 0 && !engine::IsWhiteSpace(c)) return false;
    pos = p;
    return true;
  };
  size_t start = 0;
  while (start < s.size() && isSpace(s, start)) {
  }
  s.remove_prefix(start);
  // Trailing: step back over whole characters.
  while (!s.empty()) {
    size_t begin = s.size() - 1;
    while (begin > 0 && (static_cast<unsigned char>(s[begin]) & 0xC0) == 0x80) --begin;
    size_t p = begin;
    // A decode that does not end exactly at the end of the text means a malformed tail, which is
    // kept.
    if (!isSpace(s, p) || p != s.size()) break;
    s.remove_suffix(s.size() - begin);
  }
  return s;
}

void Indent(std::string& sb, int level) { sb.append(static_cast<size_t>(level) * 4, ' '); }

// The caller supplies the loop and this supplies the visitor, so objects and arrays share the
// layout; a null key means an array item. An empty container stays "{}" or "[]" even in the pretty
// form, because line breaks are written only around children.
template <class Children>
void WriteContainer(std::string& sb, char open, char close, int level, int maxLevel, bool compact,
                    const Children& forEachChild) {
  sb += open;
  bool any = false;
  bool first = true;
  forEachChild([&](const std::string* key, const JSONNode& child) {
    if (!first) sb += ',';
    first = false;
    any = true;
    if (!compact) {
      sb += '\n';
      Indent(sb, level + 1);
    }
    if (key) {
      sb += '"';
      Tokenizer::EscapeTo(sb, *key);
      sb += "\":";
      if (!compact) sb += ' ';
    }
    child.Serialize(sb, level + 1, maxLevel, compact);
  });
  if (any && !compact) {
    sb += '\n';
    Indent(sb, level);
  }
  sb += close;
}

std::string FloatText(float value) { return engine::FormatGeneral(value, 7); }

}  // namespace

// --- scalars ---

int32_t JSONString::AsInt() const {
  int32_t v;
  return engine::TryParseInt32(aString, v) ? v : 0;
}

float JSONString::AsFloat() const {
  float v;
  return engine::TryParseFloat(aString, v) ? v : 0;
}

bool JSONString::AsBool() const {
  std::string_view word = TrimUnicodeSpace(aString);
  if (engine::EqualsIgnoreCase(word, "true")) return true;
  if (engine::EqualsIgnoreCase(word, "false")) return false;
  // Tests the untrimmed text, so a single space is true, and so is "0".
  return !aString.empty();
}

// A zero aInt means the value, if any, is in aFloat. Negative zero also writes as "0", since it
// compares equal to 0.
std::string JSONNumber::Value() const {
  if (aInt != 0) return std::to_string(aInt);
  if (aFloat == 0) return "0";
  return FloatText(aFloat);
}

int32_t JSONNumber::AsInt() const {
  if (aInt != 0) return aInt;
  if (aFloat == 0) return 0;
  return SaturatingTruncate(aFloat);
}

// Fields are compared, not numeric values: integer 1 (1, 0.0) differs from float 1.0 (0, 1.0). NaN
// is made equal to NaN so that such a number still equals its own copy.
bool JSONNumber::operator==(const JSONNumber& other) const {
  bool sameFloat = aFloat == other.aFloat || (std::isnan(aFloat) && std::isnan(other.aFloat));
  return aInt == other.aInt && sameFloat;
}

// --- the handle ---

JSONNode::JSONNode(std::shared_ptr<JSONClass> value) {
  // A null pointer leaves the variant at none. The container branches dereference without a null
  // check and rely on this.
  if (value) v_ = std::move(value);
}
JSONNode::JSONNode(std::shared_ptr<JSONArray> value) {
  if (value) v_ = std::move(value);
}

namespace {
// Calls f with the container, or returns `otherwise` for scalars and none.
template <class R, class F>
R OnContainer(const auto& v, R otherwise, F&& f) {
  // The callback is compiled for both container types, so both must offer the member it calls. The
  // constness of v stops at the pointer; the container itself can be changed.
  if (auto* c = std::get_if<std::shared_ptr<JSONClass>>(&v)) return f(**c);
  if (auto* a = std::get_if<std::shared_ptr<JSONArray>>(&v)) return f(**a);
  return otherwise;
}
template <class F>
void OnContainer(const auto& v, F&& f) {
  if (auto* c = std::get_if<std::shared_ptr<JSONClass>>(&v))
    f(**c);
  else if (auto* a = std::get_if<std::shared_ptr<JSONArray>>(&v))
    f(**a);
}
}  // namespace

// GCC 12 at -O2 reports the moved-from shared pointer inside the variant as maybe
// uninitialized; it is a false positive of its variant analysis.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
void JSONNode::Add(std::string key, JSONNode item) {
  if (auto* c = std::get_if<std::shared_ptr<JSONClass>>(&v_))
    (*c)->Add(std::move(key), std::move(item));
  else if (auto* a = std::get_if<std::shared_ptr<JSONArray>>(&v_))
    (*a)->Add(std::move(item));
}
void JSONNode::Add(JSONNode item) {
  if (auto* c = std::get_if<std::shared_ptr<JSONClass>>(&v_))
    (*c)->Add(std::move(item));
  else if (auto* a = std::get_if<std::shared_ptr<JSONArray>>(&v_))
    (*a)->Add(std::move(item));
}
#pragma GCC diagnostic pop
// An absent key throws for an object, while an array changes nothing and gives a JSONNull.
JSONNode JSONNode::Remove(std::string_view key) {
  return OnContainer(v_, JSONNode(), [&](auto& c) { return c.Remove(key); });
}
// The reverse of removal by key: out of range, an object gives none and an array throws.
JSONNode JSONNode::Remove(int32_t index) {
  return OnContainer(v_, JSONNode(), [&](auto& c) { return c.Remove(index); });
}
JSONNode JSONNode::Remove(const JSONNode& item) {
  return OnContainer(v_, JSONNode(), [&](auto& c) { return c.Remove(item); });
}
// The result is a copy of the handle. A child container is shared, so edits reach the tree; a
// changed child scalar must be put back with Set.
JSONNode JSONNode::operator[](int32_t index) const {
  return OnContainer(v_, JSONNode(), [&](auto& c) { return c[index]; });
}
JSONNode JSONNode::operator[](std::string_view key) const {
  if (auto* c = std::get_if<std::shared_ptr<JSONClass>>(&v_)) return (**c)[key];
  return JSONNode();
}
void JSONNode::Set(int32_t index, JSONNode node) {
  OnContainer(v_, [&](auto& c) { c.Set(index, std::move(node)); });
}
void JSONNode::Set(std::string key, JSONNode node) {
  if (auto* c = std::get_if<std::shared_ptr<JSONClass>>(&v_))
    (*c)->Set(std::move(key), std::move(node));
}

std::string JSONNode::Value() const {
  return std::visit(
      [](const auto& v) -> std::string {
        using V = std::decay_t<decltype(v)>;
        // Text comes back raw, without quotes or escapes. Containers and none give empty text, so
        // only kind() tells them from an empty string.
        if constexpr (std::is_same_v<V, JSONString>)
          return v.aString;
        else if constexpr (std::is_same_v<V, JSONNumber> || std::is_same_v<V, JSONBoolean> ||
                           std::is_same_v<V, JSONNull>)
          return v.Value();
        else
          return std::string();
      },
      v_);
}

int32_t JSONNode::Count() const {
  return OnContainer(v_, 0, [](auto& c) { return c.Count(); });
}

int32_t JSONNode::AsInt() const {
  return std::visit(
      [](const auto& v) -> int32_t {
        // Containers and none are not JSONData and read as 0, even when the container has
        // children.
        if constexpr (std::is_base_of_v<JSONData, std::decay_t<decltype(v)>>)
          return v.AsInt();
        else
          return 0;
      },
      v_);
}

float JSONNode::AsFloat() const {
  return std::visit(
      [](const auto& v) -> float {
        if constexpr (std::is_base_of_v<JSONData, std::decay_t<decltype(v)>>)
          return v.AsFloat();
        else
          return 0;
      },
      v_);
}

bool JSONNode::AsBool() const {
  return std::visit(
      [](const auto& v) -> bool {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_base_of_v<JSONData, V>)
          return v.AsBool();
        else if constexpr (std::is_same_v<V, std::monostate>)
          return false;
        else
          return v->AsBool();
      },
      v_);
}

std::shared_ptr<JSONArray> JSONNode::AsArray() const {
  auto* a = std::get_if<std::shared_ptr<JSONArray>>(&v_);
  return a ? *a : nullptr;
}

std::shared_ptr<JSONClass> JSONNode::AsObject() const {
  auto* c = std::get_if<std::shared_ptr<JSONClass>>(&v_);
  return c ? *c : nullptr;
}

std::string& JSONNode::Serialize(std::string& sb, int level, int maxLevel, bool compact) const {
  // With maxLevel 1, {"a":1} writes {"a":} and {"a":{}} writes {"a":JSONClass}: a limited scalar
  // leaves nothing and a limited container its type name. Limited output is therefore for reading,
  // not for parsing back.
  const bool limited = maxLevel >= 0 && level >= maxLevel;
  // kind() is the variant index cast to the enum, so both lists must keep the same order.
  switch (kind()) {
    case JSONNodeKind::String:
      if (limited) break;
      sb += '"';
      Tokenizer::EscapeTo(sb, std::get<JSONString>(v_).aString);
      sb += '"';
      break;
    case JSONNodeKind::Number:
      if (!limited) sb += std::get<JSONNumber>(v_).Value();
      break;
    case JSONNodeKind::Boolean:
      if (!limited) sb += std::get<JSONBoolean>(v_).Value();
      break;
    // At level 0 both write nothing, so a root JSONNull becomes empty text, which parses back as
    // none.
    case JSONNodeKind::None:
    case JSONNodeKind::Null:
      // An absent child writes as null too, so a tree with a hole still writes.
      if (!limited && level > 0) sb += "null";
      break;
    case JSONNodeKind::Class: {
      if (limited) {
        sb += "JSONClass";
        break;
      }
      const NodeMap& map = std::get<std::shared_ptr<JSONClass>>(v_)->obj;
      WriteContainer(sb, '{', '}', level, maxLevel, compact, [&](const auto& visit) {
        for (const auto& e : map) visit(&e.key, e.value);
      });
      break;
    }
    case JSONNodeKind::Array: {
      if (limited) {
        sb += "JSONArray";
        break;
      }
      const auto& items = std::get<std::shared_ptr<JSONArray>>(v_)->array;
      WriteContainer(sb, '[', ']', level, maxLevel, compact, [&](const auto& visit) {
        for (const auto& item : items) visit(nullptr, item);
      });
      break;
    }
  }
  return sb;
}

std::string JSONNode::ToString() const {
  Utilities::PooledBuilder sb;
  // Serialize returns a reference to the builder's string; the return copies it before sb is
  // destroyed.
  return Serialize(*sb, 0, 5, false);
}

std::string JSONNode::Serialize() const {
  Utilities::PooledBuilder sb;
  return Serialize(*sb, 0, -1, true);
}

bool operator==(const JSONNode& a, const JSONNode& b) { return a.v_ == b.v_; }

// --- NodeMap ---

size_t NodeMap::SlotOf(std::string_view key) const {
  // Until the index exists, the stored hashes are not maintained and must not be used.
  if (index_.empty()) {
    // Small maps: a straight look at every key beats hashing.
    for (size_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].used && slots_[i].entry.key == key) return i;
    return slots_.size();
  }
  size_t hash = std::hash<std::string_view>()(key);
  size_t mask = index_.size() - 1;
  // Masking needs a power-of-two capacity. Probing wraps, for example 30, 31, 0 with 32 cells, and
  // stops at an empty cell; one always exists because TryAdd keeps the index at most half full.
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    uint32_t s = index_[i];
    if (s == 0) return slots_.size();
    const Slot& slot = slots_[s - 1];
    if (slot.hash == hash && slot.entry.key == key) return s - 1;
  }
}

size_t NodeMap::SlotAt(int32_t position) const {
  if (position < 0 || static_cast<size_t>(position) >= count_) return slots_.size();
  // Without free slots each slot is in use, so position and slot agree. Otherwise used slots are
  // counted: with slot 1 removed, position 1 is slot 2.
  if (free_.empty()) return static_cast<size_t>(position);
  int32_t seen = -1;
  for (size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i].used && ++seen == position) return i;
  return slots_.size();
}

// The pointer lasts only until the next add or removal, as the slots may be reallocated or reset.
// Writing through it leaves the version unchanged.
JSONNode* NodeMap::Find(std::string_view key) {
  size_t s = SlotOf(key);
  return s == slots_.size() ? nullptr : &slots_[s].entry.value;
}

const JSONNode* NodeMap::Find(std::string_view key) const {
  return const_cast<NodeMap*>(this)->Find(key);
}

bool NodeMap::TryAdd(std::string&& key, JSONNode&& value) {
  // This must come before any move: JSONClass::Add still needs the key for its error text.
  if (SlotOf(key) != slots_.size()) return false;
  size_t slot;
  if (!free_.empty()) {
    // After removing slots 1 and then 3, the next entry takes 3 and the one after takes 1.
    slot = free_.back();
    free_.pop_back();
    Slot& s = slots_[slot];
    s.entry.key = std::move(key);
    s.entry.value = std::move(value);
    s.used = true;
  } else {
    if (slots_.empty()) slots_.reserve(kIndexThreshold);
    slot = slots_.size();
    slots_.push_back(Slot{Entry{std::move(key), std::move(value)}, 0, true});
  }
  ++count_;
  ++version_;
  if (!index_.empty()) {
    // The hash must be stored before IndexInsert reads it.
    slots_[slot].hash = std::hash<std::string_view>()(slots_[slot].entry.key);
    // The count already includes the new entry, so with 32 cells the 17th (34 > 32) doubles the
    // index to 64. Rebuild indexes the new slot too, hence no separate insert.
    if (count_ * 2 > index_.size())
      Rebuild(index_.size() * 2);
    else
      IndexInsert(slot);
  } else if (count_ > kIndexThreshold) {
    // The ninth entry builds the first index. It is never dropped again, even if the map shrinks.
    Rebuild(32);
  }
  return true;
}

NodeMap::Entry* NodeMap::At(int32_t position) {
  size_t s = SlotAt(position);
  return s == slots_.size() ? nullptr : &slots_[s].entry;
}

const NodeMap::Entry* NodeMap::At(int32_t position) const {
  return const_cast<NodeMap*>(this)->At(position);
}

bool NodeMap::Remove(std::string_view key, JSONNode* removed) {
  size_t s = SlotOf(key);
  if (s == slots_.size()) return false;
  if (removed) *removed = std::move(slots_[s].entry.value);
  EraseSlot(s);
  return true;
}

void NodeMap::RemoveAt(int32_t position) {
  size_t s = SlotAt(position);
  if (s != slots_.size()) EraseSlot(s);
}

void NodeMap::EraseSlot(size_t slot) {
  // Must run before the slot is reset, because it finds the cell by the slot's stored hash.
  if (!index_.empty()) IndexErase(slot);
  // Releases the key and the node but keeps the slot in place, so the slot numbers held in the
  // index stay right.
  slots_[slot] = Slot{};
  free_.push_back(static_cast<uint32_t>(slot));
  --count_;
  ++version_;
}

void NodeMap::IndexInsert(size_t slot) {
  size_t mask = index_.size() - 1;
  size_t i = slots_[slot].hash & mask;
  while (index_[i] != 0) i = (i + 1) & mask;
  index_[i] = static_cast<uint32_t>(slot + 1);
}

void NodeMap::IndexErase(size_t slot) {
  size_t mask = index_.size() - 1;
  // The slot must be in the index, or this search would not end.
  size_t i = slots_[slot].hash & mask;
  while (index_[i] != slot + 1) i = (i + 1) & mask;
  // Backward-shift deletion keeps every probe chain unbroken without tombstones.
  for (size_t j = (i + 1) & mask; index_[j] != 0; j = (j + 1) & mask) {
    size_t home = slots_[index_[j] - 1].hash & mask;
    // An entry may fill hole i unless its home lies after i on the way to j, where a lookup would
    // start past the hole. With i = 5 and j = 7, home 5 moves and home 6 stays. With the wrapped i
    // = 31 and j = 1, home 30 moves and home 0 stays.
    bool movable = i <= j ? (home <= i || home > j) : (home <= i && home > j);
    if (movable) {
      index_[i] = index_[j];
      i = j;
    }
  }
  index_[i] = 0;
}

// Capacity must be a power of two above the number of used slots. Hashes are recomputed because
// entries added before the first index hold 0.
void NodeMap::Rebuild(size_t capacity) {
  index_.assign(capacity, 0);
  for (size_t s = 0; s < slots_.size(); ++s) {
    if (!slots_[s].used) continue;
    slots_[s].hash = std::hash<std::string_view>()(slots_[s].entry.key);
    IndexInsert(s);
  }
}

// --- JSONClass ---

void JSONClass::Add(std::string key, JSONNode item) {
  if (obj.TryAdd(std::move(key), std::move(item))) return;
  try {
    // Thrown and caught at once so that throw_with_nested has a current exception to attach as the
    // cause.
    throw std::invalid_argument("An item with the same key has already been added. Key: " + key);
  } catch (...) {
    std::throw_with_nested(
        std::runtime_error("Exception while trying to add " + key + " to JSONClass. "));
  }
}

void JSONClass::Add(JSONNode item) { Add(engine::Guid::NewGuid().ToString(), std::move(item)); }

JSONNode JSONClass::operator[](std::string_view key) const {
  const JSONNode* n = obj.Find(key);
  return n ? *n : JSONNode();
}

JSONNode JSONClass::operator[](int32_t index) const {
  const NodeMap::Entry* e = obj.At(index);
  return e ? e->value : JSONNode();
}

void JSONClass::Set(std::string key, JSONNode node) {
  // Replacing keeps the entry's position and does not disturb a running enumeration; adding a new
  // key makes it throw.
  if (JSONNode* n = obj.Find(key))
    *n = std::move(node);
  else
    obj.TryAdd(std::move(key), std::move(node));
}

void JSONClass::Set(int32_t index, JSONNode node) {
  if (NodeMap::Entry* e = obj.At(index)) e->value = std::move(node);
}

JSONNode JSONClass::Remove(std::string_view key) {
  JSONNode removed;
  if (!obj.Remove(key, &removed))
    throw std::out_of_range("The given key '" + std::string(key) +
                            "' was not present in the dictionary.");
  return removed;
}

JSONNode JSONClass::Remove(int32_t index) {
  NodeMap::Entry* e = obj.At(index);
  if (!e) return JSONNode();
  // Copied first, since RemoveAt resets the slot that e points to.
  JSONNode removed = e->value;
  obj.RemoveAt(index);
  return removed;
}

JSONNode JSONClass::Remove(const JSONNode& item) {
  if (item.kind() != JSONNodeKind::Class && item.kind() != JSONNodeKind::Array) return JSONNode();
  int32_t position = 0;
  for (const auto& e : obj) {
    if (e.value == item) {
      // The position counts used entries just as SlotAt does. Returning at once avoids stepping an
      // iterator that the removal has made stale.
      obj.RemoveAt(position);
      return item;
    }
    ++position;
  }
  return JSONNode();
}

std::vector<std::string> JSONClass::GetKeys() const {
  std::vector<std::string> keys;
  keys.reserve(obj.Count());
  // The keys are copies, so entries can be removed while walking this list.
  for (const auto& e : obj) keys.push_back(e.key);
  return keys;
}

// --- JSONArray ---

JSONNode JSONArray::operator[](int32_t index) const {
  if (index < 0 || index >= Count()) return JSONNode();
  return array[index];
}

void JSONArray::Set(int32_t index, JSONNode node) {
  if (index < 0 || index >= Count()) return;
  array[index] = std::move(node);
  // Unlike replacing a node in a JSONClass, this ends a running enumeration with EnumerationError.
  ++version_;
}

JSONNode JSONArray::Remove(int32_t index) {
  if (index < 0 || index >= Count())
    throw std::out_of_range(
        "Index was out of range. Must be non-negative and less than the size of the collection.");
  JSONNode removed = std::move(array[index]);
  array.erase(array.begin() + index);
  // Only the methods raise the version; a direct change to the public vector goes unnoticed by
  // iterators.
  ++version_;
  return removed;
}

// Scalars match by value, so removing 1 from [1,2,1] leaves [2,1]. The result does not tell
// whether anything was removed; compare Count() for that.
JSONNode JSONArray::Remove(const JSONNode& item) {
  for (auto it = array.begin(); it != array.end(); ++it) {
    if (*it == item) {
      array.erase(it);
      ++version_;
      break;
    }
  }
  return item;
}

}  // namespace TovrinJSON
