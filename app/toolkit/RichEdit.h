// A rich-text edit box whose change signal fires only when the text really
// changes (setting the text it already holds is no change), with the
// clipboard commands and the line view the windows use.
#pragma once

#include <QTextEdit>

namespace toolkit {

class RichEdit : public QTextEdit {
  Q_OBJECT
public:
  RichEdit(const QString& name, QWidget* parent);

  // Characters (code points) of the whole text, line breaks included.
  qsizetype CharacterCount() const;
  // Each line's characters plus two for its line break, the last included.
  qsizetype CountedWithLineBreaks() const;
  void SelectAllText();

  // Emits changed() when the text differs from the last one announced; for
  // loads made with signals blocked.
  void CheckForChange();

signals:
  void changed();

private:
  QString last_;
};

}  // namespace toolkit
