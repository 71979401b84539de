#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "native/util/dlist.h"

namespace {

struct Item {
  dlist_node links;
  int value;
};

std::vector<int> values(dlist_node* head) {
  std::vector<int> out;
  for (dlist_node* n = head->next; n != head; n = n->next) out.push_back(reinterpret_cast<Item*>(n)->value);
  return out;
}

// Every node's neighbours must point back at it, or a later unlink corrupts the ring.
bool ringIsConsistent(dlist_node* head) {
  dlist_node* n = head;
  do {
    if (n->next->prev != n || n->prev->next != n) return false;
    n = n->next;
  } while (n != head);
  return true;
}

struct CountingAllocator {
  allocator_ops ops;
  int live = 0;
};

void* countingAllocate(allocator_ops* ops, size_t size) {
  ++reinterpret_cast<CountingAllocator*>(ops)->live;
  return malloc(size);
}
void countingFree(allocator_ops* ops, void* block) {
  --reinterpret_cast<CountingAllocator*>(ops)->live;
  free(block);
}

CountingAllocator makeAllocator() { return {{countingAllocate, countingFree, nullptr, nullptr}, 0}; }

int greaterFirst(const dlist_node* a, const dlist_node* b) {
  return reinterpret_cast<const Item*>(a)->value > reinterpret_cast<const Item*>(b)->value;
}

int calls = 0;
int countingPredicate(const dlist_node* a, const dlist_node* b) {
  ++calls;
  return greaterFirst(a, b);
}

class ListTest : public ::testing::Test {
 protected:
  void SetUp() override { dlist_init(&head); }
  void append(Item& item) {
    dlist_init(&item.links);
    dlist_relink(head.prev, &item.links, &head);
  }
  dlist_node head;
};

TEST_F(ListTest, UnlinkingTheOnlyElementLeavesTwoRingsOfTheirOwn) {
  Item a{{}, 1};
  append(a);
  EXPECT_EQ(dlist_unlink(&a.links), &a.links);
  EXPECT_EQ(head.next, &head);
  EXPECT_EQ(head.prev, &head);
  EXPECT_EQ(a.links.next, &a.links);
  EXPECT_EQ(a.links.prev, &a.links);
}

TEST_F(ListTest, RelinkingARingOfThreeAppendsAllInOrder) {
  Item first{{}, 0};
  append(first);
  Item a{{}, 1}, b{{}, 2}, c{{}, 3};
  dlist_init(&a.links);
  dlist_init(&b.links);
  dlist_init(&c.links);
  dlist_relink(&a.links, &b.links, &a.links);
  dlist_relink(&b.links, &c.links, &a.links);
  dlist_relink(head.prev, &a.links, &head);
  EXPECT_EQ(values(&head), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_TRUE(ringIsConsistent(&head));
}

TEST_F(ListTest, AddAndRemoveWorkAsAStackAndFreeEveryNode) {
  CountingAllocator allocator = makeAllocator();
  for (int v : {1, 2, 3}) ASSERT_NE(dlist_add(&allocator.ops, &head, &v, sizeof v), nullptr);
  std::vector<int> removed;
  for (int i = 0; i < 3; ++i) {
    int v = 0;
    dlist_remove(&allocator.ops, &head, &v, sizeof v);
    removed.push_back(v);
  }
  EXPECT_EQ(removed, (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(allocator.live, 0);
  int untouched = 42;
  dlist_remove(&allocator.ops, &head, &untouched, sizeof untouched);
  EXPECT_EQ(untouched, 42);
}

TEST_F(ListTest, SortOrdersByThePredicate) {
  const std::vector<std::vector<int>> cases = {
      {5, 1, 4, 2, 3}, {2, 1}, {3, 3, 1, 2, 2}, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, -1, -2, -3}, {1, 2, 3}};
  for (const auto& input : cases) {
    dlist_init(&head);
    std::vector<Item> items(input.size());
    for (size_t i = 0; i < input.size(); ++i) {
      items[i].value = input[i];
      append(items[i]);
    }
    dlist_sort(&head, greaterFirst);
    std::vector<int> expected = input;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(values(&head), expected);
    EXPECT_TRUE(ringIsConsistent(&head));
  }
}

TEST_F(ListTest, SortingEmptyOrSingleListsNeverAsks) {
  calls = 0;
  dlist_sort(&head, countingPredicate);
  Item only{{}, 7};
  append(only);
  dlist_sort(&head, countingPredicate);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(values(&head), std::vector<int>{7});
}

TEST_F(ListTest, LockedTwinsWithoutALockBehaveLikeThePlainOperations) {
  CountingAllocator allocator = makeAllocator();
  for (int v : {5, 1, 4}) dlist_add_s(&allocator.ops, nullptr, &head, &v, sizeof v);
  dlist_sort_s(nullptr, &head, greaterFirst);
  EXPECT_EQ(values(&head), (std::vector<int>{1, 4, 5}));
  dlist_node* first = dlist_unlink_s(nullptr, head.next);
  dlist_relink_s(nullptr, head.prev, first, &head);
  EXPECT_EQ(values(&head), (std::vector<int>{4, 5, 1}));
  for (int i = 0; i < 3; ++i) {
    int v = 0;
    dlist_remove_s(&allocator.ops, nullptr, &head, &v, sizeof v);
  }
  EXPECT_EQ(allocator.live, 0);
  EXPECT_EQ(dlist_acquire_lock(nullptr, 1), 0);
  dlist_destroy_lock(nullptr);
}

TEST_F(ListTest, LockedAddsFromManyThreadsLoseNothing) {
  CountingAllocator allocator = makeAllocator();
  dlist_lock* lock = dlist_create_lock();
  ASSERT_NE(lock, nullptr);
  std::atomic<int> ignored{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        const int v = t * 1000 + i;
        if (dlist_add_s(&allocator.ops, lock, &head, &v, sizeof v) == nullptr) ++ignored;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(values(&head).size(), 2000U);
  EXPECT_TRUE(ringIsConsistent(&head));
  while (head.next != &head) {
    int v;
    dlist_remove_s(&allocator.ops, lock, &head, &v, sizeof v);
  }
  dlist_destroy_lock(lock);
  EXPECT_EQ(allocator.live, 0);
  EXPECT_EQ(ignored.load(), 0);
}

}  // namespace
