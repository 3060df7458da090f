// File-open dialogs and the desktop shell, with a way for tests to answer a
// dialog or see a shell request instead of blocking on a modal window.
#pragma once

#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace toolkit {

struct OpenDialogSettings {
  QString title;
  QStringList filters;       // "Label (*.ext)"
  QString defaultSuffix;
  QString initialFolder;     // empty: the dialog's own choice
  bool multiple = false;
};

// The chosen files, full paths; empty when the user cancels.
QStringList ChooseFilesToOpen(QWidget* parent, const OpenDialogSettings& settings);

// Tests: the next dialog returns this at once (an empty list cancels).
void SetNextDialogAnswer(const QStringList& files);
// Tests: the settings of the last dialog shown or answered.
const OpenDialogSettings& LastDialogSettings();

// Asks the desktop to open a web page, without waiting.
void OpenWebPage(const QString& address);
// Tests: receive the requests instead of the desktop.
void SetWebPageOpener(std::function<void(const QString&)> opener);

}  // namespace toolkit

namespace toolkit {

// Shows an error in a message box (tests can take the message instead).
void ShowErrorMessage(QWidget* parent, const QString& message);
void SetErrorMessageSink(std::function<void(const QString&)> sink);

}  // namespace toolkit
