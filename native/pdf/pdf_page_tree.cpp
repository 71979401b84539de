#include <string.h>

#include <algorithm>
#include <new>
#include <vector>

#include "native/pdf/pdf_document.h"

namespace {

constexpr int kRootObject = 2;

i2pdf_tree_node* newNode(int object, int kind) {
  auto* node = static_cast<i2pdf_tree_node*>(ec.allocate(&ec, sizeof(i2pdf_tree_node)));
  if (node == nullptr) return nullptr;
  memset(node, 0, sizeof *node);
  dlist_init(&node->links);
  node->object = object;
  node->kind = kind;
  return node;
}

void adopt(i2pdf_tree_node* parent, i2pdf_tree_node* kid) {
  parent->kids[parent->kid_count++] = kid->object;
  parent->page_count += kid->page_count;
  kid->parent = parent;
}

void releaseTree(i2pdf_doc* doc) {
  while (doc->tree_nodes.next != &doc->tree_nodes) ec.free(&ec, dlist_unlink(doc->tree_nodes.next));
}

int buildTree(i2pdf_doc* doc, int next_number) {
  auto failed = [doc] {
    releaseTree(doc);
    i2pdf_fail(doc, I2PDF_ERR_NOMEM, I2PDF_STEP_PAGE_TREE_MEMORY);
    return 0;
  };
  i2pdf_tree_node* root = newNode(kRootObject, 2);
  if (root == nullptr) return failed();

  if (doc->page_count <= PAGE_TREE_FANOUT) {
    for (dlist_node* node = doc->pages.next; node != &doc->pages; node = node->next) {
      auto* page = reinterpret_cast<i2pdf_page*>(node);
      root->kids[root->kid_count++] = page->page_object;
      page->parent_object = kRootObject;
    }
    root->page_count = doc->page_count;
    dlist_relink(&doc->tree_nodes, &root->links, doc->tree_nodes.next);
    return next_number;
  }

  root->kind = 1;
  // The root goes in first so that a failure below releases it with the rest.
  dlist_relink(&doc->tree_nodes, &root->links, doc->tree_nodes.next);
  std::vector<i2pdf_tree_node*> level;
  i2pdf_tree_node* leaf = nullptr;
  for (dlist_node* node = doc->pages.next; node != &doc->pages; node = node->next) {
    if (leaf == nullptr || leaf->kid_count == PAGE_TREE_FANOUT) {
      leaf = newNode(next_number++, 2);
      if (leaf == nullptr) return failed();
      dlist_relink(doc->tree_nodes.prev, &leaf->links, &doc->tree_nodes);
      level.push_back(leaf);
    }
    auto* page = reinterpret_cast<i2pdf_page*>(node);
    leaf->kids[leaf->kid_count++] = page->page_object;
    ++leaf->page_count;
    page->parent_object = leaf->object;
  }

  while (level.size() > PAGE_TREE_FANOUT) {
    std::vector<i2pdf_tree_node*> upper;
    dlist_node* levelStart = &level.front()->links;
    for (size_t i = 0; i < level.size(); ++i) {
      if (i % PAGE_TREE_FANOUT == 0) {
        i2pdf_tree_node* parent = newNode(next_number++, 1);
        if (parent == nullptr) return failed();
        dlist_relink(levelStart->prev, &parent->links, levelStart);
        upper.push_back(parent);
      }
      adopt(upper.back(), level[i]);
    }
    level = std::move(upper);
  }
  for (i2pdf_tree_node* kid : level) adopt(root, kid);
  return next_number;
}

}  // namespace

extern "C" {

// Answers the next free object number, or 0 with I2PDF_ERR_NOMEM recorded.
int build_page_tree(i2pdf_doc* doc, int next_number) {
  try {
    return buildTree(doc, next_number);
  } catch (const std::bad_alloc&) {
    free_page_tree(doc);
    i2pdf_fail(doc, I2PDF_ERR_NOMEM, I2PDF_STEP_PAGE_TREE_MEMORY);
    return 0;
  }
}

void free_page_tree(i2pdf_doc* doc) { releaseTree(doc); }

int write_page_tree(i2pdf_doc* doc) {
  for (dlist_node* link = doc->tree_nodes.next; link != &doc->tree_nodes; link = link->next) {
    auto* node = reinterpret_cast<i2pdf_tree_node*>(link);
    node->offset = pdf_tell(doc);
    if (node->parent == nullptr) doc->pages_offset = node->offset;
    int status = pdf_printf(doc, I2PDF_STEP_PAGE_TREE, "%d 0 obj\n", node->object);
    if (status == 0) {
      status = node->parent == nullptr
                   ? pdf_printf(doc, I2PDF_STEP_PAGE_TREE, "<</Type/Pages/Kids [ ")
                   : pdf_printf(doc, I2PDF_STEP_PAGE_TREE, "<</Type/Pages/Parent %d 0 R/Kids [ ", node->parent->object);
    }
    for (int i = 0; i < node->kid_count && status == 0; ++i) {
      status = pdf_printf(doc, I2PDF_STEP_PAGE_TREE, "%d 0 R ", node->kids[i]);
    }
    if (status == 0) status = pdf_printf(doc, I2PDF_STEP_PAGE_TREE, "] /Count %d>>\nendobj\n", node->page_count);
    if (status != 0) return status;
  }
  return 0;
}

int write_page_tree_xref(i2pdf_doc* doc) try {
  std::vector<const i2pdf_tree_node*> nodes;
  for (dlist_node* link = doc->tree_nodes.next; link != &doc->tree_nodes; link = link->next) {
    auto* node = reinterpret_cast<const i2pdf_tree_node*>(link);
    if (node->parent != nullptr) nodes.push_back(node);
  }
  std::sort(nodes.begin(), nodes.end(), [](auto* a, auto* b) { return a->object < b->object; });
  for (const i2pdf_tree_node* node : nodes) {
    if (write_xref_entry(doc, I2PDF_STEP_XREF, node->offset) != 0) return I2PDF_ERR_WRITE;
  }
  return 0;
} catch (const std::bad_alloc&) {
  return i2pdf_fail(doc, I2PDF_ERR_NOMEM, I2PDF_STEP_XREF);
}

}  // extern "C"
