/*
 * The main window has two sides. The language side lists the loaded modules. The text side holds
 * the text, the Identify and Clear buttons, and a result panel. The handlers share
 * IdentifierHandle, which is null when creation failed and then disables loading and identifying.
 * They also share Loaded, which maps each list entry's key to an engine module; ModuleCount, which
 * feeds the count label; and StatusText, which hints only cover for a while. Identification sends
 * the text as UTF-8 through the engine's start, analyse and end calls, then judges the ranking
 * into Verdict for the confidence note and tooltip.
 */
#include "Main.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTextCursor>
#include <algorithm>
#include <cstring>

#include "About.h"
#include "AppInfo.h"
#include "Confidence.h"
#include "Help.h"
#include "text/ModuleName.h"
#include "text/RtfReader.h"
#include "text/TextDecoding.h"
#include "toolkit/Application.h"
#include "toolkit/Contrast.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Hints.h"

TMainForm* MainForm = nullptr;
// Every window creates its identifier through this pointer, which can be reassigned before a
// window is built; FormCreate calls it with 0 and 0.
TMainForm::IdentifierFactory TMainForm::CreateIdentifier = &liCreateLanguageIdentifier;

namespace {

// The same 200 appears in kTooShort and in Label3's caption.
constexpr int kIdentifyMinimum = 200;       // characters before Identify is offered
constexpr int kModuleRuleMinimum = 6;       // counted characters for the module commands' rule
constexpr int kNameBufferSize = LI_NAME_FIELD_SIZE;
constexpr int kNameReturned = LI_OPEN_NAME_LENGTH;
// Holds the LoadedModules key of each list entry. The list sorts itself, so a row's position says
// nothing about load order.
constexpr int kEntryKeyRole = Qt::UserRole;  // the entry's module in LoadedModules
constexpr int kLeastTextHeight = 48;         // text window and language list at the least window size
constexpr int kSideMargin = 6;               // around the module buttons at the least list width

const char kTooShort[] = "Text Sample Too Short. 200 Chars. Min.";

QFont DesignFont(int pixels) {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPixelSize(pixels);
  return font;
}

QPushButton* MakeButton(const QString& name, const QString& caption, QWidget* parent, QRect geometry) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setGeometry(geometry);
  return button;
}

QAction* MakeAction(const QString& name, const QString& caption, QObject* parent,
                    const QKeySequence& shortcut = QKeySequence()) {
  auto* action = new QAction(caption, parent);
  action->setObjectName(name);
  action->setShortcut(shortcut);
  return action;
}

// The width of each text button under a text window w pixels wide.
int TextButtonWidth(int w) {
  // For w 300: 150 - 21 = 129, which is above 111, so 129 stays. For w 200: 79 falls within
  // 0..111, so the width becomes 100 - 10 = 90. For w 40: the result is -1, which is kept here and
  // raised to 0 below.
  int b = w / 2 - 21;
  if (b >= 0 && b <= 111) b = w / 2 - w / 20;
  return std::max(b, 0);  // a text window narrower than 42 pixels: no negative widths
}

}  // namespace

// The order matters. FormCreate reads MainMenu1 and several controls, and disables menu actions,
// so BuildControls and BuildMenu must run before it.
TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
  BuildControls();
  BuildMenu();
  ConnectHandlers();
  FormCreate();
}

TMainForm::~TMainForm() { FormDestroy(); }

