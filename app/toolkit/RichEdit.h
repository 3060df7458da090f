// A rich-text edit box for the windows' text window: its change signal fires
// when the content changes (an empty box cleared again is no change), its
// counts read the document's own figures so that no keystroke copies the
// text, Tab and Shift+Tab move the focus on (Ctrl+Tab types a tab), clearing
// can be undone, and files dropped on it are handed to the window instead of
// being inserted as addresses.
#pragma once

#include <QStringList>
#include <QTextEdit>
#include <string_view>

namespace toolkit {

class RichEdit : public QTextEdit {
  Q_OBJECT
public:
  RichEdit(const QString& name, QWidget* parent);

  // Characters of the whole text as the document counts them (UTF-16 units,
  // a line break counting one).
  qsizetype CharacterCount() const;
  // Each line's characters plus two for its line break, the last included.
  qsizetype CountedWithLineBreaks() const;
  void SelectAllText();
  // Empties the box as one step of its undo history.
  void ClearUndoably();
  // Replaces the content with plain UTF-8 text, read in pieces so that the
  // text is never held whole a second time beside the document; the change
  // is announced once. The undo history starts afresh, as after setPlainText.
  void LoadPlainText(std::string_view utf8);
  // For loads built apart from the box, so that nothing is laid out piece
  // by piece: a new empty document set up like the box's own (undo off while
  // it is filled), and the call that puts a filled one in the old one's place
  // and announces the change once.
  QTextDocument* NewDocument();
  void TakeDocument(QTextDocument* filled);

  // Emits changed() when the content differs from the last one announced;
  // for loads made with signals blocked.
  void CheckForChange();

signals:
  void changed();
  // Local files dropped on the box, in the order the drop lists them.
  void filesDropped(const QStringList& paths);

protected:
  void keyPressEvent(QKeyEvent* event) override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;

private:
  qsizetype lastCount_ = 0;
};

// The local files a drag carries; empty when it carries anything else.
QStringList LocalFiles(const QMimeData* data);

}  // namespace toolkit
