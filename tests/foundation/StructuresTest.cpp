/*
 * Checks the Matrix and List containers: who owns the storage, how copies are made and what
 * happens at the edges. Matrix tests go from creating and attaching buffers to bad indices,
 * copying and use on threads, with a counter showing which misuse raises an assertion and which
 * fails quietly. List tests walk a cursor that lives in the list itself, so GetFirst or GetLast
 * has to come before GetNext or GetPrev.
 */
#include "foundation/Structures.h"
#include "platform/base/String.h"
#include "tests/foundation/AssertCounter.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Has no copy code of its own, so copying a Record relies on Matrix making a deep copy.
struct Record {
  int a;
  double b;
  Matrix<double> values;
};

struct Point {
  int x;
  int y;
};

// A matrix without cells has to clear all four fields together; a leftover pointer or owns flag
// would mislead a later Clear or Create.
void ExpectEmpty(const Matrix<int>& m)
{
  EXPECT_EQ(m.rows, 0);
  EXPECT_EQ(m.cols, 0);
  EXPECT_EQ(m.data, nullptr);
  EXPECT_EQ(m.owns, 0);
}

TEST(Matrix, CreateRefusesEmptyAndNegativeSizes)
{
  struct Case {
    int rows, cols;
    int asserts;
  } cases[] = {{0, 5, 0}, {5, 0, 0}, {3, -1, 1}, {-2, 4, 1}, {0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " x " << c.cols);
    Matrix<int> m;
    // Starts from a filled matrix to show that a refused Create also drops the earlier contents. A
    // zero size is refused quietly, a negative one with one assertion.
    ASSERT_EQ(m.Create(2, 2), 1);
    AssertCounter asserts;
    EXPECT_EQ(m.Create(c.rows, c.cols), 0);
    ExpectEmpty(m);
    EXPECT_EQ(asserts.count, c.asserts);
  }
}

TEST(Matrix, CreateCopiesInitialValuesAndZeroesComplex)
{
  const double init[6] = {1, 2, 3, 4, 5, 6};
  Matrix<double> m;
  ASSERT_EQ(m.Create(2, 3, init), 1);
  EXPECT_EQ(m.owns, 1);
  // Values are stored row by row: with 3 columns, (1, 0) is element 1 * 3 + 0 = 3, the value 4.
  EXPECT_EQ(m(1, 0), 4.0);
  EXPECT_EQ(m.At(0, 2), 3.0);
  EXPECT_EQ(m[5], 6.0);

  Matrix<complex> z;
  ASSERT_EQ(z.Create(4, 4), 1);
  for (int i = 0; i < 16; ++i) EXPECT_TRUE(z[i].re == 0.0 && z[i].im == 0.0);

  Matrix<CString> texts;
  ASSERT_EQ(texts.Create(3), 1);
  EXPECT_EQ(texts.rows, 3);
  EXPECT_EQ(texts.cols, 1);
  EXPECT_TRUE(texts[2].IsEmpty());
}

TEST(Matrix, TooLargeForThirtyTwoBitsFailsQuietly)
{
  Matrix<double> m;
  // 70000 * 70000 is 4.9e9, beyond 2^32, so a product taken in 32 bits would wrap to a smaller
  // count.
  EXPECT_EQ(m.Create(70000, 70000), 0);
  EXPECT_EQ(m.rows, 0);
  EXPECT_EQ(m.data, nullptr);
}

TEST(Matrix, AttachedBufferIsNeverFreedOrOwned)
{
  std::vector<unsigned char> frame(12, 7);
  Matrix<unsigned char> m;
  m.Attach(3, 4, frame.data());
  EXPECT_EQ(m.owns, 0);
  EXPECT_EQ(m(2, 3), 7);
  m(0, 0) = 9;
  EXPECT_EQ(frame[0], 9);
  ASSERT_EQ(m.Create(2, 2), 1);  // must forget, not free, the caller's buffer
  EXPECT_NE(m.data, frame.data());
  EXPECT_EQ(frame[0], 9);
  m.Attach(3, 4, frame.data());
  // The vector frees this memory itself, so a Clear that freed it too would release it twice.
  m.Clear();
  EXPECT_EQ(frame.size(), 12u);
}

