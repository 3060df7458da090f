/*
 * Wraps Qt's event dispatch so that an exception thrown by any handler is reported through
 * ShowErrorMessage over the active window. The event then counts as unhandled.
 */
#include "Application.h"

#include "Dialogs.h"

namespace toolkit {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    ShowException(error);
  } catch (...) {
    ShowException(std::runtime_error("unknown error"));
  }
  return false;
}

void Application::ShowException(const std::exception& error) {
  ShowErrorMessage(activeWindow(), QString::fromUtf8(error.what()));
}

void Application::ProcessMessages() { QCoreApplication::processEvents(); }

}  // namespace toolkit
