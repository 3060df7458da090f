/*
 * A drop-only list that filters every drag by file suffix. Enter and move events accept the
 * proposed action only when at least one dragged local file has the wanted suffix, and a drop
 * emits just those paths.
 */
#include "FileDropList.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>

#include "RichEdit.h"

namespace toolkit {

FileDropList::FileDropList(const QString& name, const QString& suffix, QWidget* parent)
    : QListWidget(parent), suffix_(suffix) {
  setObjectName(name);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DropOnly);
}

QStringList FileDropList::Accepted(const QMimeData* dragged) const {
  QStringList accepted;
  for (const QString& path : LocalFiles(dragged)) {
    // QFileInfo::suffix is what follows the last dot, so "notes.backup.LID" matches "lid".
    if (QFileInfo(path).suffix().compare(suffix_, Qt::CaseInsensitive) == 0) accepted << path;
  }
  return accepted;
}

void FileDropList::dragEnterEvent(QDragEnterEvent* event) {
  if (Accepted(event->mimeData()).isEmpty()) {
    event->ignore();
  } else {
    event->acceptProposedAction();
  }
}

void FileDropList::dragMoveEvent(QDragMoveEvent* event) {
  if (Accepted(event->mimeData()).isEmpty()) {
    event->ignore();
  } else {
    event->acceptProposedAction();
  }
}

void FileDropList::dropEvent(QDropEvent* event) {
  const QStringList files = Accepted(event->mimeData());
  // Files with other suffixes are left out of the list without notice; only a drop with no
  // matching file is refused.
  if (files.isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  emit filesDropped(files);
}

}  // namespace toolkit