void TMainForm::BuildControls() {
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(QStringLiteral("Corvala Language Identifier -- ") + appinfo::kProductWebSite);
  setFont(DesignFont(11));

  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("ClientArea"));
  auto* clientLayout = new toolkit::DockLayout(client);
  setCentralWidget(client);

  StatusBar1 = statusBar();
  StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
  StatusBar1->setFixedHeight(19);
  StatusBar1->setSizeGripEnabled(true);
  // A permanent widget is not hidden by showMessage, so the confidence note stays visible beside
  // hints and reports.
  ConfidenceNote = new QLabel(StatusBar1);
  ConfidenceNote->setObjectName(QStringLiteral("ConfidenceNote"));
  StatusBar1->addPermanentWidget(ConfidenceNote);

  // The language side.
  Panel2 = new toolkit::Panel(QStringLiteral("Panel2"), client, toolkit::Panel::Bevel::Raised);
  Panel5 = new toolkit::Panel(QStringLiteral("Panel5"), Panel2);
  Label1 = new QLabel(QStringLiteral("Language List :"), Panel5);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->move(24, 24);
  Label1->adjustSize();
  Panel6 = new toolkit::Panel(QStringLiteral("Panel6"), Panel2);
  Button1 = MakeButton(QStringLiteral("Button1"), QStringLiteral("Open Language"), Panel6, {0, 9, 118, 25});
  Button5 = MakeButton(QStringLiteral("Button5"), QStringLiteral("Open All Languages"), Panel6, {0, 36, 118, 25});
  Button2 = MakeButton(QStringLiteral("Button2"), QStringLiteral("Remove Language"), Panel6, {0, 63, 118, 25});
  // Remove stays off until a module is listed; UpdateButtonsAfterOpen turns it on.
  Button2->setEnabled(false);
  Label2 = new QLabel(Panel6);
  Label2->setObjectName(QStringLiteral("Label2"));
  Label2->move(0, 99);
  Panel4 = new toolkit::Panel(QStringLiteral("Panel4"), Panel2);
  Panel3 = new toolkit::Panel(QStringLiteral("Panel3"), Panel2);
  ListBox1 = new toolkit::FileDropList(QStringLiteral("ListBox1"), QStringLiteral("lid"), Panel2);
  // Sorted by display name, so entries are found through their stored key, never by row.
  ListBox1->setSortingEnabled(true);
  ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  Panel2->dock(Panel5, toolkit::Dock::Top, 42);
  Panel2->dock(Panel6, toolkit::Dock::Bottom, 133);
  Panel2->dock(Panel4, toolkit::Dock::Left, 24);
  Panel2->dock(Panel3, toolkit::Dock::Right, 24);
  Panel2->dock(ListBox1, toolkit::Dock::Fill);

  // The text side.
  Panel7 = new toolkit::Panel(QStringLiteral("Panel7"), client, toolkit::Panel::Bevel::Raised);
  Panel10 = new toolkit::Panel(QStringLiteral("Panel10"), Panel7);
  Label3 = new QLabel(QStringLiteral("Text Window  (test 200 chars min.) : "), Panel10);
  Label3->setObjectName(QStringLiteral("Label3"));
  Label3->move(54, 24);
  Label3->adjustSize();
  Panel8 = new toolkit::Panel(QStringLiteral("Panel8"), Panel7);
  Button4 = MakeButton(QStringLiteral("Button4"), QStringLiteral("Identify Language"), Panel8, {0, 6, 133, 25});
  // Identify starts off, since there is no text and no module yet.
  Button4->setEnabled(false);
  // Both text buttons start at x 0; FormResize gives them their widths and x positions from the
  // text window.
  Button3 = MakeButton(QStringLiteral("Button3"), QStringLiteral("Clear Text Window"), Panel8, {0, 6, 139, 25});
  Panel11 = new toolkit::Panel(QStringLiteral("Panel11"), Panel8);
  Panel11->setAutoFillBackground(true);
  // The grey-text colour behind caption-coloured text, darkened
  // as far as the text needs to stay readable.
  const QColor greyText = palette().color(QPalette::Disabled, QPalette::WindowText);
  const QColor captionText = palette().color(QPalette::HighlightedText);
  ResultColours = Panel11->palette();
  ResultColours.setColor(QPalette::Window, toolkit::ReadableAgainst(greyText, captionText));
  ResultColours.setColor(QPalette::WindowText, captionText);
  Panel11->setPalette(ResultColours);
  // A guess is shown muted: the grey as text on the window's own colour.
  GuessColours = ResultColours;
  GuessColours.setColor(QPalette::Window, palette().color(QPalette::Window));
  GuessColours.setColor(QPalette::WindowText, toolkit::ReadableAgainst(greyText, palette().color(QPalette::Window)));
  Panel11->setFont(DesignFont(19));
  // FormCreate clears this caption again; RichEdit1Change then sets the too-short text or clears
  // it.
  Panel11->setCaption(QStringLiteral("Language Identified: "));
  Panel8->dock(Panel11, toolkit::Dock::Bottom, 58);
  Panel9 = new toolkit::Panel(QStringLiteral("Panel9"), Panel7);
  Panel1 = new toolkit::Panel(QStringLiteral("Panel1"), Panel7);
  RichEdit1 = new toolkit::RichEdit(QStringLiteral("RichEdit1"), Panel7);
  Panel7->dock(Panel10, toolkit::Dock::Top, 41);
  Panel7->dock(Panel8, toolkit::Dock::Bottom, 133);
  Panel7->dock(Panel9, toolkit::Dock::Left, 54);
  Panel7->dock(Panel1, toolkit::Dock::Right, 58);
  Panel7->dock(RichEdit1, toolkit::Dock::Fill);

  // Panel2 is docked first at 193 pixels. The splitter docked after it is given the layout and
  // Panel2, and its moved signal goes to UpdateMinimumSize.
  clientLayout->addDocked(Panel2, toolkit::Dock::Left, 193);
  Splitter1 = new toolkit::Splitter(QStringLiteral("Splitter1"), client, clientLayout, Panel2);
  clientLayout->addDocked(Splitter1, toolkit::Dock::Left, 3);
  clientLayout->addDocked(Panel7, toolkit::Dock::Fill);

  // Each hint holds a short part and a longer part separated by '|'. ShowStatusHint shows what
  // toolkit::LongHint returns for it.
  toolkit::SetHint(Button1, QStringLiteral("Open Language|Open one or more language identification modules."));
  toolkit::SetHint(Button2, QStringLiteral("Remove Language|Remove all selected language modules."));
  toolkit::SetHint(Button4, QStringLiteral("Identify Language|Identify the language of the text in the text window."));
  toolkit::SetHint(Button3, QStringLiteral("Clear Text Window|Delete all text in the text window."));

  // Keyboard order: list, the three module buttons, Clear, Identify, then the text window.
  setTabOrder(ListBox1, Button1);
  setTabOrder(Button1, Button2);
  setTabOrder(Button2, Button5);
  setTabOrder(Button5, Button3);
  setTabOrder(Button3, Button4);
  setTabOrder(Button4, RichEdit1);
}

