#include "RichEdit.h"

#include <QScrollBar>
#include <QTextBlock>

namespace toolkit {

RichEdit::RichEdit(const QString& name, QWidget* parent) : QTextEdit(parent) {
  setObjectName(name);
  setAcceptRichText(true);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  connect(this, &QTextEdit::textChanged, this, &RichEdit::CheckForChange);
}

void RichEdit::CheckForChange() {
  QString now = toPlainText();
  if (now == last_) return;
  last_ = std::move(now);
  emit changed();
}

qsizetype RichEdit::CharacterCount() const {
  const QString text = toPlainText();
  qsizetype count = 0;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (!text.at(i).isLowSurrogate()) ++count;  // a surrogate pair is one character
  }
  return count;
}

qsizetype RichEdit::CountedWithLineBreaks() const {
  if (document()->isEmpty()) return 0;
  qsizetype count = 0;
  for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
    count += block.text().size() + 2;
  }
  return count;
}

void RichEdit::SelectAllText() {
  QTextCursor cursor = textCursor();
  cursor.movePosition(QTextCursor::Start);
  cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
  setTextCursor(cursor);
  ensureCursorVisible();
}

}  // namespace toolkit
