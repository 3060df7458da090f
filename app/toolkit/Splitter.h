// A splitter docked beside a panel: dragging it changes that panel's width.
#pragma once

#include <QWidget>

#include "DockLayout.h"

namespace toolkit {

class Splitter : public QWidget {
public:
  Splitter(const QString& name, QWidget* parent, DockLayout* layout, QWidget* resized);

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

private:
  DockLayout* layout_;
  QWidget* resized_;
  int pressX_ = 0;
  int startWidth_ = 0;
};

}  // namespace toolkit