void TMainForm::BuildMenu() {
  MainMenu1 = menuBar();
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));

  File1 = MainMenu1->addMenu(QStringLiteral("&File"));
  File1->setObjectName(QStringLiteral("File1"));
  OpenTextFile1 = MakeAction(QStringLiteral("OpenTextFile1"), QStringLiteral("Open Text File ..."), this,
                             QKeySequence(QKeySequence::Open));
  N1 = MakeAction(QStringLiteral("N1"), QString(), this);
  N1->setSeparator(true);
  OpenLanguage1 = MakeAction(QStringLiteral("OpenLanguage1"), QStringLiteral("&Open Language Module ..."), this);
  OpenAllLanguageModules1 =
      MakeAction(QStringLiteral("OpenAllLanguageModules1"), QStringLiteral("Open &All Language Modules"), this);
  CloseSelectedLanguage1 =
      MakeAction(QStringLiteral("CloseSelectedLanguage1"), QStringLiteral("&Close Selected Language"), this);
  N2 = MakeAction(QStringLiteral("N2"), QString(), this);
  N2->setSeparator(true);
  Exit1 = MakeAction(QStringLiteral("Exit1"), QStringLiteral("E&xit"), this);
  // N1 and N2 are separators that group the text-file command, the module commands and Exit.
  File1->addActions({OpenTextFile1, N1, OpenLanguage1, OpenAllLanguageModules1, CloseSelectedLanguage1, N2, Exit1});

  Edit1 = MainMenu1->addMenu(QStringLiteral("&Edit"));
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Cut1 = MakeAction(QStringLiteral("Cut1"), QStringLiteral("Cut"), this, QKeySequence(QStringLiteral("Ctrl+X")));
  Copy1 = MakeAction(QStringLiteral("Copy1"), QStringLiteral("Copy"), this, QKeySequence(QStringLiteral("Ctrl+C")));
  Paste1 = MakeAction(QStringLiteral("Paste1"), QStringLiteral("Paste"), this, QKeySequence(QStringLiteral("Ctrl+V")));
  SelectAll1 =
      MakeAction(QStringLiteral("SelectAll1"), QStringLiteral("Select &All"), this, QKeySequence(QStringLiteral("Ctrl+A")));
  Edit1->addActions({Cut1, Copy1, Paste1, SelectAll1});
  // The window's shortcuts act on the text window whichever control has the
  // focus; the text window's own bindings give way to them.
  for (QAction* action : {Cut1, Copy1, Paste1, SelectAll1}) action->setShortcutContext(Qt::WindowShortcut);

  Identification1 = MainMenu1->addMenu(QStringLiteral("&Identification"));
  Identification1->setObjectName(QStringLiteral("Identification1"));
  IdentifyLanguage1 = MakeAction(QStringLiteral("IdentifyLanguage1"), QStringLiteral("Identify Language"), this);
  // Two sequences, so both the main Return key and the keypad Enter key identify.
  IdentifyLanguage1->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
  ClearTextWindow1 = MakeAction(QStringLiteral("ClearTextWindow1"), QStringLiteral("Clear Text Window"), this);
  Identification1->addActions({IdentifyLanguage1, ClearTextWindow1});

  Help1 = MainMenu1->addMenu(QStringLiteral("&Help"));
  Help1->setObjectName(QStringLiteral("Help1"));
  Help2 = MakeAction(QStringLiteral("Help2"), QStringLiteral("&Help"), this, QKeySequence(QKeySequence::HelpContents));
  CorvalaCompanyWebSite1 =
      MakeAction(QStringLiteral("CorvalaCompanyWebSite1"), QStringLiteral("&Corvala Web Site ... "), this);
  LanguageIdentifierWebSite1 =
      MakeAction(QStringLiteral("LanguageIdentifierWebSite1"), QStringLiteral("Language &Identifier Web Site ..."), this);
  About1 = MakeAction(QStringLiteral("About1"), QStringLiteral("&About ...."), this);
  Help1->addActions({Help2, CorvalaCompanyWebSite1, LanguageIdentifierWebSite1, About1});

  // The hint tracker's hintChanged signal reaches ShowStatusHint once FormCreate connects it.
  for (QMenu* menu : {File1, Edit1, Identification1, Help1}) toolkit::HintTracker::Instance().WatchMenu(menu);
}

