// The desktop application: the main window first, then the help and about
// windows, and the message loop until the main window closes.
#include <QApplication>
#include <QIcon>
#include <exception>

#include "About.h"
#include "Help.h"
#include "Main.h"
#include "toolkit/Application.h"

int main(int argc, char** argv) {
  toolkit::Application application(argc, argv);
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/corvala-langid.png")));
  QGuiApplication::setDesktopFileName(QStringLiteral("corvala-langid-app"));
  try {
    MainForm = new TMainForm;
    HelpForm = new THelpForm(MainForm);
    AboutForm = new TAboutForm(MainForm);
    MainForm->show();
    application.exec();
  } catch (const std::exception& error) {
    toolkit::Application::ShowException(error);
  }
  delete MainForm;  // its destruction deletes the identifier; the two windows are its children
  MainForm = nullptr;
  HelpForm = nullptr;
  AboutForm = nullptr;
  return 0;
}
