#include "Panel.h"

#include <QPainter>

namespace toolkit {

Panel::Panel(const QString& name, QWidget* parent, Bevel bevel) : QFrame(parent), layout_(new DockLayout(this)) {
  setObjectName(name);
  if (bevel == Bevel::Raised) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
  }
}

void Panel::setCaption(const QString& caption) {
  caption_ = caption;
  update();
}

void Panel::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  emit resized();
}

void Panel::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (caption_.isEmpty()) return;
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(contentsRect(), Qt::AlignCenter, caption_);
}

}  // namespace toolkit
