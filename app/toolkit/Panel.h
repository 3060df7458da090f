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

  // A caption drawn centred, as a panel's caption is.
  void setCaption(const QString& caption);
  QString caption() const { return caption_; }

signals:
  void resized();

protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  DockLayout* layout_;
  QString caption_;
};

}  // namespace toolkit