void TMainForm::ConnectHandlers() {
  connect(Panel6, &toolkit::Panel::resized, this, &TMainForm::Panel6Resize);
  connect(Panel8, &toolkit::Panel::resized, this, &TMainForm::Panel8Resize);
  connect(RichEdit1, &toolkit::RichEdit::changed, this, &TMainForm::RichEdit1Change);
  connect(RichEdit1, &toolkit::RichEdit::filesDropped, this, &TMainForm::TextFilesDropped);
  connect(ListBox1, &toolkit::FileDropList::filesDropped, this, &TMainForm::OpenModules);
  connect(Splitter1, &toolkit::Splitter::moved, this, &TMainForm::UpdateMinimumSize);
  connect(Button1, &QPushButton::clicked, this, &TMainForm::Button1Click);
  connect(Button5, &QPushButton::clicked, this, &TMainForm::Button5Click);
  connect(Button2, &QPushButton::clicked, this, &TMainForm::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TMainForm::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &TMainForm::Button4Click);
  // A menu entry that repeats a button runs the button's handler.
  connect(OpenLanguage1, &QAction::triggered, this, &TMainForm::Button1Click);
  connect(OpenAllLanguageModules1, &QAction::triggered, this, &TMainForm::Button5Click);
  connect(CloseSelectedLanguage1, &QAction::triggered, this, &TMainForm::Button2Click);
  connect(IdentifyLanguage1, &QAction::triggered, this, &TMainForm::Button4Click);
  connect(ClearTextWindow1, &QAction::triggered, this, &TMainForm::Button3Click);
  connect(OpenTextFile1, &QAction::triggered, this, &TMainForm::OpenTextFile1Click);
  connect(Exit1, &QAction::triggered, this, &TMainForm::Exit1Click);
  connect(Cut1, &QAction::triggered, this, &TMainForm::Cut1Click);
  connect(Copy1, &QAction::triggered, this, &TMainForm::Copy1Click);
  connect(Paste1, &QAction::triggered, this, &TMainForm::Paste1Click);
  connect(SelectAll1, &QAction::triggered, this, &TMainForm::SelectAll1Click);
  connect(Help2, &QAction::triggered, this, &TMainForm::Help2Click);
  connect(About1, &QAction::triggered, this, &TMainForm::About1Click);
  connect(CorvalaCompanyWebSite1, &QAction::triggered, this, &TMainForm::CorvalaCompanyWebSite1Click);
  connect(LanguageIdentifierWebSite1, &QAction::triggered, this, &TMainForm::LanguageIdentifierWebSite1Click);
}

// ---- Start, end, layout ----------------------------------------------------

void TMainForm::FormCreate() {
  // A null handle is kept rather than ending the program; the end of this method disables what
  // needs it.
  IdentifierHandle = CreateIdentifier(0, 0, &ErrorCode);
  try {
    Catalog = std::make_unique<corvala::LanguageCatalog>();
  } catch (const corvala::LanguageError&) {
    Catalog.reset();  // the verdict's codes are und; identification still works
  }
  ModuleCount = 0;
  Label2->setText(QString());
  Panel11->setCaption(QString());
  // From here on, hints from the tracker replace the status line until an empty long hint restores
  // StatusText.
  connect(&toolkit::HintTracker::Instance(), &toolkit::HintTracker::hintChanged, this, &TMainForm::ShowStatusHint);
  // Set before the resize below, which Qt keeps at or above the minimum, so 630 grows if the
  // controls need more.
  UpdateMinimumSize();
  // The menu bar's height is added so the part below it starts at 394 pixels high.
  resize(630, 394 + MainMenu1->sizeHint().height());

  if (IdentifierHandle == nullptr) {
    // Without an identifier nothing can be loaded or identified: say so and
    // offer only what still works.
    for (QPushButton* button : {Button1, Button5, Button2, Button4}) button->setEnabled(false);
    for (QAction* action : {OpenLanguage1, OpenAllLanguageModules1, CloseSelectedLanguage1, IdentifyLanguage1}) {
      action->setEnabled(false);
    }
    toolkit::ShowErrorMessage(this, QStringLiteral("The language identifier could not be created: there is not "
                                                   "enough memory. Languages cannot be opened or identified."));
  }
}

void TMainForm::FormDestroy() {
  // The handle is nulled afterwards, so a second call deletes nothing.
  if (IdentifierHandle != nullptr) liDeleteLanguageIdentifier(IdentifierHandle, &ErrorCode);
  IdentifierHandle = nullptr;
}

void TMainForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  FormResize();
}

void TMainForm::FormResize() {
  const int w = RichEdit1->width();
  const int b = TextButtonWidth(w);
  Button3->resize(b, Button3->height());
  Button4->resize(b, Button4->height());
  // Identify lines up with the text window's left edge and Clear ends at its right edge. For a
  // window at x 54 and 300 wide, both buttons are 129, Identify sits at 54 and Clear at 54 + 300 -
  // 129 = 225.
  Button4->move(RichEdit1->x(), Button4->y());
  Button3->move(RichEdit1->x() + w - Button3->width(), Button3->y());
}

// Panel8 holds both text buttons, so its resize repositions them just as a window resize does.
void TMainForm::Panel8Resize() { FormResize(); }

// The least window at which every control and caption is whole: the text
// buttons as wide as their captions, the module buttons and the count label
// beside the list, and some lines of the list and the text window.
void TMainForm::UpdateMinimumSize() {
  // Strip sizes from the layouts: before the first layout the widgets do
  // not have their sizes yet.
  auto strip = [](toolkit::Panel* panel, QWidget* child) { return panel->dockLayout()->stripSize(child); };
  auto* client = static_cast<toolkit::DockLayout*>(centralWidget()->layout());
  const int captionWidth = std::max(Button3->sizeHint().width(), Button4->sizeHint().width());
  // The search starts at 42, the first width where TextButtonWidth stops returning 0. It finds the
  // narrowest text window whose buttons fit their captions. For 90-pixel captions it stops at 199,
  // where 99 - 9 = 90.
  int textWidth = 42;
  while (TextButtonWidth(textWidth) < captionWidth) ++textWidth;
  const int textSideFrame = 2 * Panel7->frameWidth();
  // The text side must hold its two side strips and the text window, or the whole Label3 caption
  // starting at x 54, whichever is wider.
  const int textSide = std::max(strip(Panel7, Panel9) + textWidth + strip(Panel7, Panel1),
                                Label3->x() + Label3->sizeHint().width()) +
                       textSideFrame;
  // Room for a four-digit count, measured in the label's own font.
  const int countWidth = Label2->fontMetrics().horizontalAdvance(QStringLiteral("Language Module Count: 0000"));
  const int languageSide = std::max({Button1->width(), Button2->width(), Button5->width(), countWidth,
                                     Label1->x() + Label1->sizeHint().width()}) +
                           2 * kSideMargin + 2 * Panel2->frameWidth();
  // The splitter may not make either side narrower than these widths.
  Splitter1->setLimits(languageSide, textSide);
  // The current strip width counts when it is larger, so the minimum never squeezes a language
  // side the splitter has widened.
  const int languageWidth = std::max(languageSide, client->stripSize(Panel2));
  // The taller side's top and bottom strips, plus frames, plus 48 pixels for list lines or text
  // lines.
  const int sideHeight = std::max(strip(Panel2, Panel5) + strip(Panel2, Panel6) + 2 * Panel2->frameWidth(),
                                  strip(Panel7, Panel10) + strip(Panel7, Panel8) + textSideFrame) +
                         kLeastTextHeight;
  setMinimumSize(languageWidth + client->stripSize(Splitter1) + textSide,
                 MainMenu1->sizeHint().height() + sideHeight + StatusBar1->height());
}

void TMainForm::Panel6Resize() {
  for (QWidget* control : {static_cast<QWidget*>(Label2), static_cast<QWidget*>(Button1),
                           static_cast<QWidget*>(Button2), static_cast<QWidget*>(Button5)}) {
    CentreInPanel6(control);
  }
}

void TMainForm::CentreInPanel6(QWidget* control) {
  // For Panel6 180 wide and a 118-pixel button: 90 - 59 = 31. Only x changes.
  control->move(Panel6->width() / 2 - control->width() / 2, control->y());
}

void TMainForm::ShowStatusHint(const QString& hint) {
  const QString help = toolkit::LongHint(hint);
  // An empty long hint restores StatusText, so a hint never replaces the status for good.
  StatusBar1->showMessage(help.isEmpty() ? StatusText : help);
}

// ---- Language modules ------------------------------------------------------

QString TMainForm::ModulesFolder() const {
  const QString own = QCoreApplication::applicationDirPath() + QLatin1Char('/');
  // The program's own folder wins when it holds any .lid file. Otherwise the shipped folder is
  // used if it is named and exists, and if not, the own folder anyway. Each result ends in '/' so
  // that callers can append a file name.
  if (!QDir(own).entryList({QStringLiteral("*.lid")}, QDir::Files).isEmpty()) return own;
  const QString shipped = QString::fromStdString(corvala::ShippedModulesFolder());
  if (!shipped.isEmpty() && QDir(shipped).exists()) return QDir::cleanPath(shipped) + QLatin1Char('/');
  return own;
}

