/*
 * Grows an unbalanced binary search tree from pseudo-random numbers, then prints and frees it in
 * one in-order walk. BuildTree makes the root and TreeInsert hangs the other nodes below it.
 */
#include "speedset/tree.h"

#include <new>

#include "common/number_text.h"
#include "common/random.h"
#include "runtime/console.h"
#include "runtime/heap.h"

TreeNode* Root = nullptr;
int16_t Counter = 0;

TreeNode* NewTreeNode(uint16_t number) {
  return new (GetMem(sizeof(TreeNode))) TreeNode{number, nullptr, nullptr};
}

void TreeInsert(uint16_t number) {
  TreeNode* const node = NewTreeNode(number);
  if (Root == nullptr) {
    Root = node;
    return;
  }
  TreeNode* parent = Root;
  for (;;) {
    // A reference to the child pointer itself, so assigning to it attaches the node.
    TreeNode*& link = number < parent->number ? parent->left : parent->right;
    if (link == nullptr) {
      link = node;
      return;
    }
    parent = link;
  }
}

void TreePrintAndFree(TreeNode* node) {
  if (node->left != nullptr) TreePrintAndFree(node->left);
  ConsoleWriteLn(NumberText(node->number));
  if (node->right != nullptr) TreePrintAndFree(node->right);
  FreeMem(reinterpret_cast<uint8_t*>(node), sizeof(TreeNode));
}

void BuildTree() {
  Root = NewTreeNode(Random(TreeNumberBound));
  // The root took the first number, so counting from 2 adds 4999 more.
  for (Counter = 2; Counter <= TreeNumberCount; ++Counter) TreeInsert(Random(TreeNumberBound));
}
