/*
 * Stores each widget's hint in a dynamic property and uses the hint's short part as its tooltip.
 * One current hint is tracked for the whole application, through an event filter on qApp for
 * pointer enter and leave, and through the hovered signals of watched menus.
 */
#include "Hints.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QWidget>

namespace toolkit {

namespace {
constexpr char kHintProperty[] = "toolkitHint";
}

void SetHint(QWidget* widget, const QString& hint) {
  widget->setProperty(kHintProperty, hint);
  widget->setToolTip(ShortHint(hint));
}

QString HintOf(const QWidget* widget) { return widget->property(kHintProperty).toString(); }

QString LongHint(const QString& hint) {
  const qsizetype bar = hint.indexOf(QLatin1Char('|'));
  return bar < 0 ? hint : hint.mid(bar + 1);
}

QString ShortHint(const QString& hint) {
  const qsizetype bar = hint.indexOf(QLatin1Char('|'));
  return bar < 0 ? hint : hint.left(bar);
}

HintTracker& HintTracker::Instance() {
  // Created on first use and never deleted, so the filter stays installed; qApp must already exist
  // at that point.
  static HintTracker* tracker = new HintTracker;  // lives as long as the application
  return *tracker;
}

HintTracker::HintTracker() { qApp->installEventFilter(this); }

void HintTracker::WatchMenu(QMenu* menu) {
  connect(menu, &QMenu::hovered, this,
          [this](QAction* action) { SetCurrent(action->property(kHintProperty).toString()); });
}

QString HintTracker::HintFrom(const QWidget* widget) {
  for (; widget != nullptr; widget = widget->parentWidget()) {
    const QString hint = HintOf(widget);
    if (!hint.isEmpty()) return hint;
    // The search stops at the top-level window, so a dialog never shows its owner's hint.
    if (widget->isWindow()) break;
  }
  return QString();
}

bool HintTracker::eventFilter(QObject* watched, QEvent* event) {
  // Menus are handled by WatchMenu instead, so the pointer crossing a menu widget does not replace
  // the entry's hint.
  if (!watched->isWidgetType() || qobject_cast<QMenu*>(watched) != nullptr) return false;
  auto* widget = static_cast<QWidget*>(watched);
  if (event->type() == QEvent::Enter) {
    SetCurrent(HintFrom(widget));
  } else if (event->type() == QEvent::Leave) {
    SetCurrent(HintFrom(widget->parentWidget()));
  }
  return false;
}

void HintTracker::SetCurrent(const QString& hint) {
  // Equal text announces nothing, so moving between children that share a parent's hint emits only
  // once.
  if (hint == current_) return;
  current_ = hint;
  emit hintChanged(current_);
}

}  // namespace toolkit