// Returns the problem when the engine could not open the module, else empty.
QString TMainForm::OpenModule(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists() || info.isDir()) return QString();  // a vanished file or a folder is skipped without a message
  char name[kNameBufferSize];
  std::memset(name, 0, sizeof name);
  int32_t languageID = 0;
  liOpenLanguage(IdentifierHandle, QFile::encodeName(path).constData(), name, &languageID, &ErrorCode);
  toolkit::Application::ProcessMessages();
  // The error is reported with the path in the system's separators and the engine's name for the
  // error code.
  if (ErrorCode != LI_OK) {
    // Not listed and not counted: the list shows only what is loaded.
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), QString::fromUtf8(clErrorName(ErrorCode)));
  }
  // strnlen stops at kNameReturned, so a name with no terminator within that length is taken as
  // exactly that long and marked cut.
  const size_t length = strnlen(name, kNameReturned);
  const bool cut = length == static_cast<size_t>(kNameReturned);
  const std::string shown =
      apptext::ModuleDisplayName(std::string_view(name, length), cut, QFile::encodeName(info.fileName()).toStdString());
  auto* entry = new QListWidgetItem(QString::fromStdString(shown));
  // Add records this module as the most recent, which matches the engine's order after a
  // successful open.
  entry->setData(kEntryKeyRole, Loaded.Add(path, QByteArray(name, static_cast<int>(length)), cut, languageID));
  ListBox1->addItem(entry);
  ++ModuleCount;
  ShowModuleCount();
  return QString();
}

void TMainForm::OpenModules(const QStringList& paths) {
  // Menu entries and drops can still arrive here, so a missing identifier is checked again.
  if (IdentifierHandle == nullptr) return;
  QStringList problems;
  for (const QString& path : paths) {
    const QString problem = OpenModule(path);
    if (!problem.isEmpty()) problems << problem;
  }
  UpdateButtonsAfterOpen();
  // Runs even when every module opened, so a successful open clears an out-of-date module report
  // from the status line.
  ReportModuleProblems(problems);
}

void TMainForm::ReportModuleProblems(const QStringList& problems) {
  if (problems.isEmpty()) {
    if (StatusIsModuleProblem) ShowStatusText(QString());  // the earlier report is out of date
    return;
  }
  // With one problem: "Language module not opened: X.". With three: "3 language modules not
  // opened: X; Y; Z.". The error box lists them one per line.
  ShowStatusText(problems.size() == 1
                     ? QStringLiteral("Language module not opened: %1.").arg(problems.first())
                     : QStringLiteral("%1 language modules not opened: %2.").arg(problems.size()).arg(problems.join(QStringLiteral("; "))),
                 true);
  toolkit::ShowErrorMessage(this, QStringLiteral("These language modules were not opened:\n\n") +
                                      problems.join(QLatin1Char('\n')));
}

void TMainForm::ShowModuleCount() {
  char text[80];
  std::snprintf(text, sizeof text, "Language Module Count: %d", static_cast<int>(ModuleCount));
  Label2->setText(QString::fromLatin1(text));
  Label2->adjustSize();
  // adjustSize comes first so the centring uses the width of the new text.
  CentreInPanel6(Label2);
}

void TMainForm::UpdateButtonsAfterOpen() {
  // An empty list leaves the buttons as they are; a failed open changes nothing.
  if (ListBox1->count() == 0) return;
  Button2->setEnabled(true);
  // Identify is enabled only once the text has 6 counted characters, line breaks included; it is
  // never disabled here.
  if (RichEdit1->CountedWithLineBreaks() >= kModuleRuleMinimum) Button4->setEnabled(true);
}

void TMainForm::Button1Click() {
  if (IdentifierHandle == nullptr) return;
  toolkit::OpenDialogSettings settings;
  settings.title = QStringLiteral("Open Language Identification Module");
  settings.filters = {QStringLiteral("Language ID Modules (*.lid)"), QStringLiteral("All Files (*.*)")};
  settings.defaultSuffix = QStringLiteral("lid");
  settings.initialFolder = ModulesFolder();
  settings.multiple = true;
  // An empty choice opens nothing but still refreshes the buttons and clears an earlier module
  // report.
  OpenModules(toolkit::ChooseFilesToOpen(this, settings));
}

void TMainForm::Button5Click() {
  if (IdentifierHandle == nullptr) return;
  const QString folder = ModulesFolder();
  QStringList paths;
  // AllEntries also returns folders named *.lid; OpenModule skips those without a message.
  for (const QString& name : QDir(folder).entryList({QStringLiteral("*.lid")}, QDir::AllEntries | QDir::System,
                                                    QDir::Unsorted)) {
    paths << folder + name;
  }
  OpenModules(paths);
}

