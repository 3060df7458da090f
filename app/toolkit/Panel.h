// A panel: a frame whose docked children follow a DockLayout, with a resize
// signal for handlers that place undocked children.
#pragma once

#include <QFrame>

#include "DockLayout.h"

namespace toolkit {

class Panel : public QFrame {
  Q_OBJECT
public:
  enum class Bevel { None, Raised };
  Panel(const QString& name, QWidget* parent, Bevel bevel = Bevel::None);

  DockLayout* dockLayout() const { return layout_; }
  void dock(QWidget* child, Dock dock, int size = 0) { layout_->addDocked(child, dock, size); }

  // A caption drawn centred, as a panel's caption is. One too wide for the
  // panel is wrapped at blanks when the lines fit its height, and otherwise
  // shortened at its end with an ellipsis, so that its start always shows.
  void setCaption(const QString& caption);
  QString caption() const { return caption_; }
  // The caption as drawn at the panel's present size: wrapped lines joined
  // by "\n", or the shortened text.
  QString shownCaption() const;

signals:
  void resized();

protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  QRect CaptionArea() const;

  DockLayout* layout_;
  QString caption_;
};

}  // namespace toolkit
