#include "About.h"

#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "AppInfo.h"
#include "toolkit/Dialogs.h"

// Null until something else sets it; TMainForm::About1Click shows nothing while it stays null.
TAboutForm* AboutForm = nullptr;

namespace {

// Shared by setFixedSize and every label's fit test, so the dialog width and the fit limit stay
// the same number.
constexpr int kClientWidth = 502;
constexpr int kEdge = 4;          // pixels between a line and the window's edge
// Floor for the shrink loop: a line still too wide at 8 pixels keeps that size and is then
// centred, or put at x 0, below.
constexpr int kLeastPixels = 8;

// A label at its given place, or centred when the font at hand makes it too
// wide to end inside the window there.
QLabel* MakeLabel(const QString& name, const QString& text, QWidget* parent, QPoint at, int pixels,
                  const QColor& colour) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  QFont font = label->font();
  // The loop below tests against 502 - 2 * 4 = 494 pixels: a line measuring 520 at 19 pixels drops
  // to 18, then 17, and so on, until it measures 494 or less or reaches 8.
  font.setPixelSize(pixels);
  // A substitute for the requested font may run wider: a pixel smaller until
  // the line fits the window.
  while (pixels > kLeastPixels && QFontMetrics(font).horizontalAdvance(text) > kClientWidth - 2 * kEdge) {
    font.setPixelSize(--pixels);
  }
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  // Must follow the font change, so that width() below reflects the final pixel size.
  label->adjustSize();
  // Only a label that would run past the right edge moves. At x 153, a 400-pixel label would end
  // at 553, so it moves to (502 - 400) / 2 = 51. A label wider than 502 goes to x 0.
  if (at.x() + label->width() > kClientWidth) at.setX(std::max(0, (kClientWidth - label->width()) / 2));
  label->move(at);
  return label;
}

}  // namespace

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AboutForm"));
  setWindowTitle(QStringLiteral("Corvala Language Identifier -- About"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(11);
  setFont(font);
  setFixedSize(kClientWidth, 341);

  auto* layout = new toolkit::DockLayout(this);
  Panel1 = new toolkit::Panel(QStringLiteral("Panel1"), this);
  Panel2 = new toolkit::Panel(QStringLiteral("Panel2"), this);
  Panel3 = new toolkit::Panel(QStringLiteral("Panel3"), this);
  // Without auto-fill the Dark colour set below would not be painted behind the white labels.
  Panel3->setAutoFillBackground(true);
  QPalette shadow = Panel3->palette();
  shadow.setColor(QPalette::Window, palette().color(QPalette::Dark));
  Panel3->setPalette(shadow);
  layout->addDocked(Panel1, toolkit::Dock::Top, 52);
  layout->addDocked(Panel2, toolkit::Dock::Bottom, 137);
  layout->addDocked(Panel3, toolkit::Dock::Fill);

  const QColor white(Qt::white);
  // Read from the dialog's palette before any label exists; Label4 and Label5 use it instead of
  // white.
  const QColor text = palette().color(QPalette::WindowText);
  Label1 = MakeLabel(QStringLiteral("Label1"), QStringLiteral("Corvala Language Identifier"), Panel3, {138, 13}, 19, white);
  Label2 = MakeLabel(QStringLiteral("Label2"), QString::fromLatin1(appinfo::kCopyright), Panel3, {159, 40}, 11, white);
  Label3 = MakeLabel(QStringLiteral("Label3"), QString::fromLatin1(appinfo::kMakerWebSite), Panel3, {153, 57}, 19, white);
  Label6 = MakeLabel(QStringLiteral("Label6"), QString::fromLatin1(appinfo::kProductWebSite), Panel3, {108, 82}, 19, white);
  Label4 = MakeLabel(QStringLiteral("Label4"),
                     QStringLiteral("Corvala International's language identification technology is available to "
                                    "software developers for"),
                     Panel3, {21, 115}, 11, text);
  Label5 = MakeLabel(QStringLiteral("Label5"), QStringLiteral("inclusion into their applications and web based services."),
                     Panel3, {114, 127}, 11, text);

  Button2 = new QPushButton(QStringLiteral("Corvala Web Site"), Panel2);
  Button2->setObjectName(QStringLiteral("Button2"));
  Button2->setGeometry(12, 111, 118, 25);
  Button1 = new QPushButton(QStringLiteral("Close"), Panel2);
  Button1->setObjectName(QStringLiteral("Button1"));
  // At x 417 and 75 wide, the button ends at 492, ten pixels inside the 502-pixel width.
  Button1->setGeometry(417, 108, 75, 25);
  connect(Button1, &QPushButton::clicked, this, &TAboutForm::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TAboutForm::Button2Click);
}

void TAboutForm::Button1Click() { close(); }

// Opens the maker's address, the one Label3 shows, not the product address shown by Label6.
void TAboutForm::Button2Click() { toolkit::OpenWebPage(QString::fromLatin1(appinfo::kMakerWebSite)); }
