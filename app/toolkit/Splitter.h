// A splitter docked beside a panel: dragging it changes that panel's width,
// within limits that keep both sides usable.
#pragma once

#include <QWidget>

#include "DockLayout.h"

namespace toolkit {

class Splitter : public QWidget {
  Q_OBJECT
public:
  Splitter(const QString& name, QWidget* parent, DockLayout* layout, QWidget* resized);

  // The least width of the resized panel and of what is left beside it.
  void setLimits(int resizedMinimum, int restMinimum);

signals:
  void moved();

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

private:
  DockLayout* layout_;
  QWidget* resized_;
  int resizedMinimum_;
  int restMinimum_;
  int pressX_ = 0;
  int startWidth_ = 0;
};

}  // namespace toolkit
