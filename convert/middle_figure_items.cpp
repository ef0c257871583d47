/*
 * Walks the middle file's item records depth first, handing each text to its figure and recursing
 * where an item opens a child figure.
 */
#include "convert/middle_figure_items.h"

#include <memory>
#include <string>

#include "convert/middle_file.h"
#include "handover/figure_props.h"

namespace {

constexpr int kMiddleFigureMaxDepth = 64;

void AddMiddleFileItemsAt(OTEntityProperty* figure, int64_t firstItem, int depth) {
  for (int64_t item = firstItem; item != 0; item = MiddleFileNextItem(item)) {
    std::string text;
    const int type = MiddleFileGetItemText(item, &text);
    const int answer = figure->AddItemProperty(text, type);
    // Ends this level only; a parent figure's loop goes on with its next item.
    if (answer == 2) break;
    if (answer != 1) continue;
    std::unique_ptr<OTEntityProperty> child = otCreateEntityProperty(text);
    if (!child) continue;
    // At depth 63 the child is still attached, but without its items, since 64 is not below the
    // limit.
    if (depth + 1 < kMiddleFigureMaxDepth) AddMiddleFileItemsAt(child.get(), MiddleFileFirstItem(item), depth + 1);
    figure->AddChildEntity(std::move(child));
  }
}

}  // namespace

void AddMiddleFileChildItems(OTEntityProperty* figure, int64_t firstItem) {
  if (figure) AddMiddleFileItemsAt(figure, firstItem, 0);
}
