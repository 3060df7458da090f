/*
 * A press records the pointer's global x and the widget's strip size. A left-button drag sets that
 * size to the start width plus the pointer's travel, clamped between resizedMinimum_ and the
 * parent's width less restMinimum_ and the splitter's width, and then emits moved().
 */
#include "Splitter.h"

#include <QMouseEvent>

namespace toolkit {

namespace {
constexpr int kDefaultMinimum = 30;
}

Splitter::Splitter(const QString& name, QWidget* parent, DockLayout* layout, QWidget* resized)
    : QWidget(parent), layout_(layout), resized_(resized), resizedMinimum_(kDefaultMinimum),
      restMinimum_(kDefaultMinimum) {
  setObjectName(name);
  setCursor(Qt::SizeHorCursor);
}

void Splitter::setLimits(int resizedMinimum, int restMinimum) {
  resizedMinimum_ = resizedMinimum;
  restMinimum_ = restMinimum;
}

void Splitter::mousePressEvent(QMouseEvent* event) {
  pressX_ = event->globalPosition().toPoint().x();
  startWidth_ = layout_->stripSize(resized_);
}

void Splitter::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton)) return;
  const int width = startWidth_ + event->globalPosition().toPoint().x() - pressX_;
  const int limit = parentWidget()->width() - restMinimum_ - this->width();
  // Example: a parent of 800, a rest of 30 and a splitter of 6 give at most 764; the max keeps the
  // bounds ordered when the parent is too narrow.
  layout_->setStripSize(resized_, std::clamp(width, resizedMinimum_, std::max(resizedMinimum_, limit)));
  emit moved();
}

}  // namespace toolkit
