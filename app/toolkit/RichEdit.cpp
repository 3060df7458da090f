/*
 * Wraps QTextEdit so that every textChanged passes through CheckForChange, which emits changed()
 * unless the box was empty and is empty again. Bulk loads are built in a separate document:
 * NewDocument makes it, the caller fills it, and TakeDocument swaps it in with signals blocked and
 * then calls CheckForChange once. Drops are sorted by LocalFiles: local files leave as
 * filesDropped, and anything else is inserted by QTextEdit.
 */
#include "RichEdit.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QTextBlock>
#include <QPointer>
#include <QTextDocument>
#include <QUrl>
#include <algorithm>

namespace toolkit {

RichEdit::RichEdit(const QString& name, QWidget* parent) : QTextEdit(parent) {
  setObjectName(name);
  setAcceptRichText(true);
  setTabChangesFocus(true);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  connect(this, &QTextEdit::textChanged, this, &RichEdit::CheckForChange);
}

void RichEdit::CheckForChange() {
  const qsizetype count = CharacterCount();
  if (count == 0 && lastCount_ == 0) return;  // an empty box emptied again
  lastCount_ = count;
  emit changed();
}

qsizetype RichEdit::CharacterCount() const {
  // For "ab" the document reports 3, so this returns 2.
  return document()->characterCount() - 1;  // the document counts its closing paragraph mark
}

qsizetype RichEdit::CountedWithLineBreaks() const {
  // Without this, an empty document's single block of length 1 would count 2.
  if (document()->isEmpty()) return 0;
  // Example: blocks "ab" and "cd" have length 3 each, giving 4 + 4 = 8.
  qsizetype count = 0;
  // A block's length includes its paragraph mark: one more gives two per break.
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) count += block.length() + 1;
  return count;
}

void RichEdit::SelectAllText() {
  QTextCursor cursor = textCursor();
  cursor.movePosition(QTextCursor::Start);
  cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  setTextCursor(cursor);
  ensureCursorVisible();
}

void RichEdit::ClearUndoably() {
  if (document()->isEmpty()) return;
  // A cursor's removal is recorded in the undo history as one step.
  QTextCursor cursor(document());
  cursor.select(QTextCursor::Document);
  cursor.removeSelectedText();
  // Resets the typing format to the default, so new text does not take on the removed text's
  // format.
  setCurrentCharFormat(QTextCharFormat());
}

void RichEdit::LoadPlainText(std::string_view utf8) {
  constexpr std::size_t kPiece = 1 << 20;
  QTextDocument* loaded = NewDocument();
  QTextCursor cursor(loaded);
  while (!utf8.empty()) {
    std::size_t size = std::min(kPiece, utf8.size());
    // A piece ends before a character's continuation bytes and never
    // between the two halves of a CR LF line break.
    while (size < utf8.size() && size > 1 &&
           ((static_cast<unsigned char>(utf8[size]) & 0xC0) == 0x80 || utf8[size - 1] == '\r')) {
      --size;
    }
    // Each piece holds whole characters, so fromUtf8 never sees a split sequence.
    cursor.insertText(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(size)));
    utf8.remove_prefix(size);
  }
  TakeDocument(loaded);
}

QTextDocument* RichEdit::NewDocument() {
  auto* fresh = new QTextDocument(this);
  fresh->setDefaultFont(document()->defaultFont());
  fresh->setDefaultTextOption(document()->defaultTextOption());
  fresh->setDocumentMargin(document()->documentMargin());
  // Undo is off while the document is filled, so the loaded text does not become undoable steps;
  // TakeDocument turns it back on.
  fresh->setUndoRedoEnabled(false);
  return fresh;
}

void RichEdit::TakeDocument(QTextDocument* filled) {
  filled->setUndoRedoEnabled(true);
  // The editor deletes a document of its own; one it was given is ours.
  const QPointer<QTextDocument> old = document();
  // Blocked so that the swap's own textChanged does not reach CheckForChange; the single call
  // below announces the load.
  blockSignals(true);
  setDocument(filled);
  blockSignals(false);
  // QPointer is null here if setDocument already deleted the old document, so it is never deleted
  // twice.
  if (old && old->parent() == this) delete old.data();
  CheckForChange();
}

void RichEdit::keyPressEvent(QKeyEvent* event) {
  // Only Ctrl alone counts: Ctrl+Shift+Tab goes on to QTextEdit.
  if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::ControlModifier) {
    insertPlainText(QStringLiteral("\t"));
    return;
  }
  QTextEdit::keyPressEvent(event);
}

bool RichEdit::canInsertFromMimeData(const QMimeData* source) const {
  return !LocalFiles(source).isEmpty() || QTextEdit::canInsertFromMimeData(source);
}

void RichEdit::insertFromMimeData(const QMimeData* source) {
  const QStringList files = LocalFiles(source);
  if (files.isEmpty()) {
    QTextEdit::insertFromMimeData(source);
  } else {
    emit filesDropped(files);
  }
}

QStringList LocalFiles(const QMimeData* data) {
  QStringList files;
  if (data == nullptr || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    // A single non-local URL makes the whole drop ordinary content.
    if (!url.isLocalFile()) return {};
    files << url.toLocalFile();
  }
  return files;
}

}  // namespace toolkit