void TMainForm::Button2Click() {
  if (IdentifierHandle == nullptr) return;
  QStringList problems;
  const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
  if (!selected.isEmpty()) {
    // The list allows a single selection, so the first selected entry is the chosen one.
    const int key = selected.first()->data(kEntryKeyRole).toInt();
    std::vector<int> gone = Loaded.Close(IdentifierHandle, key, &ErrorCode, &problems);
    // The chosen key joins the lost ones, so a single pass over the list removes every affected
    // row.
    gone.push_back(key);
    // Rows are visited from last to first, so taking one out does not shift rows still to be
    // checked.
    for (int row = ListBox1->count() - 1; row >= 0; --row) {
      if (std::find(gone.begin(), gone.end(), ListBox1->item(row)->data(kEntryKeyRole).toInt()) == gone.end()) continue;
      delete ListBox1->takeItem(row);
      --ModuleCount;
    }
    ShowModuleCount();
  }
  if (ListBox1->count() > 0) {
    Button2->setEnabled(true);
    // With modules left, Identify follows the same 6-character rule as after an open.
    Button4->setEnabled(RichEdit1->CountedWithLineBreaks() >= kModuleRuleMinimum);
  } else {
    Button2->setEnabled(false);
    Button4->setEnabled(false);  // nothing left to identify against
  }
  // Only newer modules that could not be opened again produce problems here.
  if (!problems.isEmpty()) ReportModuleProblems(problems);
}

// ---- Status line -------------------------------------------------------------

void TMainForm::ShowStatusText(const QString& text, bool moduleProblem) {
  StatusText = text;
  StatusIsModuleProblem = moduleProblem;
  StatusBar1->showMessage(text);
  // A module report can be longer than the status line, so its full text also goes into the
  // tooltip.
  StatusBar1->setToolTip(moduleProblem ? text : QString());  // a long report is cut at the window's edge
}

// ---- Text window and identification ---------------------------------------

void TMainForm::RichEdit1Change() {
  const qsizetype length = RichEdit1->CharacterCount();
  // Identify needs an identifier, at least 200 characters and one listed module.
  Button4->setEnabled(IdentifierHandle != nullptr && length >= kIdentifyMinimum && ListBox1->count() >= 1);
  Button3->setEnabled(length > 0);
  Panel11->setCaption(length < kIdentifyMinimum ? QString::fromLatin1(kTooShort) : QString());
  // Any edit makes the last verdict out of date, so the note, the tooltip and the muted colours
  // are cleared.
  ShowConfidence(nullptr);
}

void TMainForm::Button4Click() {
  if (IdentifierHandle == nullptr) return;
  // The modules are built from UTF-8, so the text goes to the engine as
  // UTF-8 bytes, one byte per character unit.
  const QByteArray text = RichEdit1->toPlainText().toUtf8();
  // Each identification runs a whole document: start, one pass over all the text, then end, which
  // fills result with the ranking.
  liStartDocument(IdentifierHandle, &ErrorCode);
  liAnalyzeDocumentText(IdentifierHandle, text.constData(), static_cast<uint32_t>(text.size()), 1, &ErrorCode);
  LanguageIDListT result;
  liEndDocument(IdentifierHandle, &result, &ErrorCode);
  // Without a catalog, a null handle is passed in, and identification goes ahead without one.
  clJudgeRanking(&result, Catalog ? Catalog->Handle() : nullptr, text.constData(), static_cast<size_t>(text.size()), &Verdict);

  auto nameOf = [&result](int index) {
    const char* name = result.Languages[index].LanguageName;
    return QString::fromUtf8(name, static_cast<int>(strnlen(name, LI_RESULT_NAME_LENGTH)));
  };
  const QString identified = QStringLiteral("Language Identified: ") + nameOf(0);
  Panel11->setCaption(identified);
  QString status = identified;
  // With a single language, the status repeats the identified line. With more, it lists the others
  // in rank order, up to LI_MAX_RESULTS.
  if (result.NumLanguages >= 2) {
    status = QStringLiteral("Similar Languages:   ") + nameOf(1);
    for (int i = 2; i < result.NumLanguages && i < LI_MAX_RESULTS; ++i) status += QStringLiteral(", ") + nameOf(i);
  }
  ShowStatusText(status);
  ShowConfidence(&Verdict);
}

void TMainForm::ShowConfidence(const clVerdict* verdict) {
  // Only a verdict below reliable is muted. No verdict (nullptr) brings back the result colours.
  const bool guess = verdict != nullptr && confidence::LevelOf(*verdict) != confidence::Level::Reliable;
  Panel11->setPalette(guess ? GuessColours : ResultColours);
  Panel11->setToolTip(verdict != nullptr ? confidence::Details(*verdict) : QString());
  ConfidenceNote->setText(verdict != nullptr ? confidence::Note(*verdict) : QString());
}

