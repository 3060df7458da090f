// Two-part hints, "short|long": the short part is a control's tooltip, the
// long part is status-line help. The application's current hint follows the
// control under the pointer (or its nearest parent with a hint) and the
// highlighted menu entry; each change to a different text is announced.
#pragma once

#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QWidget;

namespace toolkit {

void SetHint(QWidget* widget, const QString& hint);
QString HintOf(const QWidget* widget);

// The text after the first "|", or the whole hint when it has none.
QString LongHint(const QString& hint);
QString ShortHint(const QString& hint);

class HintTracker : public QObject {
  Q_OBJECT
public:
  static HintTracker& Instance();

  // Menu entries count too: a highlighted entry's hint (none here) is current.
  void WatchMenu(QMenu* menu);
  QString CurrentHint() const { return current_; }

signals:
  void hintChanged(const QString& hint);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  HintTracker();
  void SetCurrent(const QString& hint);
  static QString HintFrom(const QWidget* widget);

  QString current_;
};

}  // namespace toolkit
