/*
 * Lays out a panel's children. Each entry holds an item, a side and a strip size. setGeometry cuts
 * strips off a shrinking free rectangle, side by side, and fill entries then take what remains.
 * Items added through addItem become fill entries of size zero. The layout deletes its items when
 * it is destroyed; the widgets stay with their parent.
 */
#include "DockLayout.h"

#include <QWidget>

namespace toolkit {

DockLayout::DockLayout(QWidget* parent) : QLayout(parent) {
  setContentsMargins(0, 0, 0, 0);
  setSpacing(0);
}

DockLayout::~DockLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void DockLayout::addDocked(QWidget* widget, Dock dock, int size) {
  // addChildWidget makes the widget a child of the layout's parent widget.
  addChildWidget(widget);
  entries_.append({new QWidgetItem(widget), dock, size});
  invalidate();
}

int DockLayout::stripSize(QWidget* widget) const {
  for (const Entry& e : entries_) {
    if (e.item->widget() == widget) return e.size;
  }
  return 0;
}

// Every entry for the widget takes the new size; an unknown widget changes nothing but still
// causes a relayout.
void DockLayout::setStripSize(QWidget* widget, int size) {
  for (Entry& e : entries_) {
    if (e.item->widget() == widget) e.size = size;
  }
  invalidate();
}

void DockLayout::addItem(QLayoutItem* item) { entries_.append({item, Dock::Fill, 0}); }

QLayoutItem* DockLayout::itemAt(int index) const {
  return index >= 0 && index < entries_.size() ? entries_[index].item : nullptr;
}

QLayoutItem* DockLayout::takeAt(int index) {
  if (index < 0 || index >= entries_.size()) return nullptr;
  return entries_.takeAt(index).item;
}

int DockLayout::count() const { return static_cast<int>(entries_.size()); }

// Only strip sizes count, not fill entries or children's own hints: top strips of 20 and 30 give a
// hint of 0 by 50.
QSize DockLayout::sizeHint() const {
  int width = 0;
  int height = 0;
  for (const Entry& e : entries_) {
    if (e.dock == Dock::Top || e.dock == Dock::Bottom) height += e.size;
    if (e.dock == Dock::Left || e.dock == Dock::Right) width += e.size;
  }
  return {width, height};
}

QSize DockLayout::minimumSize() const { return {0, 0}; }

void DockLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  // free shrinks with each strip. For example, a rect at 0,0 of 400x300 with a top strip of 20
  // leaves free starting at y 20, with height 280.
  QRect free = rect;
  QList<QPair<QLayoutItem*, QRect>> placed;
  const Dock order[] = {Dock::Top, Dock::Bottom, Dock::Left, Dock::Right, Dock::Fill};
  for (Dock side : order) {
    for (const Entry& e : entries_) {
      // Hidden children take no strip, so their space goes to the entries after them.
      if (e.dock != side || e.item->isEmpty()) continue;
      QRect area;
      switch (side) {
        case Dock::Top:
          // Each strip is capped at the space left, so once free is used up, later strips get zero
          // height.
          area = QRect(free.left(), free.top(), free.width(), std::min(e.size, free.height()));
          free.setTop(area.bottom() + 1);
          break;
        case Dock::Bottom:
          area = QRect(free.left(), free.bottom() + 1 - std::min(e.size, free.height()), free.width(),
                       std::min(e.size, free.height()));
          free.setBottom(area.top() - 1);
          break;
        case Dock::Left:
          area = QRect(free.left(), free.top(), std::min(e.size, free.width()), free.height());
          free.setLeft(area.right() + 1);
          break;
        case Dock::Right:
          area = QRect(free.right() + 1 - std::min(e.size, free.width()), free.top(),
                       std::min(e.size, free.width()), free.height());
          free.setRight(area.left() - 1);
          break;
        case Dock::Fill:
          // Several fill entries would each get the whole remaining area, overlapping one another.
          area = free;
          break;
      }
      placed.append({e.item, area});
    }
  }
  // Applied from the filling child back to the first strip, so that a
  // strip's resize handler already sees where everything after it stands
  // (the text buttons follow the text window, the help window's Close button
  // its right margin). A docked child fills its strip whatever its hints.
  for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
    if (QWidget* widget = it->first->widget()) {
      widget->setGeometry(it->second);
    } else {
      it->first->setGeometry(it->second);
    }
  }
}

}  // namespace toolkit
