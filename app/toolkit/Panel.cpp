/*
 * A frame with its own DockLayout, an optional raised bevel, and a caption painted centred in its
 * contents. The caption is drawn on one line if it fits, else word-wrapped if the wrapped lines
 * fit, else elided. The resized signal fires after QFrame's own resize handling.
 */
#include "Panel.h"

#include <QPainter>
#include <QTextLayout>

namespace toolkit {

namespace {
constexpr int kCaptionMargin = 4;  // pixels kept free at each side of a caption
}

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

QRect Panel::CaptionArea() const { return contentsRect().adjusted(kCaptionMargin, 0, -kCaptionMargin, 0); }

QString Panel::shownCaption() const {
  const QRect area = CaptionArea();
  const QFontMetrics metrics = fontMetrics();
  // A caption that fits on one line is used as is, without line breaking.
  if (metrics.horizontalAdvance(caption_) <= area.width()) return caption_;
  // Qt's own line breaking, so that what is measured is what is drawn.
  QTextLayout layout(caption_, font());
  QTextOption option(Qt::AlignCenter);
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  QStringList lines;
  qreal height = 0;
  bool fits = true;
  layout.beginLayout();
  // Each line is laid out at the full width. A line wider than the area, as with one unbreakable
  // long word, marks the whole layout as not fitting.
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(area.width());
    fits = fits && line.naturalTextWidth() <= area.width();
    // The height adds one line spacing per line: three lines at 15 pixels need 45 pixels of area
    // height.
    height += metrics.lineSpacing();
    lines << caption_.mid(line.textStart(), line.textLength()).trimmed();
  }
  layout.endLayout();
  if (fits && height <= area.height()) return lines.join(QLatin1Char('\n'));
  // Otherwise the caption is shown as a single line, cut at the right with an ellipsis.
  return metrics.elidedText(caption_, Qt::ElideRight, area.width());
}

void Panel::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  // An empty caption leaves only the frame painted.
  if (caption_.isEmpty()) return;
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(CaptionArea(), Qt::AlignCenter, shownCaption());
}

}  // namespace toolkit
