#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace engine {

// A vector that keeps up to N elements inside itself and goes to the heap only beyond: most
// game objects hold a transform and a component or two, and then need no block of their own.
// Iterators are pointers; like std::vector's, they are invalidated by growth and by erase.
template <class T, size_t N>
class InlineVector {
  static_assert(N > 0);
  static_assert(std::is_nothrow_move_constructible_v<T>);

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  InlineVector() = default;
  InlineVector(const InlineVector&) = delete;
  InlineVector& operator=(const InlineVector&) = delete;
  ~InlineVector() {
    clear();
    if (OnHeap()) ::operator delete(heap_);
  }

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  T* data() { return OnHeap() ? heap_ : reinterpret_cast<T*>(inline_); }
  const T* data() const { return OnHeap() ? heap_ : reinterpret_cast<const T*>(inline_); }
  T* begin() { return data(); }
  T* end() { return data() + size_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size_; }
  T& operator[](size_t i) { return data()[i]; }
  const T& operator[](size_t i) const { return data()[i]; }
  T& front() { return data()[0]; }
  const T& front() const { return data()[0]; }
  T& back() { return data()[size_ - 1]; }
  const T& back() const { return data()[size_ - 1]; }

  void push_back(T&& value) {
    if (size_ == capacity_) {
      Grow(std::move(value));
      return;
    }
    ::new (static_cast<void*>(data() + size_)) T(std::move(value));
    ++size_;
  }
  void pop_back() {
    --size_;
    data()[size_].~T();
  }
  // Removes one element, keeping the order of the rest; returns where the next one now is.
  T* erase(const T* position) {
    T* items = data();
    T* at = items + (position - items);
    for (T* p = at; p + 1 != items + size_; ++p) *p = std::move(p[1]);
    pop_back();
    return at;
  }
  void clear() {
    while (size_ > 0) pop_back();
  }

 private:
  bool OnHeap() const { return capacity_ > N; }

  // The new element is made before the old ones move, so it may come from among them.
  void Grow(T&& value) {
    if (capacity_ > UINT32_MAX / 2) throw std::length_error("InlineVector is full");
    const uint32_t grown = 2 * std::max<uint32_t>(capacity_, N);  // never below the inline room
    T* fresh = static_cast<T*>(::operator new(sizeof(T) * grown));
    T* old = data();
    ::new (static_cast<void*>(fresh + size_)) T(std::move(value));
    for (uint32_t i = 0; i < size_; ++i) {
      ::new (static_cast<void*>(fresh + i)) T(std::move(old[i]));
      old[i].~T();
    }
    if (OnHeap()) ::operator delete(heap_);
    heap_ = fresh;
    capacity_ = grown;
    ++size_;
  }

  union {
    alignas(T) unsigned char inline_[N * sizeof(T)];
    T* heap_;
  };
  uint32_t size_ = 0;
  uint32_t capacity_ = N;
};

}  // namespace engine
