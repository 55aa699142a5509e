// The program's containers: Matrix, a row-major 2-D array that knows whether it owns its
// storage, and List, a doubly linked list with its own walking cursor. Neither throws; bad
// sizes and indices raise an assertion naming this header and go on with a safe value.
#pragma once

#include "foundation/Complex.h"
#include "platform/base/Assert.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

template <class T>
class Matrix {
public:
  int rows = 0;
  int cols = 0;
  T* data = nullptr;
  int owns = 0;

  Matrix() = default;
  Matrix(const Matrix& other) { Create(other.rows, other.cols, other.data); }
  Matrix(Matrix&& other) noexcept
      : rows(other.rows), cols(other.cols), data(other.data), owns(other.owns)
  {
    other.rows = other.cols = other.owns = 0;
    other.data = nullptr;
  }
  Matrix& operator=(const Matrix& other)
  {
    if (this != &other) Create(other.rows, other.cols, other.data);
    return *this;
  }
  Matrix& operator=(Matrix&& other) noexcept
  {
    if (this != &other) {
      Clear();
      std::swap(rows, other.rows);
      std::swap(cols, other.cols);
      std::swap(data, other.data);
      std::swap(owns, other.owns);
    }
    return *this;
  }
  virtual ~Matrix() { Clear(); }

  // (Re)creates rows x cols elements; a one-column table is Create(n). Class elements are
  // value-initialised (complex is 0 + 0i), plain ones left as they come unless init is given.
  // The initial values may live in this matrix's own storage (a copy from a matrix attached to
  // it): they are copied before the old storage is freed.
  int Create(int newRows, int newCols = 1, const T* init = nullptr)
  {
    ASSERT(newRows >= 0 && newCols >= 0);
    const uint64_t count = newRows > 0 && newCols > 0 ? (uint64_t)newRows * (uint64_t)newCols : 0;
    // The stored layouts were sized for a 32-bit address space; larger is a caller's error.
    if (count == 0 || count * sizeof(T) > 0xFFFFFFFFull) {
      Clear();
      return 0;
    }
    T* p = nullptr;
    try {
      if constexpr (std::is_class_v<T>)
        p = new (std::nothrow) T[(size_t)count]();
      else
        p = new (std::nothrow) T[(size_t)count];
    } catch (...) {
      p = nullptr;
    }
    if (!p) {
      Clear();
      return 0;
    }
    if (init) std::copy(init, init + count, p);
    Clear();
    data = p;
    rows = newRows;
    cols = newCols;
    owns = 1;
    return 1;
  }

  // Uses a caller's buffer without taking it over (the live video frame).
  void Attach(int newRows, int newCols, T* buffer)
  {
    Clear();
    ASSERT(newRows >= 0 && newCols >= 0);
    if (newRows <= 0 || newCols <= 0 || !buffer) return;
    rows = newRows;
    cols = newCols;
    data = buffer;
  }

  void CopyFrom(const T* buffer)
  {
    if (!ASSERT_CHECK(data != nullptr && buffer != nullptr)) return;
    std::copy(buffer, buffer + (size_t)rows * (size_t)cols, data);
  }

  void Clear()
  {
    if (owns) delete[] data;
    rows = cols = owns = 0;
    data = nullptr;
  }

  int GetCount() const { return rows * cols; }

  T& operator()(int r, int c)
  {
    if (!ASSERT_CHECK(r >= 0 && r < rows && c >= 0 && c < cols)) return Scratch();
    return data[(size_t)r * cols + c];
  }
  const T& operator()(int r, int c) const
  {
    if (!ASSERT_CHECK(r >= 0 && r < rows && c >= 0 && c < cols)) return Scratch();
    return data[(size_t)r * cols + c];
  }
  T At(int r, int c) const
  {
    if (!ASSERT_CHECK(r >= 0 && r < rows && c >= 0 && c < cols)) return T{};
    return data[(size_t)r * cols + c];
  }
  T& operator[](int i)
  {
    if (!ASSERT_CHECK(i >= 0 && i < rows * cols)) return Scratch();
    return data[i];
  }
  const T& operator[](int i) const
  {
    if (!ASSERT_CHECK(i >= 0 && i < rows * cols)) return Scratch();
    return data[i];
  }

  // Index of the first largest (smallest) element; -1 and value untouched when empty.
  int GetMax(T& value) const
  {
    const int n = rows * cols;
    if (n <= 0 || !data) return -1;
    int best = 0;
    for (int i = 1; i < n; ++i)
      if (data[best] < data[i]) best = i;
    value = data[best];
    return best;
  }
  int GetMin(T& value) const
  {
    const int n = rows * cols;
    if (n <= 0 || !data) return -1;
    int best = 0;
    for (int i = 1; i < n; ++i)
      if (data[i] < data[best]) best = i;
    value = data[best];
    return best;
  }

private:
  // What a bad index gets: a fresh value of this thread's own, so a stray write lands
  // nowhere that matters and worker threads never share it.
  static T& Scratch()
  {
    thread_local T scratch{};
    scratch = T{};
    return scratch;
  }
};

template <class T>
class List {
public:
  struct Node {
    Node* prev;
    Node* next;
    T item;
  };

  Node* head = nullptr;
  Node* tail = nullptr;
  int count = 0;
  Node* cursor = nullptr;

  List() = default;
  List(const List& other) { CopyNodes(other); }
  List& operator=(const List& other)
  {
    if (this != &other) {
      RemoveAll();
      CopyNodes(other);
    }
    return *this;
  }
  virtual ~List() { RemoveAll(); }

  // Appends a copy of *item, or a zeroed element for null; null only when memory ran out.
  T* AddTail(const T* item)
  {
    Node* node = nullptr;
    try {
      node = item ? new (std::nothrow) Node{tail, nullptr, *item}
                  : new (std::nothrow) Node{tail, nullptr, T{}};
    } catch (...) {
      node = nullptr;
    }
    if (!node) return nullptr;
    if (tail)
      tail->next = node;
    else
      head = node;
    tail = node;
    ++count;
    return &node->item;
  }

  void RemoveAll()
  {
    Node* node = head;
    while (node) {
      Node* next = node->next;
      delete node;
      node = next;
    }
    head = tail = cursor = nullptr;
    count = 0;
  }

  int GetCount() const { return count; }

  // Walks from the head; leaves the cursor alone.
  T* GetAt(int index) const
  {
    if (index < 0 || index >= count) return nullptr;
    Node* node = head;
    for (int i = 0; i < index && node; ++i) node = node->next;
    return node ? &node->item : nullptr;
  }

  T* GetFirst()
  {
    cursor = head;
    return cursor ? &cursor->item : nullptr;
  }
  T* GetLast()
  {
    cursor = tail;
    return cursor ? &cursor->item : nullptr;
  }
  T* GetNext()
  {
    if (cursor) cursor = cursor->next;
    return cursor ? &cursor->item : nullptr;
  }
  T* GetPrev()
  {
    if (cursor) cursor = cursor->prev;
    return cursor ? &cursor->item : nullptr;
  }

private:
  void CopyNodes(const List& other)
  {
    for (Node* node = other.head; node; node = node->next) AddTail(&node->item);
    cursor = nullptr;
  }
};
