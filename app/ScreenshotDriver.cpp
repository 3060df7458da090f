// Drives the real windows the way a person would for the README's picture:
// opens the default modules, loads a sample text, identifies it, and saves
// the main window as a PNG. Run it under a real X server (xvfb-run).
//
// usage: corvala-langid-screenshot SAMPLE.txt OUTPUT.png
#include <QApplication>
#include <QListWidget>
#include <QTimer>
#include <cstdio>

#include "About.h"
#include "Help.h"
#include "Main.h"
#include "toolkit/Application.h"
#include "toolkit/Dialogs.h"

int main(int argc, char** argv) {
  toolkit::Application application(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SAMPLE.txt OUTPUT.png\n", argv[0]);
    return 2;
  }
  const QString sample = QString::fromLocal8Bit(argv[1]);
  const QString output = QString::fromLocal8Bit(argv[2]);
  MainForm = new TMainForm;
  HelpForm = new THelpForm(MainForm);
  AboutForm = new TAboutForm(MainForm);
  MainForm->resize(760, 520);
  MainForm->show();
  int status = 1;
  QTimer::singleShot(300, [&] {
    MainForm->Button5Click();
    toolkit::SetNextDialogAnswer({sample});
    MainForm->OpenTextFile1Click();
    MainForm->ListBox1->setCurrentRow(0);
    MainForm->Button4Click();
    QTimer::singleShot(500, [&] {
      status = MainForm->grab().save(output) ? 0 : 1;
      application.quit();
    });
  });
  application.exec();
  delete MainForm;
  return status;
}
