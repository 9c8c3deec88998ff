#pragma once

// The node tree of the own JSON library. JSONNode is a handle: the four scalar kinds are held
// inline and compare by kind and value; the two containers are shared objects that compare by
// identity, so a container may sit in several others at once. An empty handle is the absent
// node ("none"): it reads as nothing and writes as null.
//
// Text is UTF-8. Conversions never fail: text that does not read as a number gives 0.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace TovrinJSON {

class JSONClass;
class JSONArray;

// Marker of the four scalar kinds.
struct JSONData {
  bool operator==(const JSONData&) const = default;
};

class JSONString : public JSONData {
 public:
  std::string aString;

  JSONString() = default;
  explicit JSONString(std::string text) : aString(std::move(text)) {}

  const std::string& Value() const { return aString; }
  int32_t AsInt() const;
  float AsFloat() const;
  // "True" or "False" in any letter case, white space around allowed; else true unless empty.
  bool AsBool() const;
  bool operator==(const JSONString&) const = default;
};

class JSONNumber : public JSONData {
 public:
  int32_t aInt = 0;
  float aFloat = 0;

  JSONNumber() = default;
  explicit JSONNumber(int32_t value) : aInt(value) {}
  explicit JSONNumber(float value) : aFloat(value) {}

  std::string Value() const;
  // aInt when not 0; else aFloat truncated toward zero, saturated to the 32-bit range.
  int32_t AsInt() const;
  float AsFloat() const { return aFloat != 0 ? aFloat : static_cast<float>(aInt); }
  bool AsBool() const { return aInt != 0 || aFloat != 0; }
  bool operator==(const JSONNumber& other) const;
};

class JSONBoolean : public JSONData {
 public:
  bool aBool = false;

  JSONBoolean() = default;
  explicit JSONBoolean(bool value) : aBool(value) {}

  std::string Value() const { return aBool ? "true" : "false"; }
  int32_t AsInt() const { return aBool ? 1 : 0; }
  float AsFloat() const { return aBool ? 1.0f : 0.0f; }
  bool AsBool() const { return aBool; }
  bool operator==(const JSONBoolean&) const = default;
};

class JSONNull : public JSONData {
 public:
  std::string Value() const { return "null"; }
  int32_t AsInt() const { return 0; }
  float AsFloat() const { return 0; }
  bool AsBool() const { return false; }
  bool operator==(const JSONNull&) const = default;
};

enum class JSONNodeKind { None, String, Number, Boolean, Null, Class, Array };

class JSONNode {
 public:
  JSONNode() = default;
  JSONNode(JSONString value) : v_(std::move(value)) {}
  JSONNode(JSONNumber value) : v_(value) {}
  JSONNode(JSONBoolean value) : v_(value) {}
  JSONNode(JSONNull value) : v_(value) {}
  // A null container pointer gives the absent node.
  JSONNode(std::shared_ptr<JSONClass> value);
  JSONNode(std::shared_ptr<JSONArray> value);

  JSONNodeKind kind() const { return static_cast<JSONNodeKind>(v_.index()); }
  bool IsNone() const { return v_.index() == 0; }
  explicit operator bool() const { return !IsNone(); }
  // The scalar of that kind, or null.
  template <class T>
  const T* As() const {
    return std::get_if<T>(&v_);
  }

  // Containers only; a scalar ignores them. See JSONClass and JSONArray.
  void Add(std::string key, JSONNode item);
  void Add(JSONNode item);
  JSONNode Remove(std::string_view key);
  JSONNode Remove(int32_t index);
  JSONNode Remove(const JSONNode& item);
  JSONNode operator[](int32_t index) const;
  JSONNode operator[](std::string_view key) const;
  void Set(int32_t index, JSONNode node);
  void Set(std::string key, JSONNode node);

  std::string Value() const;
  int32_t Count() const;
  int32_t AsInt() const;
  float AsFloat() const;
  bool AsBool() const;
  std::shared_ptr<JSONArray> AsArray() const;
  std::shared_ptr<JSONClass> AsObject() const;

  // Appends the node's JSON text; a maxLevel below 0 means no limit. Four spaces indent one
  // level; lines end with a line feed.
  std::string& Serialize(std::string& builder, int level, int maxLevel, bool compact) const;
  // The pretty form limited to depth 5.
  std::string ToString() const;
  // The unlimited form, compact for containers.
  std::string Serialize() const;

  // Containers by identity; scalars by kind and field values.
  friend bool operator==(const JSONNode& a, const JSONNode& b);

 private:
  std::variant<std::monostate, JSONString, JSONNumber, JSONBoolean, JSONNull,
               std::shared_ptr<JSONClass>, std::shared_ptr<JSONArray>>
      v_;
};

// Thrown when a container is changed while it is being enumerated.
class EnumerationError : public std::logic_error {
 public:
  EnumerationError()
      : std::logic_error("Collection was modified; enumeration operation may not execute.") {}
};

// Key-node entries in entry order. An entry added after a removal takes the place of the most
// recently removed entry; otherwise it goes last.
class NodeMap {
 public:
  struct Entry {
    std::string key;
    JSONNode value;
  };

  template <class Map, class E>
  class Iterator {
   public:
    Iterator(Map* map, size_t slot) : map_(map), slot_(slot), version_(map->version_) { Skip(); }
    E& operator*() const {
      Check();
      return map_->slots_[slot_].entry;
    }
    E* operator->() const { return &**this; }
    Iterator& operator++() {
      Check();
      ++slot_;
      Skip();
      return *this;
    }
    bool operator==(const Iterator& other) const { return slot_ == other.slot_; }

