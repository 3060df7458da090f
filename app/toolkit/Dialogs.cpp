/*
 * Wraps the open-file dialog, web-page opening and error message boxes. Each has a module-level
 * override: a queued answer for the dialog, and a callback for the other two. Tests set these so
 * that no modal window or desktop request appears.
 */
#include "Dialogs.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

namespace toolkit {

namespace {
std::optional<QStringList> nextAnswer;
OpenDialogSettings lastSettings;
std::function<void(const QString&)> webPageOpener;
}  // namespace

QStringList ChooseFilesToOpen(QWidget* parent, const OpenDialogSettings& settings) {
  // Recorded before the queued answer is checked, so tests can see the settings even when no
  // dialog appears.
  lastSettings = settings;
  if (nextAnswer) {
    QStringList answer = *nextAnswer;
    // A queued answer is used once; the next call shows a real dialog unless another answer is
    // queued.
    nextAnswer.reset();
    return answer;
  }
  QFileDialog dialog(parent, settings.title, settings.initialFolder);
  dialog.setNameFilters(settings.filters);
  dialog.setDefaultSuffix(settings.defaultSuffix);
  dialog.setFileMode(settings.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setSizeGripEnabled(true);
  // A rejected dialog yields an empty list, the same result as a cancel queued by a test.
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

void SetNextDialogAnswer(const QStringList& files) { nextAnswer = files; }

const OpenDialogSettings& LastDialogSettings() { return lastSettings; }

void OpenWebPage(const QString& address) {
  if (webPageOpener) {
    webPageOpener(address);
  } else {
    QDesktopServices::openUrl(QUrl(address));
  }
}

void SetWebPageOpener(std::function<void(const QString&)> opener) { webPageOpener = std::move(opener); }

}  // namespace toolkit

#include <QApplication>
#include <QMessageBox>

namespace toolkit {

namespace {
std::function<void(const QString&)> errorMessageSink;
}

void ShowErrorMessage(QWidget* parent, const QString& message) {
  if (errorMessageSink) {
    errorMessageSink(message);
  } else {
    QMessageBox::critical(parent, QApplication::applicationDisplayName(), message);
  }
}

void SetErrorMessageSink(std::function<void(const QString&)> sink) { errorMessageSink = std::move(sink); }

}  // namespace toolkit
