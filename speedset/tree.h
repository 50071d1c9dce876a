// The speed test's workload: a binary search tree of pseudo-random numbers on the heap,
// printed in ascending order and freed on the way.
#pragma once
#include <cstdint>

struct TreeNode {
  uint16_t number;
  TreeNode* left;   // smaller numbers
  TreeNode* right;  // equal or larger numbers
};

constexpr int16_t TreeNumberCount = 5000;
constexpr uint16_t TreeNumberBound = 30000;  // numbers run from 0 to 29999

extern TreeNode* Root;
extern int16_t Counter;  // the numbers drawn so far, 2 to 5000 while the tree grows

// A node on the heap holding the number, both links empty (run-time error 203 without room).
TreeNode* NewTreeNode(uint16_t number);
// Adds a node for the number under Root: smaller numbers go left, equal and larger ones right.
void TreeInsert(uint16_t number);
// Writes the subtree's numbers in ascending order, one a line at the console's cursor, and
// frees each node after its right subtree.
void TreePrintAndFree(TreeNode* node);
// Draws the 5000 numbers from the random generator and builds the tree from them.
void BuildTree();
