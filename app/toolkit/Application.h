// The application object: an exception that escapes an event handler is
// shown in a message box with its text, and the program goes on.
#pragma once

#include <QApplication>

namespace toolkit {

class Application : public QApplication {
public:
  Application(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

  static void ShowException(const std::exception& error);

  // Lets the window repaint and handle input that arrived meanwhile.
  static void ProcessMessages();
};

}  // namespace toolkit
