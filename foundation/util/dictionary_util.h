#pragma once

// Path lookup in nested dictionaries, counters and default tests.

#include <any>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Tovrin {

// A dictionary of values of any type; a nested dictionary is an ObjectDictionary value.
using ObjectDictionary = std::map<std::string, std::any>;

struct DictionaryUtil {
  // Adds the entry when the value is not null; gives the value back either way. A key that is
  // present throws std::invalid_argument.
  template <class K, class V>
  static V AddIfNotNull(std::map<K, V>& dictionary, const K& key, V value) {
    if (IsNull(value)) return value;
    if (!dictionary.emplace(key, value).second)
      throw std::invalid_argument("An item with the same key has already been added.");
    return value;
  }

  // The value at the end of the path of keys through nested dictionaries, as a T; the default
  // of T for an empty path, a missing key, a short path or a value of another type.
  template <class T>
  static T ChainGet(const ObjectDictionary& dictionary, const std::vector<std::string>& keys) {
    const ObjectDictionary* d = &dictionary;
    for (size_t i = 0; i < keys.size(); ++i) {
      auto it = d->find(keys[i]);
      if (it == d->end()) return T{};
      if (i + 1 == keys.size()) {
        const T* value = std::any_cast<T>(&it->second);
        return value ? *value : T{};
      }
      d = std::any_cast<ObjectDictionary>(&it->second);
      if (!d) return T{};
    }
    return T{};
  }

  template <class K, class V>
  static bool IsDefault(const std::pair<K, V>& pair) {
    return pair.first == K{} && pair.second == V{};
  }
  template <class K, class V>
  static bool NotDefault(const std::pair<K, V>& pair) {
    return !IsDefault(pair);
  }

  // Adds `increment` to the 32-bit count under the key (added when missing) and gives the new
  // count; 0 for an absent dictionary. A value that is no 32-bit integer throws
  // std::bad_any_cast and stores nothing.
  static int32_t IncrementCount(ObjectDictionary* dictionary, const std::string& key,
                                int32_t increment) {
    if (!dictionary) return 0;
    auto it = dictionary->find(key);
    if (it == dictionary->end()) {
      (*dictionary)[key] = increment;
    } else {
      int32_t current = std::any_cast<int32_t>(it->second);
      // Counts wrap around like 32-bit arithmetic instead of overflowing.
      it->second =
          static_cast<int32_t>(static_cast<uint32_t>(current) + static_cast<uint32_t>(increment));
    }
    return std::any_cast<int32_t>(dictionary->at(key));
  }

 private:
  template <class V>
  static bool IsNull(const V& value) {
    if constexpr (std::is_same_v<V, std::any>)
      return !value.has_value();
    else if constexpr (requires { value.has_value(); })
      return !value.has_value();
    else
      return value == nullptr;
  }
};

}  // namespace Tovrin
