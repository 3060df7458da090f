/*
 * Builds the help dialog: a text box filled from HelpLines, framed by four docked panels, with a
 * Close button in the bottom panel. Each time the bottom panel resizes, Panel1Resize moves the
 * Close button so its right edge stays under the text box's right edge. HelpLines pulls the web
 * addresses and contact details from appinfo, so the help text shows the same values as the About
 * dialog and the main window's menu commands.
 */
#include "Help.h"

#include <QPlainTextEdit>
#include <QPushButton>

#include "AppInfo.h"

// Null until something else sets it; TMainForm::Help2Click shows nothing while it stays null.
THelpForm* HelpForm = nullptr;

// The font set on the dialog below is the one the text box and the button start with, since
// neither sets its own.
THelpForm::THelpForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("HelpForm"));
  setWindowTitle(QStringLiteral("Corvala Language Identifier Help Window"));
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(11);
  setFont(font);

  auto* layout = new toolkit::DockLayout(this);
  Panel1 = new toolkit::Panel(QStringLiteral("Panel1"), this);
  Panel2 = new toolkit::Panel(QStringLiteral("Panel2"), this);
  Panel3 = new toolkit::Panel(QStringLiteral("Panel3"), this);
  Panel4 = new toolkit::Panel(QStringLiteral("Panel4"), this);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  // With the bar always present, the wrapping width stays the same whether or not the text
  // overflows the box.
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // Lines are joined with single newlines, so each empty entry in HelpLines becomes one blank line
  // in the box.
  Memo1->setPlainText(HelpLines().join(QLatin1Char('\n')));
  Button1 = new QPushButton(QStringLiteral("Close"), Panel1);
  Button1->setObjectName(QStringLiteral("Button1"));
  // x 0 is only a starting place: Panel1Resize moves the button sideways whenever the bottom panel
  // resizes, keeping y at 27.
  Button1->setGeometry(0, 27, 75, 25);
  layout->addDocked(Panel1, toolkit::Dock::Bottom, 71);
  layout->addDocked(Panel2, toolkit::Dock::Top, 41);
  layout->addDocked(Panel3, toolkit::Dock::Left, 55);
  // Panel4, 53 pixels wide on the right, marks the text box's right edge, and Panel1Resize reads
  // that edge from it.
  layout->addDocked(Panel4, toolkit::Dock::Right, 53);
  layout->addDocked(Memo1, toolkit::Dock::Fill);

  connect(Panel1, &toolkit::Panel::resized, this, &THelpForm::Panel1Resize);
  connect(Button1, &QPushButton::clicked, this, &THelpForm::Button1Click);
  // Resizing here also makes the bottom panel emit resized, which places the button for the first
  // time.
  resize(437, 398);  // an outer size of 445 by 425 with the frame
}

// Panel4->x() is in the dialog's coordinates, but the button's position is in Panel1's
// coordinates. The two agree while Panel1 starts at the dialog's left edge. For example, with
// Panel4 at x 384 and a 75-pixel button, the button moves to x 309.
void THelpForm::Panel1Resize() {
  // The button's right edge stays level with the text box's right edge.
  Button1->move(Panel4->x() - Button1->width(), Button1->y());
}

// close() ends the modal exec() that the main window's Help2Click started, so the same dialog can
// be shown again later.
void THelpForm::Button1Click() { close(); }

