// A list box that takes files with one suffix dropped from the desktop and
// hands their paths on; drags carrying anything else are refused.
#pragma once

#include <QListWidget>

namespace toolkit {

class FileDropList : public QListWidget {
  Q_OBJECT
public:
  // `suffix` without the dot, compared without regard to case ("lid").
  FileDropList(const QString& name, const QString& suffix, QWidget* parent);

signals:
  void filesDropped(const QStringList& paths);

protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  QStringList Accepted(const QMimeData* dragged) const;

  QString suffix_;
};

}  // namespace toolkit