   private:
    void Check() const {
      if (map_->version_ != version_ || slot_ >= map_->slots_.size()) throw EnumerationError();
    }
    void Skip() {
      while (slot_ < map_->slots_.size() && !map_->slots_[slot_].used) ++slot_;
    }
    Map* map_;
    size_t slot_;
    uint64_t version_;
  };
  using iterator = Iterator<NodeMap, Entry>;
  using const_iterator = Iterator<const NodeMap, const Entry>;

  int32_t Count() const { return static_cast<int32_t>(count_); }
  JSONNode* Find(std::string_view key);
  const JSONNode* Find(std::string_view key) const;
  // False, changing nothing (neither argument is moved from), when the key is present.
  bool TryAdd(std::string&& key, JSONNode&& value);
  // The entry at a position in entry order, or null.
  Entry* At(int32_t position);
  const Entry* At(int32_t position) const;
  bool Remove(std::string_view key, JSONNode* removed = nullptr);
  void RemoveAt(int32_t position);

  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, slots_.size()); }
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, slots_.size()); }

 private:
  struct Slot {
    Entry entry;
    size_t hash = 0;
    bool used = false;
  };
  static constexpr size_t kIndexThreshold = 8;

  size_t SlotOf(std::string_view key) const;  // slots_.size() when absent
  size_t SlotAt(int32_t position) const;      // slots_.size() when out of range
  void EraseSlot(size_t slot);
  void IndexInsert(size_t slot);
  void IndexErase(size_t slot);
  void Rebuild(size_t capacity);

  std::vector<Slot> slots_;
  std::vector<uint32_t> free_;   // removed slots, the most recent last
  std::vector<uint32_t> index_;  // open addressing over slots: slot + 1, 0 for empty
  size_t count_ = 0;
  uint64_t version_ = 0;
};

// A node iterator over a container's child nodes.
template <class Inner>
class ChildIterator {
 public:
  explicit ChildIterator(Inner inner) : inner_(inner) {}
  JSONNode& operator*() const { return inner_->value; }
  ChildIterator& operator++() {
    ++inner_;
    return *this;
  }
  bool operator==(const ChildIterator& other) const { return inner_ == other.inner_; }

 private:
  Inner inner_;
};

class JSONClass {
 public:
  NodeMap obj;

  // Throws std::runtime_error "Exception while trying to add <key> to JSONClass. " when the
  // key is present; its nested cause is the map's duplicate-key error.
  void Add(std::string key, JSONNode item);
  // Under a new GUID in its 36-character form.
  void Add(JSONNode item);
  JSONNode operator[](std::string_view key) const;
  JSONNode operator[](int32_t index) const;
  // Replaces the node of a present key in place, or adds the entry.
  void Set(std::string key, JSONNode node);
  // Ignored out of range.
  void Set(int32_t index, JSONNode node);
  // Throws std::out_of_range when the key is absent.
  JSONNode Remove(std::string_view key);
  // None out of range.
  JSONNode Remove(int32_t index);
  // Removes the first entry holding this very container. Scalars are values without an
  // identity, so no scalar is ever removed this way.
  JSONNode Remove(const JSONNode& item);

  int32_t Count() const { return obj.Count(); }
  bool AsBool() const { return Count() > 0; }
  std::vector<std::string> GetKeys() const;
  NodeMap& GetDictionary() { return obj; }

  // Enumerates the entries' nodes.
  ChildIterator<NodeMap::iterator> begin() { return ChildIterator(obj.begin()); }
  ChildIterator<NodeMap::iterator> end() { return ChildIterator(obj.end()); }
};

class JSONArray {
 public:
  std::vector<JSONNode> array;

  void Add(JSONNode item) { Append(std::move(item)); }
  // The key plays no part.
  void Add(std::string_view, JSONNode item) { Append(std::move(item)); }
  JSONNode operator[](int32_t index) const;
  void Set(int32_t index, JSONNode node);
  // Changes nothing and gives a new JSONNull.
  JSONNode Remove(std::string_view) { return JSONNull(); }
  // Throws std::out_of_range out of range.
  JSONNode Remove(int32_t index);
  // Removes the first node equal to the item; gives the item either way.
  JSONNode Remove(const JSONNode& item);

  int32_t Count() const { return static_cast<int32_t>(array.size()); }
  bool AsBool() const { return Count() > 0; }

  class iterator {
   public:
    iterator(JSONArray* a, size_t i) : a_(a), i_(i), version_(a->version_) {}
    JSONNode& operator*() const {
      if (a_->version_ != version_ || i_ >= a_->array.size()) throw EnumerationError();
      return a_->array[i_];
    }
    iterator& operator++() {
      **this;
      ++i_;
      return *this;
    }
    bool operator==(const iterator& other) const { return i_ == other.i_; }

   private:
    JSONArray* a_;
    size_t i_;
    uint64_t version_;
  };
  iterator begin() { return iterator(this, 0); }
  iterator end() { return iterator(this, array.size()); }

 private:
  void Append(JSONNode item) {
    array.push_back(std::move(item));
    ++version_;
  }
  uint64_t version_ = 0;
};

}  // namespace TovrinJSON