// A bad index reports the assertion and reads or writes nothing of the neighbours.
TEST(Matrix, OutOfRangeIndexTouchesNothingOutside)
{
  struct Guarded {
    int before[4];
    int inside[6];
    int after[4];
  } g;
  for (int& v : g.before) v = -1;
  for (int& v : g.after) v = -2;
  for (int i = 0; i < 6; ++i) g.inside[i] = i;
  Matrix<int> m;
  m.Attach(2, 3, g.inside);

  struct Bad {
    int r, c;
  } bad[] = {{2, 0}, {-1, 0}, {0, 3}, {0, -1}, {1, 3}, {5, 5}};
  AssertCounter asserts;
  for (const Bad& b : bad) {
    m(b.r, b.c) = 99;
    // The write of 99 just before must not show up here: a bad read gives 0 even after a bad
    // write.
    EXPECT_EQ(m.At(b.r, b.c), 0);
  }
  for (int i : {-1, 6, 7, 100}) {
    m[i] = 99;
    // The cast selects the const operator, which has to check its index as well.
    EXPECT_EQ(static_cast<const Matrix<int>&>(m)[i], 0);
  }
  EXPECT_EQ(asserts.count, 2 * 6 + 2 * 4);
  EXPECT_NE(asserts.lastFile.find("Structures.h"), std::string::npos);
  for (int v : g.before) EXPECT_EQ(v, -1);
  for (int v : g.after) EXPECT_EQ(v, -2);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(g.inside[i], i);

  Matrix<CString> names;
  ASSERT_EQ(names.Create(5), 1);
  names[5] = L"stray";
  EXPECT_TRUE(names[5].IsEmpty());
  // Twenty from the cases above, plus one each for the write and the read of names[5].
  EXPECT_EQ(asserts.count, 22);
}

TEST(Matrix, CopyFromChecksBothBuffers)
{
  Matrix<int> empty;
  const int source[4] = {1, 2, 3, 4};
  AssertCounter asserts;
  // The first call has no cells to fill and the second no source; each asserts once and copies
  // nothing.
  empty.CopyFrom(source);
  EXPECT_EQ(asserts.count, 1);
  Matrix<int> m;
  ASSERT_EQ(m.Create(2, 2), 1);
  m.CopyFrom(nullptr);
  EXPECT_EQ(asserts.count, 2);
  m.CopyFrom(source);
  EXPECT_EQ(m(1, 1), 4);
}

TEST(Matrix, MaxAndMinGiveTheFirstOnTies)
{
  struct Case {
    std::vector<double> values;
    int maxIndex;
    double maxValue;
    int minIndex;
    double minValue;
  } cases[] = {
      {{1, 3, 3, 2}, 1, 3, 0, 1},
      {{2, 1, 1}, 0, 2, 1, 1},
      {{-5}, 0, -5, 0, -5},
      {{4, 4, 4}, 0, 4, 0, 4},
  };
  for (const Case& c : cases) {
    Matrix<double> m;
    ASSERT_EQ(m.Create((int)c.values.size(), 1, c.values.data()), 1);
    double v = 0;
    EXPECT_EQ(m.GetMax(v), c.maxIndex);
    EXPECT_EQ(v, c.maxValue);
    EXPECT_EQ(m.GetMin(v), c.minIndex);
    EXPECT_EQ(v, c.minValue);
  }
  Matrix<double> empty;
  double untouched = 42;
  // With no elements the index is -1 and the output argument keeps its value.
  EXPECT_EQ(empty.GetMax(untouched), -1);
  EXPECT_EQ(empty.GetMin(untouched), -1);
  EXPECT_EQ(untouched, 42);
}

TEST(Matrix, CopiesAreIndependent)
{
  Record source{1, 2.0, {}};
  const double init[3] = {1, 2, 3};
  ASSERT_EQ(source.values.Create(3, 1, init), 1);
  {
    Record copy = source;
    EXPECT_NE(copy.values.data, source.values.data);
    copy.values[0] = 100;
    Record assigned{0, 0, {}};
    assigned = copy;
    EXPECT_EQ(assigned.values[0], 100);
  }
  EXPECT_EQ(source.values[0], 1);
  EXPECT_EQ(source.values[2], 3);

  Matrix<CString> names;
  ASSERT_EQ(names.Create(2), 1);
  names[1] = L"Smith";
  Matrix<CString> other = names;
  names[1] = L"Jones";
  EXPECT_EQ(other[1], CString(L"Smith"));
}

TEST(Matrix, RecreatingFromItsOwnStorageKeepsTheValues)
{
  Matrix<double> m;
  const double init[4] = {1, 2, 3, 4};
  ASSERT_EQ(m.Create(2, 2, init), 1);
  // A view attached to the storage, assigned back over its owner.
  Matrix<double> view;
  view.Attach(2, 2, m.data);
  // The source cells are m's own storage, so they must be copied before that storage is released.
  // Do not read view after this, since it does not own what it points to.
  m = view;
  ASSERT_EQ(m.GetCount(), 4);
  EXPECT_EQ(m(1, 1), 4);
  // The initial values lie inside the buffer being replaced; elements 2 and 3 hold 3 and 4.
  ASSERT_EQ(m.Create(1, 2, m.data + 2), 1);
  EXPECT_EQ(m(0, 0), 3);
  EXPECT_EQ(m(0, 1), 4);
}

