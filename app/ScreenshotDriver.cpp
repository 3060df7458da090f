// Drives the real windows the way a person would for the README's pictures:
// opens the default modules, loads a sample text, identifies it, and saves
// the main window as a PNG; then, when asked, does the same with a second
// sample in a window at its least size. Run it under a real X server
// (xvfb-run).
//
// usage: corvala-langid-screenshot SAMPLE.txt OUTPUT.png [NARROW-SAMPLE.txt NARROW-OUTPUT.png]
#include <QApplication>
#include <QIcon>
#include <QListWidget>
#include <QTimer>
#include <cstdio>

#include "About.h"
#include "Help.h"
#include "Main.h"
#include "toolkit/Application.h"
#include "toolkit/Dialogs.h"

namespace {

constexpr int kSettleMilliseconds = 500;  // for the window manager and the repaint after a resize

void LoadAndIdentify(const QString& sample) {
  toolkit::SetNextDialogAnswer({sample});
  MainForm->OpenTextFile1->trigger();
  MainForm->ListBox1->setCurrentRow(0);
  MainForm->IdentifyLanguage1->trigger();
}

}  // namespace

int main(int argc, char** argv) {
  toolkit::Application application(argc, argv);
  if (argc != 3 && argc != 5) {
    std::fprintf(stderr, "usage: %s SAMPLE.txt OUTPUT.png [NARROW-SAMPLE.txt NARROW-OUTPUT.png]\n", argv[0]);
    return 2;
  }
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/corvala-langid.png")));
  MainForm = new TMainForm;
  HelpForm = new THelpForm(MainForm);
  AboutForm = new TAboutForm(MainForm);
  MainForm->resize(760, 520);
  MainForm->show();
  int status = 0;
  auto save = [&status](const char* path) {
    if (!MainForm->grab().save(QString::fromLocal8Bit(path))) {
      std::fprintf(stderr, "cannot write %s\n", path);
      status = 1;
    }
  };
  QTimer::singleShot(300, [&] {
    MainForm->Button5Click();
    LoadAndIdentify(QString::fromLocal8Bit(argv[1]));
    QTimer::singleShot(kSettleMilliseconds, [&] {
      save(argv[2]);
      if (argc == 3) {
        application.quit();
        return;
      }
      MainForm->resize(MainForm->minimumSize());
      LoadAndIdentify(QString::fromLocal8Bit(argv[3]));
      QTimer::singleShot(kSettleMilliseconds, [&] {
        save(argv[4]);
        application.quit();
      });
    });
  });
  application.exec();
  delete MainForm;
  return status;
}