void TMainForm::Button3Click() {
  // Called ClearUndoably so that the clearing can be undone with the text window's undo.
  RichEdit1->ClearUndoably();
  Button4->setEnabled(false);
  Panel11->setCaption(QString());
  ShowConfidence(nullptr);
}

void TMainForm::OpenTextFile1Click() {
  toolkit::OpenDialogSettings settings;
  settings.title = QStringLiteral("Open Language Text File");
  settings.filters = {QStringLiteral("Text Files (*.txt)"), QStringLiteral("Rich Text Files (*.rtf)"),
                      QStringLiteral("All files (*)")};
  settings.defaultSuffix = QStringLiteral("txt");
  settings.initialFolder = LastTextFolder;
  const QStringList chosen = toolkit::ChooseFilesToOpen(this, settings);
  if (chosen.isEmpty()) return;
  // The next Open Text File dialog starts in this file's folder.
  LastTextFolder = QFileInfo(chosen.first()).absolutePath();
  // Cleared before loading, so a file that fails to open or decode leaves the text window empty.
  RichEdit1->clear();
  LoadTextFile(chosen.first());
}

void TMainForm::TextFilesDropped(const QStringList& paths) {
  // Zero or several files are refused, and the text stays as it was.
  if (paths.size() != 1) {
    toolkit::ShowErrorMessage(this, QStringLiteral("Drop one text file at a time: the text window holds one text."));
    return;
  }
  LastTextFolder = QFileInfo(paths.first()).absolutePath();
  RichEdit1->clear();
  LoadTextFile(paths.first());
}

void TMainForm::LoadTextFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    toolkit::ShowErrorMessage(this, QStringLiteral("Cannot open %1: %2")
                                        .arg(QDir::toNativeSeparators(path), file.errorString()));
    return;
  }
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  // The guard restores the cursor on every return that does not dismiss it first.
  auto restoreCursor = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
  // Each stage lets go of the one before, so a large file is held at most
  // twice over.
  QByteArray bytes = file.readAll();
  file.close();
  const std::string_view view(bytes.constData(), static_cast<size_t>(bytes.size()));
  // Anything not recognised as RTF is decoded as plain text.
  if (!apptext::LooksLikeRtf(view)) {
    apptext::DecodedText decoded = apptext::DecodeTextFile(view);
    // Freed once decoded, so the raw bytes and the decoded text are not both held longer than
    // needed.
    bytes = QByteArray();
    if (!decoded.problem.empty()) {
      // The message is read with the ordinary cursor: the loading is over.
      restoreCursor.dismiss();
      QGuiApplication::restoreOverrideCursor();
      toolkit::ShowErrorMessage(this, QStringLiteral("%1 was not loaded: %2.")
                                          .arg(QDir::toNativeSeparators(path), QString::fromStdString(decoded.problem)));
      return;
    }
    RichEdit1->LoadPlainText(decoded.utf8);
    return;
  }
  // Each run carries its own text together with its bold, italic and underline flags.
  const std::vector<apptext::RtfRun> runs = apptext::ReadRtf(view);
  bytes = QByteArray();
  QTextDocument* loaded = RichEdit1->NewDocument();
  QTextCursor cursor(loaded);
  for (const apptext::RtfRun& run : runs) {
    QTextCharFormat format;
    format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(run.italic);
    format.setFontUnderline(run.underline);
    // A run "one\ntwo" writes "one" into the current block, starts a new block, then writes "two".
    // The next run continues in that same block.
    const QStringList paragraphs = QString::fromStdString(run.text).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < paragraphs.size(); ++i) {
      if (i > 0) cursor.insertBlock();
      cursor.insertText(paragraphs[i], format);
    }
  }
  // The filled document is handed to the text window only after every run is written.
  RichEdit1->TakeDocument(loaded);
}

void TMainForm::Cut1Click() { RichEdit1->cut(); }
void TMainForm::Copy1Click() { RichEdit1->copy(); }
void TMainForm::Paste1Click() { RichEdit1->paste(); }
void TMainForm::SelectAll1Click() { RichEdit1->SelectAllText(); }
void TMainForm::Exit1Click() { close(); }

// ---- Help menu -------------------------------------------------------------

void TMainForm::Help2Click() {
  // exec() blocks until the dialog closes; nothing happens while HelpForm is null.
  if (HelpForm != nullptr) HelpForm->exec();
}

void TMainForm::About1Click() {
  if (AboutForm != nullptr) AboutForm->exec();
}

// The same address the About dialog's web-site button opens.
void TMainForm::CorvalaCompanyWebSite1Click() { toolkit::OpenWebPage(QString::fromLatin1(appinfo::kMakerWebSite)); }

void TMainForm::LanguageIdentifierWebSite1Click() {
  toolkit::OpenWebPage(QString::fromLatin1(appinfo::kProductWebSite));
}
