/*
 * Builds the tree of random numbers on a fresh test machine and checks its shape, its printed
 * order and that its nodes go back to the heap. A fixed seed makes the draws repeatable, so exact
 * counts and a depth can be expected. The tests share the global Root: BuildTree and TreeInsert
 * hang nodes on it, Walk reads them in order, and TreePrintAndFree ends a tree before Root is
 * cleared.
 */
#include "speedset/tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "common/random.h"
#include "runtime/console.h"
#include "runtime/heap.h"
#include "tests/speedset/screen_cells.h"
#include "tests/support/test_support.h"

namespace {

class TreeTest : public ::testing::Test {
 protected:
  // Root is global and outlives a test, and drawing moves the seed on, so both are set again here.
  void SetUp() override {
    StartTestMachine();
    RandSeed = 0;
    Root = nullptr;
  }
};

// Visits in order: left side, node, right side. Callers pass depth 1 for the root, so deepest
// counts the nodes on the longest path, not its links.
void Walk(const TreeNode* node, int depth, std::vector<uint16_t>& numbers, int& deepest) {
  if (node == nullptr) return;
  deepest = std::max(deepest, depth);
  Walk(node->left, depth + 1, numbers, deepest);
  numbers.push_back(node->number);
  Walk(node->right, depth + 1, numbers, deepest);
}

TEST_F(TreeTest, EveryRunDrawsTheSameNumbers) {
  const uint16_t first[] = {0, 2056, 26429, 13276, 17886, 14017, 20885, 10603, 24395, 27896};
  for (uint16_t expected : first) EXPECT_EQ(Random(TreeNumberBound), expected);
}

TEST_F(TreeTest, WorkloadTreeHoldsAllNumbersInOrder) {
  const uint32_t freeBefore = MemAvail();
  BuildTree();
  ASSERT_NE(Root, nullptr);
  EXPECT_EQ(Root->number, 0);
  // 0 is drawn first and becomes the root. No unsigned number is smaller and an equal one goes
  // right, so nothing can hang on its left.
  EXPECT_EQ(Root->left, nullptr);
  std::vector<uint16_t> numbers;
  int deepest = 0;
  Walk(Root, 1, numbers, deepest);
  EXPECT_EQ(numbers.size(), 5000u);
  EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
  EXPECT_EQ(std::set<uint16_t>(numbers.begin(), numbers.end()).size(), 4604u);
  EXPECT_EQ(deepest, 29);
  EXPECT_LE(numbers.back(), 29999);

  Window(1, 1, 20, 25);
  TreePrintAndFree(Root);
  Root = nullptr;
  EXPECT_EQ(MemAvail(), freeBefore);  // every node freed
  // The last lines of the window show the largest numbers, the cursor on an empty last line.
  EXPECT_EQ(ScreenText(1, 5, 24), std::to_string(numbers.back()));
  // The 5000 numbers end at index 4999, so 4998 is the one printed just above the largest.
  EXPECT_EQ(ScreenText(1, 5, 23), std::to_string(numbers[4998]));
  EXPECT_EQ(ScreenText(1, 5, 25), "     ");
}

TEST_F(TreeTest, EqualNumbersGoRightAndPrintInTheOrderDrawn) {
  const uint32_t freeBefore = MemAvail();
  for (uint16_t number : {5, 3, 5, 8, 5, 3}) TreeInsert(number);
  ASSERT_NE(Root, nullptr);
  EXPECT_EQ(Root->number, 5);
  ASSERT_NE(Root->left, nullptr);
  EXPECT_EQ(Root->left->number, 3);
  ASSERT_NE(Root->left->right, nullptr);  // the second 3
  EXPECT_EQ(Root->left->right->number, 3);
  ASSERT_NE(Root->right, nullptr);  // the second 5
  EXPECT_EQ(Root->right->number, 5);
  ASSERT_NE(Root->right->right, nullptr);
  EXPECT_EQ(Root->right->right->number, 8);
  ASSERT_NE(Root->right->right->left, nullptr);  // the third 5, after the second
  EXPECT_EQ(Root->right->right->left->number, 5);

  Window(1, 1, 80, 25);
  ClrScr();
  TreePrintAndFree(Root);
  Root = nullptr;
  const char* lines[] = {"3", "3", "5", "5", "5", "8", " "};
  for (int row = 1; row <= 7; ++row) EXPECT_EQ(ScreenText(1, 1, row), lines[row - 1]) << row;
  EXPECT_EQ(WhereY(), 7);
  EXPECT_EQ(MemAvail(), freeBefore);
}

TEST_F(TreeTest, NewNodeHasEmptyLinks) {
  TreeNode* node = NewTreeNode(29999);
  EXPECT_EQ(node->number, 29999);
  EXPECT_EQ(node->left, nullptr);
  EXPECT_EQ(node->right, nullptr);
  Root = node;
  TreePrintAndFree(Root);
  Root = nullptr;
}

}  // namespace
