// Docked placement of a panel's children: children docked to the top,
// bottom, left or right take a strip of their fixed size from what is left,
// in that order of sides and, within a side, in the order they were added;
// the one docked to fill takes the rest.
// Children that are not docked keep the positions they are given.
#pragma once

#include <QLayout>
#include <QList>

namespace toolkit {

enum class Dock { Top, Bottom, Left, Right, Fill };

class DockLayout : public QLayout {
public:
  explicit DockLayout(QWidget* parent);
  ~DockLayout() override;

  // `size` is the strip's height (top, bottom) or width (left, right).
  void addDocked(QWidget* widget, Dock dock, int size = 0);
  // The strip size of a docked child (a splitter changes it).
  int stripSize(QWidget* widget) const;
  void setStripSize(QWidget* widget, int size);

  void addItem(QLayoutItem* item) override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  int count() const override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  void setGeometry(const QRect& rect) override;

private:
  struct Entry {
    QLayoutItem* item;
    Dock dock;
    int size;
  };
  QList<Entry> entries_;
};

}  // namespace toolkit