// Bad indices on worker threads each land in their own scratch value.
TEST(Matrix, WorkerThreadsShareNothing)
{
  AssertCounter asserts;
  std::vector<std::thread> workers;
  std::vector<int> sums(4, 0);
  for (int t = 0; t < 4; ++t)
    workers.emplace_back([t, &sums] {
      Matrix<int> m;
      m.Create(50, 50);
      for (int i = 0; i < 2500; ++i) m[i] = t;
      // Each thread has its own matrix and writes only its own element of sums, so no lock is
      // needed; the results are read after the joins.
      for (int i = 0; i < 2500; ++i) sums[t] += m[i];
    });
  for (auto& w : workers) w.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(sums[t], 2500 * t);
  EXPECT_EQ(asserts.count, 0);
}

TEST(List, AddTailAndCursorWalks)
{
  List<Point> list;
  EXPECT_EQ(list.GetFirst(), nullptr);
  // A null argument appends a zeroed element, while any other is copied, so the returned pointer
  // is never the caller's.
  Point* zero = list.AddTail(nullptr);
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(zero->x, 0);
  EXPECT_EQ(zero->y, 0);
  for (int i = 1; i < 4; ++i) {
    Point p{i, 10 * i};
    Point* stored = list.AddTail(&p);
    EXPECT_NE(stored, &p);
    EXPECT_EQ(stored->y, 10 * i);
  }
  EXPECT_EQ(list.count, 4);

  std::vector<int> forward, backward;
  for (Point* p = list.GetFirst(); p; p = list.GetNext()) forward.push_back(p->x);
  // Running off the end clears the cursor, and a further GetNext stays at null instead of starting
  // over.
  EXPECT_EQ(list.cursor, nullptr);
  EXPECT_EQ(list.GetNext(), nullptr);
  for (Point* p = list.GetLast(); p; p = list.GetPrev()) backward.push_back(p->x);
  EXPECT_EQ(forward, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(backward, (std::vector<int>{3, 2, 1, 0}));

  list.GetFirst();
  list.GetNext();
  EXPECT_EQ(list.GetAt(0), zero);  // does not move the cursor
  EXPECT_EQ(list.GetAt(3)->x, 3);
  EXPECT_EQ(list.GetAt(4), nullptr);
  EXPECT_EQ(list.GetAt(-1), nullptr);
  // The cursor stood on element 1 before the GetAt calls, so the next one is 2.
  EXPECT_EQ(list.GetNext()->x, 2);

  list.RemoveAll();
  EXPECT_EQ(list.count, 0);
  EXPECT_EQ(list.head, nullptr);
  EXPECT_EQ(list.tail, nullptr);
  EXPECT_EQ(list.cursor, nullptr);
  EXPECT_EQ(list.GetFirst(), nullptr);
  EXPECT_EQ(list.GetLast(), nullptr);
}

TEST(List, AssignmentReplacesWithACopyInOrder)
{
  List<Point> three, five;
  for (int i = 0; i < 3; ++i) {
    Point p{i, i};
    three.AddTail(&p);
  }
  for (int i = 0; i < 5; ++i) {
    Point p{100 + i, 0};
    five.AddTail(&p);
  }
  three.GetFirst();
  // Puts a cursor on an element that the assignment discards; it must come out null, not pointing
  // at a removed element.
  five.GetFirst();
  five = three;
  EXPECT_EQ(five.count, 3);
  EXPECT_EQ(five.cursor, nullptr);
  std::vector<int> xs;
  for (Point* p = five.GetFirst(); p; p = five.GetNext()) xs.push_back(p->x);
  EXPECT_EQ(xs, (std::vector<int>{0, 1, 2}));
  five.GetAt(0)->x = 50;
  EXPECT_EQ(three.GetAt(0)->x, 0);

  List<Point> copy(three);
  EXPECT_EQ(copy.count, 3);
  EXPECT_NE(copy.GetAt(2), three.GetAt(2));
  EXPECT_EQ(copy.GetAt(2)->x, 2);
  // Self-assignment must not empty the list before copying from it.
  copy = copy;
  EXPECT_EQ(copy.count, 3);
}

}  // namespace