// Built afresh on each call; the constructor calls it once. Each numbered step's continuation
// lines start with three spaces, so they line up under the step's own text. Each address and
// contact line is indented the same way.
QStringList THelpForm::HelpLines() {
  const QString product = QString::fromLatin1(appinfo::kProductWebSite);
  // The product address goes under the updates heading, and the maker address goes into the
  // contact block under its "Web:" label.
  const QString maker = QString::fromLatin1(appinfo::kMakerWebSite);
  // Two empty strings open the list and two close it, leaving blank lines at the top and bottom of
  // the box.
  return {
      QString(),
      QString(),
      QStringLiteral("HOW TO USE THE CORVALA LANGUAGE IDENTIFIER"),
      QString(),
      QStringLiteral("Using the language identifier is very simple:"),
      QString(),
      QStringLiteral("1. Open language modules with the Open Language button,"),
      QStringLiteral("   or with File, Open Language Module in the menu."),
      QString(),
      QStringLiteral("2. Choose the languages the text should be checked"),
      QStringLiteral("   against. Each module file is named after its"),
      QStringLiteral("   language and ends in \".lid\"."),
      QString(),
      QStringLiteral("3. Confirm your choice with the dialog's Open button."),
      QStringLiteral("   The chosen modules are then loaded into memory."),
      QString(),
      QStringLiteral("4. Copy text from a document to the clipboard (Ctrl+C)"),
      QStringLiteral("   and paste it into the text window (Ctrl+V)."),
      QString(),
      QStringLiteral("5. Press the Identify Language button. The language"),
      QStringLiteral("   that matches the text most closely is shown below"),
      QStringLiteral("   the text window, similar ones in the status line."),
      QString(),
      QStringLiteral("If the results look strange, load the text from a"),
      QStringLiteral("file with File, Open Text File instead of pasting it:"),
      QStringLiteral("text in some character sets, Cyrillic for one, may"),
      QStringLiteral("not arrive intact through cut and paste on every"),
      QStringLiteral("system."),
      QString(),
      QStringLiteral("That is all there is to it."),
      QString(),
      QString(),
      QStringLiteral("FURTHER NOTES:"),
      QString(),
      QStringLiteral("1. The language identifier needs about 200 characters"),
      QStringLiteral("   of sample text to tell languages apart reliably."),
      QStringLiteral("   Longer samples are more accurate, up to a point."),
      QString(),
      QStringLiteral("2. Languages that are extremely similar, such as"),
      QStringLiteral("   Czech and Slovak, are hard to tell apart."),
      QString(),
      QStringLiteral("3. Loading only the modules of the languages you"),
      QStringLiteral("   expect to meet improves accuracy."),
      QString(),
      QStringLiteral("4. The modules are built from ordinary running text"),
      QStringLiteral("   of each language. Typical running text without"),
      QStringLiteral("   many numbers or capitalised words works best."),
      QStringLiteral("   Custom modules can be built for other kinds of"),
      QStringLiteral("   text."),
      QString(),
      QString(),
      QStringLiteral("UPDATES AND LANGUAGE IDENTIFIER RESOURCES"),
      QString(),
      QStringLiteral("Updates, further language modules and news about"),
      QStringLiteral("the language identifier are published at:"),
      QString(),
      QStringLiteral("   ") + product,
      QString(),
      QString(),
      QStringLiteral("CUSTOM LANGUAGE MODULES:"),
      QString(),
      QStringLiteral("Corvala builds custom language modules for special"),
      QStringLiteral("kinds of text and languages not yet covered, and"),
      QStringLiteral("advises on building the language identification"),
      QStringLiteral("technology into other applications and web based"),
      QStringLiteral("services. Please contact:"),
      QString(),
      QStringLiteral("   ") + QString::fromLatin1(appinfo::kMakerName),
      QStringLiteral("   Telephone: ") + QString::fromLatin1(appinfo::kMakerTelephone),
      QStringLiteral("   Web: ") + maker,
      QStringLiteral("   E-mail: ") + QString::fromLatin1(appinfo::kMakerEmail),
      QString(),
      QStringLiteral("The modules shipped with this program are built from"),
      QStringLiteral("the Universal Declaration of Human Rights, which has"),
      QStringLiteral("been translated into more languages than any other"),
      QStringLiteral("document. Text is read as UTF-8 (or Windows-1252"),
      QStringLiteral("when a file is not valid UTF-8)."),
      QString(),
      QStringLiteral("Thank you for using the Corvala Language Identifier."),
      QString(),
      QString(),
  };
}
