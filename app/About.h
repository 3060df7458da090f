// The About window: product name, copyright, web addresses, and a button
// that opens the maker's web site. Fixed size.
#pragma once

#include <QDialog>

#include "toolkit/Panel.h"

class QLabel;
class QPushButton;

class TAboutForm : public QDialog {
  Q_OBJECT
public:
  explicit TAboutForm(QWidget* parent = nullptr);

  toolkit::Panel* Panel1;
  toolkit::Panel* Panel2;
  QPushButton* Button1;
  toolkit::Panel* Panel3;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLabel* Label5;
  QPushButton* Button2;
  QLabel* Label6;

public slots:
  void Button1Click();
  void Button2Click();
};

extern TAboutForm* AboutForm;
