// The help window: fixed instructions in a text box, and a Close button kept
// level with the text box's right edge.
#pragma once

#include <QDialog>

#include "toolkit/Panel.h"

class QPlainTextEdit;
class QPushButton;

class THelpForm : public QDialog {
  Q_OBJECT
public:
  explicit THelpForm(QWidget* parent = nullptr);

  toolkit::Panel* Panel1;
  toolkit::Panel* Panel2;
  toolkit::Panel* Panel3;
  toolkit::Panel* Panel4;
  QPlainTextEdit* Memo1;
  QPushButton* Button1;

  // The help text, line by line.
  static QStringList HelpLines();

public slots:
  void Panel1Resize();
  void Button1Click();
};

extern THelpForm* HelpForm;
