// The main window with real widgets, the real engine and the shipped
// modules, on the offscreen platform. Commands are given as a person gives
// them: buttons are clicked, keys pressed, files dropped, menu entries
// chosen; what is checked is what the window then shows.
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "About.h"
#include "Help.h"
#include "Main.h"
#include "toolkit/Contrast.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Hints.h"

namespace {

// Both folders come from the build: one holds the shipped modules, the other the sample texts.
const QString kModules = QStringLiteral(CORVALA_MODULES_DIR);
const QString kSamples = QStringLiteral(CORVALA_SAMPLES_DIR);

QString Module(const QString& file) { return kModules + QLatin1Char('/') + file; }

// Writes `bytes` to a file in `dir` and returns its path.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) qFatal("cannot write %s", qPrintable(path));
  return path;
}

// Samples are read as UTF-8; a missing sample aborts the run.
QString Sample(const QString& name) {
  QFile file(kSamples + QLatin1Char('/') + name);
  if (!file.open(QIODevice::ReadOnly)) qFatal("cannot read sample %s", qPrintable(name));
  return QString::fromUtf8(file.readAll());
}

// Repeats one English sentence and cuts it to exactly `characters` characters, so texts of 199 and
// 200 differ only in their last character.
QString EnglishText(int characters) {
  const QString sentence = QStringLiteral(
      "The library on the corner of our street opens early on Saturdays, and children come with their parents. ");
  QString text;
  while (text.size() < characters) text += sentence;
  return text.left(characters);
}

// A module of one trigram, with the name (at most 79 bytes) and identifier
// given, laid out as the module format has it.
QByteArray CraftedModule(const QByteArray& name, char languageID) {
  // The image is 208 bytes: 100 zero bytes, then 16 bytes of numbers ending in the identifier,
  // then the name padded with NULs to 80 bytes, then 12 bytes of slot records.
  QByteArray module(100, '\0');
  const char numbers[] = {0, 0, 0, 0, 0, 0, 0, 2, 0x41, char(0xC8), 0, 0, 0, 0, 0, languageID};
  module.append(numbers, sizeof numbers);
  module.append(name).append(QByteArray(80 - name.size(), '\0'));
  const char slotRecords[] = {0, 0, 0, 0, 0, 0, 0, 0x06, 0x28, char(0xE3), 0, 5};
  module.append(slotRecords, sizeof slotRecords);
  return module;
}

// Russian as Windows-1251 bytes, written as RTF escapes the way a word
// processor saves a Russian document.
QByteArray RussianRtf(const QString& text) {
  // The header declares code page 1251 and a Cyrillic font. Each letter from U+0410 to U+044F
  // becomes a hex escape counted up from c0, so U+0410 gives \'c0 and U+044F gives \'ff. Ё and ё
  // take their own bytes, a newline becomes \par with CR LF, other ASCII passes through, and any
  // other character is left out.
  QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fnil\\fcharset204 Arial;}}\\f0\\fs20 ";
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (u >= 0x0410 && u <= 0x044F) {
      rtf += "\\'" + QByteArray::number(u - 0x0410 + 0xC0, 16);
    } else if (u == 0x0401 || u == 0x0451) {
      rtf += u == 0x0401 ? "\\'a8" : "\\'b8";
    } else if (u == '\n') {
      rtf += "\\par\r\n";
    } else if (u < 0x80) {
      rtf += static_cast<char>(u);
    }
  }
  return rtf + "}";
}

// Sends a whole drag and drop of `files` onto `target`; true when accepted.
bool DropFiles(QWidget* target, const QStringList& files) {
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& file : files) urls << QUrl::fromLocalFile(file);
  data.setUrls(urls);
  const QPoint where = target->rect().center();
  QDragEnterEvent enter(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  if (!enter.isAccepted()) return false;
  QDragMoveEvent move(where, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &move);
  if (!move.isAccepted()) return false;
  QDropEvent drop(QPointF(where), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  return drop.isAccepted();
}

// True when `child` lies whole inside its parent.
bool Whole(const QWidget* child) { return child->parentWidget()->rect().contains(child->geometry()); }

}  // namespace

// Qt Test runs each private slot as a test, with init before it and cleanup after, so every test
// works on a newly built and shown main window.
class MainFormTest : public QObject {
  Q_OBJECT

private:
  TMainForm* form = nullptr;
  // Holds the messages the window would show in a box, collected through
  // toolkit::SetErrorMessageSink and cleared in init.
  QStringList errors;

  void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
  // Clicks the centre of the entry's rectangle in the list's viewport, the widget that receives
  // mouse input, so the entry is selected the way a user selects it.
  void SelectEntry(int row) {
    QListWidgetItem* entry = form->ListBox1->item(row);
    QTest::mouseClick(form->ListBox1->viewport(), Qt::LeftButton, {}, form->ListBox1->visualItemRect(entry).center());
  }
  // The dialog answer has to be queued before the click, because clicking Button1 is what asks the
  // dialog for paths.
  void OpenModules(const QStringList& files) {
    QStringList paths;
    for (const QString& file : files) paths << Module(file);
    toolkit::SetNextDialogAnswer(paths);
    Click(form->Button1);
  }
  // Presses Ctrl+O in the text window; the queued path is what the dialog returns.
  void OpenTextFile(const QString& path) {
    toolkit::SetNextDialogAnswer({path});
    QTest::keyClick(form->RichEdit1, Qt::Key_O, Qt::ControlModifier);
  }
  // Ctrl+Return identifies even while Button4 is disabled, as shortcutsIdentifyOpenAndHelp shows
  // with a 23-character text.
  void Identify() { QTest::keyClick(form->RichEdit1, Qt::Key_Return, Qt::ControlModifier); }
  // Returns the panel's whole caption, which can differ from the text the panel shows when it is
  // narrow (see shownCaption below).
  QString Result() const { return form->Panel11->caption(); }
  QString Status() const { return form->StatusBar1->currentMessage(); }

private slots:
  // The sink is installed before the window is built, so messages raised during construction are
  // caught too. Waiting until the window is active lets key clicks reach its widgets.
  void init() {
    errors.clear();
    toolkit::SetErrorMessageSink([this](const QString& message) { errors << message; });
    form = new TMainForm;
    form->show();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
  }

  void cleanup() {
    delete form;
    form = nullptr;
  }

  // A new window shows no count, result or status. Remove and Identify start disabled, while
  // Clear, Open and Open All are enabled even with no text, and an identifier exists.
  void startState() {
    QCOMPARE(form->Label2->text(), QString());
    QCOMPARE(Result(), QString());
    QCOMPARE(Status(), QString());
    QVERIFY(!form->Button2->isEnabled());
    QVERIFY(!form->Button4->isEnabled());
    QVERIFY(form->Button3->isEnabled());
    QVERIFY(form->Button1->isEnabled());
    QVERIFY(form->Button5->isEnabled());
    QVERIFY(form->Identifier() != nullptr);
    QVERIFY(form->windowTitle().startsWith(QStringLiteral("Corvala Language Identifier -- ")));
  }

  // In these rows, 199 characters are one too few and 200 are enough. Without a module, Identify
  // stays off even with 300 characters, and an empty window shows the too-short message.
  void twoHundredCharacterGate_data() {
    QTest::addColumn<int>("characters");
    QTest::addColumn<bool>("withModule");
    QTest::addColumn<bool>("identifyEnabled");
    QTest::addColumn<QString>("panel");
    const QString tooShort = QStringLiteral("Text Sample Too Short. 200 Chars. Min.");
    QTest::newRow("199 with a module") << 199 << true << false << tooShort;
    QTest::newRow("200 with a module") << 200 << true << true << QString();
    QTest::newRow("300 without a module") << 300 << false << false << QString();
    QTest::newRow("empty") << 0 << true << false << tooShort;
  }

  void twoHundredCharacterGate() {
    QFETCH(int, characters);
    QFETCH(bool, withModule);
    QFETCH(bool, identifyEnabled);
    QFETCH(QString, panel);
    if (withModule) OpenModules({QStringLiteral("english.lid")});
    // Setting "x" first makes the next text a real change, even in the empty row, so the rule that
    // sets the buttons runs in every row.
    form->RichEdit1->setPlainText(QStringLiteral("x"));
    form->RichEdit1->setPlainText(EnglishText(characters));
    QCOMPARE(form->Button4->isEnabled(), identifyEnabled);
    // Clear is enabled exactly when the window holds text.
    QCOMPARE(form->Button3->isEnabled(), characters > 0);
    QCOMPARE(Result(), panel);
  }

  // 198 characters plus 'a' make 199, still too few; 'b' makes 200 and leaves no message;
  // Backspace back to 199 brings the too-short message.
  void typingTheTwoHundredthCharacter() {
    OpenModules({QStringLiteral("english.lid")});
    form->RichEdit1->setPlainText(EnglishText(198));
    form->RichEdit1->moveCursor(QTextCursor::End);
    QTest::keyClick(form->RichEdit1, Qt::Key_A);
    QVERIFY(!form->Button4->isEnabled());
    QTest::keyClick(form->RichEdit1, Qt::Key_B);
    QVERIFY(form->Button4->isEnabled());
    QCOMPARE(Result(), QString());
    QTest::keyClick(form->RichEdit1, Qt::Key_Backspace);
    QCOMPARE(Result(), QStringLiteral("Text Sample Too Short. 200 Chars. Min."));
  }

  // 99 + 1 + 99 = 199 characters keep Identify off and 100 + 1 + 99 = 200 turn it on, so the line
  // break counts as a character.
  void lineBreaksCountTowardsTwoHundred() {
    OpenModules({QStringLiteral("english.lid")});
    form->RichEdit1->setPlainText(EnglishText(99) + QLatin1Char('\n') + EnglishText(99));
    QVERIFY(!form->Button4->isEnabled());
    form->RichEdit1->setPlainText(EnglishText(100) + QLatin1Char('\n') + EnglishText(99));
    QVERIFY(form->Button4->isEnabled());
  }

  // Opening and removing modules set Identify by their own text count, not by the 200-character
  // rule: three characters are too few, four are enough. Setting the text in between runs the text
  // rule, which turns Identify off until the next open. Opening never turns Identify off, and
  // removal sets it from the text then in the window.
  void sixCharacterRuleOfTheModuleCommands() {
    form->RichEdit1->setPlainText(QStringLiteral("abc"));
    OpenModules({QStringLiteral("english.lid")});
    QVERIFY2(!form->Button4->isEnabled(), "3 characters count 5");
    QVERIFY(form->Button2->isEnabled());
    form->RichEdit1->setPlainText(QStringLiteral("abcd"));  // the text rule disables it
    OpenModules({QStringLiteral("french.lid")});
    QVERIFY2(form->Button4->isEnabled(), "4 characters count 6");
    OpenModules({QStringLiteral("german.lid")});
    QVERIFY2(form->Button4->isEnabled(), "opening never disables it");

    SelectEntry(0);
    Click(form->Button2);
    QCOMPARE(form->ListBox1->count(), 2);
    QVERIFY(form->Button2->isEnabled());
    QVERIFY(form->Button4->isEnabled());
    form->RichEdit1->setPlainText(QStringLiteral("abc"));
    SelectEntry(0);
    Click(form->Button2);
    QVERIFY2(!form->Button4->isEnabled(), "removal sets it by the count");
  }

  // The list sorts by name whatever order the files were chosen in, and the count label is centred
  // in Panel6. The dialog carries the module title and starts in the window's modules folder.
  void openingListsSortedAndCounts() {
    OpenModules({QStringLiteral("spanish.lid"), QStringLiteral("english.lid"), QStringLiteral("french.lid")});
    QCOMPARE(form->ListBox1->count(), 3);
    QCOMPARE(form->ListBox1->item(0)->text(), QStringLiteral("English"));
    QCOMPARE(form->ListBox1->item(2)->text(), QStringLiteral("Spanish"));
    QCOMPARE(form->Label2->text(), QStringLiteral("Language Module Count: 3"));
    QCOMPARE(form->Label2->x(), form->Panel6->width() / 2 - form->Label2->width() / 2);
    QCOMPARE(toolkit::LastDialogSettings().title, QStringLiteral("Open Language Identification Module"));
    QCOMPARE(toolkit::LastDialogSettings().initialFolder, form->ModulesFolder());
  }

  // The dialog returns a 150-byte junk file, a real module, an empty file and a folder. Only the
  // real module loads. All failures go into one message, which names both bad files and carries
  // the read-error name from clErrorName twice.
  void everyFailedModuleIsReportedAndStaysReadable() {
    QTemporaryDir dir;
    const QString broken = WriteFile(dir, QStringLiteral("broken.lid"), QByteArray(150, 'x'));
    const QString empty = WriteFile(dir, QStringLiteral("empty.lid"), QByteArray());
    toolkit::SetNextDialogAnswer({broken, Module(QStringLiteral("english.lid")), empty, dir.path()});
    Click(form->Button1);
    QCOMPARE(form->ListBox1->count(), 1);
    QCOMPARE(form->Modules(), 1);
    QCOMPARE(errors.size(), 1);
    for (const QString& shown : {Status(), errors.first()}) {
      QVERIFY2(shown.contains(QStringLiteral("broken.lid")), qPrintable(shown));
      QVERIFY2(shown.contains(QStringLiteral("empty.lid")), qPrintable(shown));
      QVERIFY2(shown.count(QString::fromUtf8(clErrorName(LI_ERROR_MODULE_READ))) == 2, qPrintable(shown));
    }
    const QString report = Status();
    QCOMPARE(form->StatusBar1->toolTip(), report);  // whole, where the line is cut at the edge
    // A hint covers the report only while the pointer rests on its control.
    QTest::mouseMove(form->Button1, QPoint(5, 5));
    QTRY_COMPARE(Status(), QStringLiteral("Open one or more language identification modules."));
    QTest::mouseMove(form->Button5, QPoint(5, 5));
    QTRY_COMPARE(Status(), report);
    // The next command that succeeds takes it away.
    OpenModules({QStringLiteral("german.lid")});
    QCOMPARE(Status(), QString());
  }

  // Opening the same file twice gives two entries, and the menu command with nothing selected
  // changes nothing. Removing the last entry turns Remove and Identify off; the menu command still
  // runs and, with nothing loaded, shows an empty result.
  void removalFollowsTheCountAndTheLastDisablesIdentify() {
    OpenModules({QStringLiteral("english.lid"), QStringLiteral("english.lid")});
    QCOMPARE(form->ListBox1->count(), 2);
    form->RichEdit1->setPlainText(EnglishText(250));
    QVERIFY(form->Button4->isEnabled());
    form->CloseSelectedLanguage1->trigger();  // nothing selected: nothing happens
    QCOMPARE(form->ListBox1->count(), 2);
    SelectEntry(1);
    Click(form->Button2);
    QCOMPARE(form->Label2->text(), QStringLiteral("Language Module Count: 1"));
    SelectEntry(0);
    Click(form->Button2);
    QCOMPARE(form->ListBox1->count(), 0);
    QCOMPARE(form->Label2->text(), QStringLiteral("Language Module Count: 0"));
    QVERIFY(!form->Button2->isEnabled());
    QVERIFY(!form->Button4->isEnabled());
    form->IdentifyLanguage1->trigger();  // the engine has nothing loaded any more
    QCOMPARE(Result(), QStringLiteral("Language Identified: "));
  }

  void removalUnloadsExactlyTheEntryChosen_data() {
    // Two modules sharing identifier 9; each test removes the older one,
    // which neither its identifier nor (when cut to 75) its name picks out.
    QTest::addColumn<QByteArray>("older");
    QTest::addColumn<QByteArray>("newer");
    QTest::newRow("cut names") << QByteArray(78, 'L') << QByteArray(78, 'M');
    QTest::newRow("same name") << QByteArray("Twin") << QByteArray("Twin");
    QTest::newRow("plain names") << QByteArray("Older") << QByteArray("Newer");
  }

  void removalUnloadsExactlyTheEntryChosen() {
    QFETCH(QByteArray, older);
    QFETCH(QByteArray, newer);
    QTemporaryDir dir;
    // Both modules carry identifier 9, so removal cannot go by identifier alone: each list entry
    // has to lead to exactly the module it was made from.
    const QString olderPath = WriteFile(dir, QStringLiteral("older.lid"), CraftedModule(older, 9));
    const QString newerPath = WriteFile(dir, QStringLiteral("newer.lid"), CraftedModule(newer + "", 9));
    toolkit::SetNextDialogAnswer({olderPath, newerPath});
    Click(form->Button1);
    QCOMPARE(form->ListBox1->count(), 2);
    // The entry of the older module: the list sorts by name, the key tells.
    int olderRow = 0;
    if (older == newer) {
      // Equal names: the list's order of equal entries is the order added.
      olderRow = 0;
    } else {
      // Different names sort by their first character, so the row whose text starts with the older
      // name's first character is the older module: 'L' before 'M', "Newer" before "Older".
      olderRow = form->ListBox1->item(0)->text().startsWith(QLatin1Char(older.at(0))) ? 0 : 1;
    }
    SelectEntry(olderRow);
    Click(form->Button2);
    QCOMPARE(form->ListBox1->count(), 1);
    QCOMPARE(form->Label2->text(), QStringLiteral("Language Module Count: 1"));
    form->RichEdit1->setPlainText(QStringLiteral("abc"));
    form->IdentifyLanguage1->trigger();
    // The engine names every loaded language, even at score 0: only the
    // newer module may be left.
    QCOMPARE(Result(), QStringLiteral("Language Identified: ") + QString::fromLatin1(newer.left(20)));
    // Removing the last entry must leave the engine empty, so the result then names no language.
    SelectEntry(0);
    Click(form->Button2);
    form->IdentifyLanguage1->trigger();
    QCOMPARE(Result(), QStringLiteral("Language Identified: "));
  }

  // A name is read as UTF-8, or as Windows-1252 when it is not UTF-8, so both spellings show the
  // same word, and an empty name shows the file name. The last row is 76 bytes; the engine keeps
  // 75, which ends inside the two-byte é, so the partial character is dropped and 74 'a' remain.
  void moduleNamesAsTheUserReadsThem_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("UTF-8") << QByteArray("Fran\xC3\xA7" "ais") << QStringLiteral("Français");
    QTest::newRow("Windows-1252") << QByteArray("Fran\xE7" "ais") << QStringLiteral("Français");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("nameless.lid");
    QTest::newRow("cut inside a character")
        << QByteArray(74, 'a') + QByteArray("\xC3\xA9") << QString(74, QLatin1Char('a'));
  }

  void moduleNamesAsTheUserReadsThem() {
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    const QString path = WriteFile(dir, QStringLiteral("nameless.lid"), CraftedModule(name, 3));
    toolkit::SetNextDialogAnswer({path});
    Click(form->Button1);
    QCOMPARE(form->ListBox1->count(), 1);
    QCOMPARE(form->ListBox1->item(0)->text(), shown);
  }

  // With no module, the panel and the status both show the bare prefix. With one module, the
  // status repeats the result; with two, the other language is listed as similar. The rows with
  // four and five modules are checked separately.
  void identifyShowsResultAndSimilarLanguages_data() {
    QTest::addColumn<QStringList>("modules");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("status");
    const QString english = QStringLiteral("Language Identified: English");
    QTest::newRow("none") << QStringList() << QStringLiteral("Language Identified: ")
                          << QStringLiteral("Language Identified: ");
    QTest::newRow("one") << QStringList{QStringLiteral("english.lid")} << english << english;
    QTest::newRow("two") << QStringList{QStringLiteral("english.lid"), QStringLiteral("german.lid")} << english
                         << QStringLiteral("Similar Languages:   German");
    QTest::newRow("four") << QStringList{QStringLiteral("english.lid"), QStringLiteral("german.lid"),
                                         QStringLiteral("russian.lid"), QStringLiteral("japanese.lid")}
                          << english << QString();
    QTest::newRow("five") << QStringList{QStringLiteral("english.lid"), QStringLiteral("german.lid"),
                                         QStringLiteral("dutch.lid"), QStringLiteral("danish.lid"),
                                         QStringLiteral("japanese.lid")}
                          << english << QString();
  }

  void identifyShowsResultAndSimilarLanguages() {
    QFETCH(QStringList, modules);
    QFETCH(QString, panel);
    QFETCH(QString, status);
    if (!modules.isEmpty()) OpenModules(modules);
    form->RichEdit1->setPlainText(EnglishText(400));
    // With no module, Button4 stays off, so that row goes through the menu command, which runs
    // anyway.
    if (form->Button4->isEnabled()) {
      Click(form->Button4);
    } else {
      form->IdentifyLanguage1->trigger();
    }
    QCOMPARE(Result(), panel);
    // From four modules on, the status lists three similar languages, so with five modules one is
    // left out and only the count of names is checked.
    if (modules.size() < 4) {
      QCOMPARE(Status(), status);
    } else {
      // Exactly three similar languages; those scoring alike may come in any order.
      QVERIFY(Status().startsWith(QStringLiteral("Similar Languages:   ")));
      // Two separators mean exactly three names.
      QCOMPARE(Status().count(QStringLiteral(", ")), 2);
      if (modules.size() == 4) {
        // mid(21) skips "Similar Languages:" and the three spaces after it, 18 + 3 characters.
        QStringList names = Status().mid(21).split(QStringLiteral(", "));
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("German"), QStringLiteral("Japanese"), QStringLiteral("Russian")}));
      }
    }
  }

  // The similar-languages line is the status report of the last command. A hint replaces it while
  // the pointer is on Clear, and moving onto the list's viewport brings it back.
  void similarLanguagesComeBackAfterAHint() {
    OpenModules({QStringLiteral("english.lid"), QStringLiteral("german.lid")});
    form->RichEdit1->setPlainText(EnglishText(300));
    Click(form->Button4);
    QCOMPARE(Status(), QStringLiteral("Similar Languages:   German"));
    QTest::mouseMove(form->Button3, QPoint(5, 5));
    QTRY_COMPARE(Status(), QStringLiteral("Delete all text in the text window."));
    QTest::mouseMove(form->ListBox1->viewport(), QPoint(5, 5));
    QTRY_COMPARE(Status(), QStringLiteral("Similar Languages:   German"));
  }

  // A 36-character text keeps Button4 off, yet the menu command identifies. Any edit afterwards
  // replaces the result with the too-short message.
  void identifyFromTheMenuWhileTheButtonIsDisabled() {
    OpenModules({QStringLiteral("english.lid")});
    form->RichEdit1->setPlainText(QStringLiteral("short text"));
    form->RichEdit1->setPlainText(QStringLiteral("The cat sat on the mat with the hat."));
    QVERIFY(!form->Button4->isEnabled());
    form->IdentifyLanguage1->trigger();
    QCOMPARE(Result(), QStringLiteral("Language Identified: English"));
    form->RichEdit1->insertPlainText(QStringLiteral("x"));
    QCOMPARE(Result(), QStringLiteral("Text Sample Too Short. 200 Chars. Min."));
  }

  // Clear on an empty window is no text change, so the buttons and the panel stay as they were.
  // After identifying, Clear empties the window and the result but keeps the status line. Ctrl+Z
  // brings the text back and turns Identify on again, and the menu command clears like the button.
  void clearTextWindowCanBeUndone() {
    Click(form->Button3);  // empty window: nothing ran the rule
    QVERIFY(form->Button3->isEnabled());
    QVERIFY(!form->Button4->isEnabled());
    QCOMPARE(Result(), QString());

    OpenModules({QStringLiteral("english.lid"), QStringLiteral("german.lid")});
    const QString text = EnglishText(300);
    form->RichEdit1->setPlainText(text);
    Click(form->Button4);
    const QString status = Status();
    Click(form->Button3);
    QCOMPARE(form->RichEdit1->toPlainText(), QString());
    QVERIFY(!form->Button3->isEnabled());
    QVERIFY(!form->Button4->isEnabled());
    QCOMPARE(Result(), QString());
    QCOMPARE(Status(), status);
    QTest::keyClick(form->RichEdit1, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form->RichEdit1->toPlainText(), text);
    QVERIFY(form->Button4->isEnabled());
    form->ClearTextWindow1->trigger();
    QCOMPARE(form->RichEdit1->toPlainText(), QString());
  }

  void openTextFile_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("UTF-8") << QByteArray("Gr\xC3\xBC\xC3\x9F Gott, \xD0\xBC\xD0\xB8\xD1\x80") << QStringLiteral("Grüß Gott, мир");
    QTest::newRow("Windows-1252") << QByteArray("caf\xE9 \x93quoted\x94 \x80") << QStringLiteral("café “quoted” €");
    QTest::newRow("UTF-16 with its mark") << QByteArray("\xFF\xFE\x3C\x04\x38\x04\x40\x04", 8) << QStringLiteral("мир");
    QTest::newRow("RTF") << QByteArray("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\\f0 Hello {\\b bold}\\par "
                                       "caf\\'e9 \\u8364?}")
                         << QStringLiteral("Hello bold\ncafé €");
    QTest::newRow("RTF table") << QByteArray("{\\rtf1 \\trowd\\cellx100\\cellx200 Cell one\\cell Cell two\\cell\\row}")
                               << QStringLiteral("Cell one\tCell two\n");
  }

  void openTextFile() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = WriteFile(dir, QStringLiteral("sample.txt"), bytes);
    // The old text must be replaced, not added to.
    form->RichEdit1->setPlainText(QStringLiteral("previous text"));
    OpenTextFile(path);
    QCOMPARE(form->RichEdit1->toPlainText(), expected);
    QCOMPARE(toolkit::LastDialogSettings().title, QStringLiteral("Open Language Text File"));
    QVERIFY(errors.isEmpty());
  }

  // A file without an extension still opens. The next text dialog, cancelled with an empty answer,
  // starts in the folder of the file opened before.
  void openTextFileDialogOffersRtfAndRemembersTheFolder() {
    QTemporaryDir dir;
    const QString path = WriteFile(dir, QStringLiteral("no-extension"), "text");
    OpenTextFile(path);
    const QStringList filters = toolkit::LastDialogSettings().filters;
    QVERIFY(filters.contains(QStringLiteral("Rich Text Files (*.rtf)")));
    QVERIFY(filters.contains(QStringLiteral("All files (*)")));
    toolkit::SetNextDialogAnswer({});
    form->OpenTextFile1->trigger();
    QCOMPARE(QDir(toolkit::LastDialogSettings().initialFolder), QDir(dir.path()));
  }

  void openTextFileCancelledChangesNothing() {
    form->RichEdit1->setPlainText(QStringLiteral("keep this"));
    // An empty answer cancels the dialog: the text stays and no message appears.
    toolkit::SetNextDialogAnswer({});
    form->OpenTextFile1->trigger();
    QCOMPARE(form->RichEdit1->toPlainText(), QStringLiteral("keep this"));
    QVERIFY(errors.isEmpty());
  }

  // A file whose bytes include NULs is refused with one message that gives its native path, and
  // the window stays empty.
  void aFileThatIsNotTextGetsAMessage() {
    QTemporaryDir dir;
    const QString path = WriteFile(dir, QStringLiteral("program.txt"), QByteArray("MZ\x90\x00\x03\x00\x00\x00", 8));
    OpenTextFile(path);
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains(QDir::toNativeSeparators(path)), qPrintable(errors[0]));
    QCOMPARE(form->RichEdit1->toPlainText(), QString());
  }

  // Russian as Windows Notepad saves it ("Unicode") and as a word processor
  // saves it in RTF with its Cyrillic code page, among every shipped module.
  void russianFilesInOtherEncodingsAreIdentified_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    const QString russian = Sample(QStringLiteral("russian.txt"));
    // Writes the mark FF FE, then the sample's UTF-16 code units as they lie in memory.
    QByteArray utf16("\xFF\xFE", 2);
    utf16.append(reinterpret_cast<const char*>(russian.utf16()), russian.size() * 2);
    QTest::newRow("UTF-16") << QStringLiteral("russian.txt") << utf16;
    QTest::newRow("Windows-1251 RTF") << QStringLiteral("russian.rtf") << RussianRtf(russian);
  }

  void russianFilesInOtherEncodingsAreIdentified() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    OpenTextFile(WriteFile(dir, fileName, bytes));
    // The file must decode back to the sample, with only leading and trailing whitespace allowed
    // to differ. Button5 then loads every shipped module, and Button4 identifies among them.
    QCOMPARE(form->RichEdit1->toPlainText().trimmed(), Sample(QStringLiteral("russian.txt")).trimmed());
    Click(form->Button5);
    Click(form->Button4);
    QCOMPARE(Result(), QStringLiteral("Language Identified: Russian"));
  }

  // The wait cursor is up while a file is read and decoded (until the window
  // takes the new text), down again afterwards, and down before a refused
  // file's message is shown.
  void loadingShowsTheBusyCursorUntilDone_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("loads");
    QTest::newRow("text") << QStringLiteral("plain.txt") << EnglishText(300).toUtf8() << true;
    QTest::newRow("RTF") << QStringLiteral("styled.rtf") << QByteArray("{\\rtf1 plain {\\b bold}}") << true;
    QTest::newRow("not text") << QStringLiteral("program.txt") << QByteArray("MZ\x90\x00\x03\x00", 6) << false;
  }

  void loadingShowsTheBusyCursorUntilDone() {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, loads);
    QTemporaryDir dir;
    const QString path = WriteFile(dir, fileName, bytes);
    QList<Qt::CursorShape> whileLoading;
    // Records the override cursor at the moment it is called, or the arrow when there is none.
    const auto seen = [&] {
      const QCursor* cursor = QGuiApplication::overrideCursor();
      whileLoading << (cursor != nullptr ? cursor->shape() : Qt::ArrowCursor);
    };
    // Both the text window's changed signal and the message sink call the recorder, so a loaded
    // file is seen when its text arrives and a refused one when its message is shown.
    const QMetaObject::Connection taken = connect(form->RichEdit1, &toolkit::RichEdit::changed, this, seen);
    toolkit::SetErrorMessageSink([&](const QString& message) {
      errors << message;
      seen();
    });
    OpenTextFile(path);
    // Disconnected before the checks so that no later change adds an entry; init replaces the
    // recording sink before the next test.
    disconnect(taken);
    // Expects exactly one entry: the wait cursor from the changed signal when the file loads, or
    // the arrow from the message when it is refused. No override cursor may be left afterwards.
    QCOMPARE(whileLoading, QList<Qt::CursorShape>{loads ? Qt::WaitCursor : Qt::ArrowCursor});
    QCOMPARE(errors.isEmpty(), loads);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
  }

  void rtfKeepsBasicFormatting() {
    QTemporaryDir dir;
    // Each group sets one style; the positions below count characters in "plain bold italic
    // under".
    OpenTextFile(WriteFile(dir, QStringLiteral("styled.rtf"), "{\\rtf1 plain {\\b bold} {\\i italic} {\\ul under}}"));
    QTextCursor cursor(form->RichEdit1->document());
    cursor.setPosition(8);  // inside "bold"
    QCOMPARE(cursor.charFormat().fontWeight(), int(QFont::Bold));
    cursor.setPosition(14);  // inside "italic"
    QVERIFY(cursor.charFormat().fontItalic());
    cursor.setPosition(21);  // inside "under"
    QVERIFY(cursor.charFormat().fontUnderline());
  }

  // A text file dropped on the text window replaces its contents like Open Text File. Dropped on
  // the list, it is refused and nothing loads, while two module files dropped there load like Open
  // Language and update the count and the buttons.
  void droppedFilesOpenLikeTheCommands() {
    QTemporaryDir dir;
    const QString text = WriteFile(dir, QStringLiteral("dropped.txt"), EnglishText(250).toUtf8());
    form->RichEdit1->setPlainText(QStringLiteral("replaced"));
    QVERIFY(DropFiles(form->RichEdit1->viewport(), {text}));
    QCOMPARE(form->RichEdit1->toPlainText(), EnglishText(250));

    QVERIFY2(!DropFiles(form->ListBox1->viewport(), {text}), "a text file is no module");
    QCOMPARE(form->ListBox1->count(), 0);
    QVERIFY(DropFiles(form->ListBox1->viewport(), {Module(QStringLiteral("english.lid")), Module(QStringLiteral("german.lid"))}));
    QCOMPARE(form->ListBox1->count(), 2);
    QCOMPARE(form->Label2->text(), QStringLiteral("Language Module Count: 2"));
    QVERIFY(form->Button2->isEnabled());
    QVERIFY(form->Button4->isEnabled());
  }

  // Tab leaves the text window without changing the text or the result, Shift+Tab goes back to
  // Button4, and Ctrl+Tab types a tab.
  void tabMovesTheFocusOutOfTheTextWindow() {
    OpenModules({QStringLiteral("english.lid")});
    form->RichEdit1->setPlainText(EnglishText(250));
    Click(form->Button4);
    const QString result = Result();
    form->RichEdit1->setFocus();
    QTest::keyClick(form->RichEdit1, Qt::Key_Tab);
    QVERIFY(!form->RichEdit1->hasFocus());
    QCOMPARE(form->RichEdit1->toPlainText(), EnglishText(250));
    QCOMPARE(Result(), result);
    form->RichEdit1->setFocus();
    QTest::keyClick(form->RichEdit1, Qt::Key_Backtab, Qt::ShiftModifier);
    QVERIFY(form->Button4->hasFocus());
    form->RichEdit1->setFocus();
    form->RichEdit1->moveCursor(QTextCursor::End);
    QTest::keyClick(form->RichEdit1, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(form->RichEdit1->toPlainText(), EnglishText(250) + QLatin1Char('\t'));
  }

  // The typed text is 23 characters, far below 200, yet Ctrl+Return identifies and adds no line
  // break.
  void shortcutsIdentifyOpenAndHelp() {
    OpenModules({QStringLiteral("english.lid")});
    form->RichEdit1->setFocus();
    QTest::keyClicks(form->RichEdit1, QStringLiteral("The cat sat on the mat."));
    Identify();
    QCOMPARE(Result(), QStringLiteral("Language Identified: English"));
    QCOMPARE(form->RichEdit1->toPlainText(), QStringLiteral("The cat sat on the mat."));

    // F1 shows the global HelpForm, which points at this local window for the test and is reset
    // afterwards, before the local is destroyed.
    THelpForm help(form);
    HelpForm = &help;
    bool helpShown = false;
    // The zero-delay timer fires only from an event loop. It records whether help is visible at
    // that moment and then closes it with its button.
    QTimer::singleShot(0, &help, [&] {
      helpShown = help.isVisible();
      help.Button1->click();
    });
    QTest::keyClick(form->ListBox1, Qt::Key_F1);
    HelpForm = nullptr;
    QVERIFY(helpShown);
  }

  // In both rows, the two buttons and a 42-pixel gap fill the text window's width: 139 + 42 + 139
  // = 320 and 179 + 42 + 179 = 400.
  void formResizePlacesTheTextButtons_data() {
    QTest::addColumn<int>("textWidth");
    QTest::addColumn<int>("buttonWidth");
    QTest::newRow("320") << 320 << 139;
    QTest::newRow("400") << 400 << 179;
  }

  void formResizePlacesTheTextButtons() {
    QFETCH(int, textWidth);
    QFETCH(int, buttonWidth);
    // The text window is the window's width less the fixed strips.
    const int fixed = form->width() - form->RichEdit1->width();
    form->resize(textWidth + fixed, form->height());
    QTRY_COMPARE(form->RichEdit1->width(), textWidth);
    QCOMPARE(form->Button4->width(), buttonWidth);
    QCOMPARE(form->Button3->width(), buttonWidth);
    QCOMPARE(form->Button4->x(), form->RichEdit1->x());
    QCOMPARE(form->Button3->x() + form->Button3->width(), form->RichEdit1->x() + textWidth);
  }

  // A 100 by 100 request is raised to the minimum size, which must stay under 630 pixels wide and
  // still keep every button at least at its size hint and the labels whole. The Chinese module and
  // sample give a long result; its start must show, and the rest either wraps, ends in an ellipsis
  // or fits.
  void theSmallestWindowKeepsEveryControlWhole() {
    OpenModules({QStringLiteral("chinese-simplified.lid")});
    form->resize(100, 100);
    QTRY_COMPARE(form->size(), form->minimumSize());
    QVERIFY(form->width() < 630);
    for (QPushButton* button : {form->Button1, form->Button2, form->Button3, form->Button4, form->Button5}) {
      QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->objectName()));
      QVERIFY2(Whole(button), qPrintable(button->objectName()));
    }
    for (QWidget* control : {static_cast<QWidget*>(form->Label1), static_cast<QWidget*>(form->Label3)}) {
      QVERIFY2(control->width() >= control->sizeHint().width() && Whole(control), qPrintable(control->objectName()));
    }
    QVERIFY(form->RichEdit1->height() > 0 && form->ListBox1->height() > 0);
    // A long result wraps or ends in an ellipsis; its start is always shown.
    form->RichEdit1->setPlainText(Sample(QStringLiteral("chinese.txt")));
    Identify();
    // shownCaption is the text as the panel displays it, while Result returns the full caption.
    const QString shown = form->Panel11->shownCaption();
    QVERIFY2(shown.startsWith(QStringLiteral("Language Identified:")), qPrintable(shown));
    QVERIFY2(shown.contains(QLatin1Char('\n')) || shown.endsWith(QChar(0x2026)) || shown == Result(), qPrintable(shown));
  }

  // The window marks a guess as the command-line tool does, among the same
  // (default) modules: a muted banner, a note after the status line, the
  // scores in the banner's tooltip; the specified texts stay as they are.
  void guessesAreMarkedAsTheToolMarksThem_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("note");
    // The rows are a whole English sample that the tool calls reliable, digits that give no
    // language, and a short German sentence whose note starts with "Un", which covers both an
    // unreliable guess and none.
    QTest::newRow("running text") << Sample(QStringLiteral("english.txt")) << QStringLiteral("Reliable");
    QTest::newRow("digits") << QString(QStringLiteral("0123456789 ")).repeated(25) << QStringLiteral("Undetermined");
    QTest::newRow("short") << QStringLiteral("Das ist gut, sagte er.") << QStringLiteral("Un");  // a guess, or none
  }

  void guessesAreMarkedAsTheToolMarksThem() {
    QFETCH(QString, text);
    QFETCH(QString, note);
    QTemporaryDir dir;
    const QString path = WriteFile(dir, QStringLiteral("sample.txt"), text.toUtf8());
    QProcess tool;
    // The command-line tool runs on the same text and prints one tab-separated line of five
    // fields. The second is the language code ("und" when undetermined), the third and fourth go
    // into the banner's tooltip, and the fifth says whether the result is reliable.
    tool.start(QStringLiteral(CORVALA_LID_PATH), {QStringLiteral("identify"), path});
    QVERIFY(tool.waitForFinished(60000));
    const QStringList fields = QString::fromUtf8(tool.readAllStandardOutput()).trimmed().split(QLatin1Char('\t'));
    QCOMPARE(fields.size(), 5);

    // Button5 opens the shipped modules, so the window and the tool choose among the same
    // languages.
    Click(form->Button5);
    form->RichEdit1->setPlainText(text);
    Identify();
    const QString shownNote = form->findChild<QLabel*>(QStringLiteral("ConfidenceNote"))->text();
    QVERIFY2(shownNote.startsWith(note), qPrintable(shownNote));
    // The note's Reliable and Undetermined states must agree with the tool's fifth and second
    // fields.
    QCOMPARE(shownNote.startsWith(QStringLiteral("Reliable")), fields[4] == QStringLiteral("reliable"));
    QCOMPARE(shownNote.startsWith(QStringLiteral("Undetermined")), fields[1] == QStringLiteral("und"));
    QVERIFY(Result().startsWith(QStringLiteral("Language Identified: ")));
    const QPalette colours = form->Panel11->palette();
    QVERIFY(toolkit::ContrastRatio(colours.color(QPalette::Window), colours.color(QPalette::WindowText)) >=
            toolkit::kReadableContrast);
    // The banner counts as muted when its background equals the window's. That must happen exactly
    // when the note is not Reliable, and either way the text keeps readable contrast.
    const bool muted = colours.color(QPalette::Window) == form->palette().color(QPalette::Window);
    QCOMPARE(muted, !shownNote.startsWith(QStringLiteral("Reliable")));
    // With no language there are no scores to look for in the tooltip.
    if (fields[1] != QStringLiteral("und")) {
      QVERIFY2(form->Panel11->toolTip().contains(fields[2] + QStringLiteral("  ") + fields[3]),
               qPrintable(form->Panel11->toolTip()));
    }
    // Any change of the text takes the result and its marks away.
    QTest::keyClick(form->RichEdit1, Qt::Key_X);
    QCOMPARE(form->Panel11->toolTip(), QString());
    QCOMPARE(form->findChild<QLabel*>(QStringLiteral("ConfidenceNote"))->text(), QString());
  }

  void theResultIsReadable() {
    // Checked on a new window, before any result, with the banner's own palette.
    const QPalette colours = form->Panel11->palette();
    QVERIFY(toolkit::ContrastRatio(colours.color(QPalette::Window), colours.color(QPalette::WindowText)) >=
            toolkit::kReadableContrast);
  }

  void statusHintFollowsThePointer() {
    // Button1's hint shows in the status bar while the pointer rests on it, and its tooltip is the
    // short command name. Button5 shows no hint, so the status empties.
    QTest::mouseMove(form->Button1, QPoint(5, 5));
    QTRY_COMPARE(Status(), QStringLiteral("Open one or more language identification modules."));
    QCOMPARE(form->Button1->toolTip(), QStringLiteral("Open Language"));
    QTest::mouseMove(form->Button5, QPoint(5, 5));
    QTRY_COMPARE(Status(), QString());
  }

  void selectAllWorksFromTheLanguageList() {
    form->RichEdit1->setPlainText(QStringLiteral("some text here"));
    form->ListBox1->setFocus();
    // Ctrl+A selects the whole text of the text window even while the list has focus.
    QTest::keyClick(form->ListBox1, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(form->RichEdit1->textCursor().selectedText(), QStringLiteral("some text here"));
  }

  void openAllLanguagesUsesTheProgramsFolder() {
    // Button5 needs no dialog: it loads the program's modules folder, at least 30 modules, and the
    // engine's count equals the list's.
    Click(form->Button5);
    QVERIFY(form->ListBox1->count() >= 30);
    QCOMPARE(form->Modules(), form->ListBox1->count());
    QVERIFY(form->Button2->isEnabled());
  }

  void webCommandsAskTheDesktop() {
    QStringList opened;
    // The opener records addresses instead of opening them. Both menu entries must ask for a page,
    // each a different one, and the window title ends with the second address.
    toolkit::SetWebPageOpener([&opened](const QString& address) { opened << address; });
    form->CorvalaCompanyWebSite1->trigger();
    form->LanguageIdentifierWebSite1->trigger();
    toolkit::SetWebPageOpener(nullptr);
    QCOMPARE(opened.size(), 2);
    QVERIFY(opened[0] != opened[1]);
    QVERIFY(form->windowTitle().endsWith(opened[1]));
  }

  void helpWindowKeepsCloseLevelWithTheText() {
    THelpForm help;
    help.show();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    // The help button starts at x 309 and the text at x 55, with 53 pixels to the right edge.
    // After widening by 100 pixels, the button's right edge follows the text's right edge, and
    // Button1 hides the window.
    QCOMPARE(help.Button1->x(), 309);
    help.resize(help.width() + 100, help.height());
    QTRY_COMPARE(help.Button1->x() + help.Button1->width(), help.Memo1->x() + help.Memo1->width());
    QCOMPARE(help.Memo1->x(), 55);
    QCOMPARE(help.width() - (help.Memo1->x() + help.Memo1->width()), 53);
    QVERIFY(help.Memo1->toPlainText().contains(QStringLiteral("HOW TO USE THE CORVALA LANGUAGE IDENTIFIER")));
    Click(help.Button1);
    QVERIFY(!help.isVisible());
  }

  void withoutAnIdentifierTheEngineIsNeverCalled() {
    // This creation hook fails with LI_ERROR_NO_MEMORY. It is restored right after the window is
    // built and before any check, so a failing check, which returns from the test, cannot leave it
    // in place for later tests.
    TMainForm::CreateIdentifier = [](uint32_t, uint32_t, int32_t* error) -> void* {
      *error = LI_ERROR_NO_MEMORY;
      return nullptr;
    };
    TMainForm broken;
    TMainForm::CreateIdentifier = &liCreateLanguageIdentifier;
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors[0].contains(QStringLiteral("could not be created")));
    QVERIFY(!broken.Button1->isEnabled());
    QVERIFY(!broken.Button5->isEnabled());
    QVERIFY(!broken.OpenLanguage1->isEnabled());
    QVERIFY(!broken.IdentifyLanguage1->isEnabled());
    // Calling the handlers directly gets past the disabled buttons; with a null handle they must
    // do nothing, and the list stays empty. A drop on the list may be refused or may load nothing.
    broken.Button5Click();  // a null handle never reaches the engine
    QVERIFY(!DropFiles(broken.ListBox1->viewport(), {Module(QStringLiteral("english.lid"))}) ||
            broken.ListBox1->count() == 0);
    broken.RichEdit1->setPlainText(EnglishText(300));
    broken.Button4Click();
    QVERIFY(!broken.Button4->isEnabled());
    QCOMPARE(broken.ListBox1->count(), 0);
  }

  // The about window cannot be resized and shows six whole, non-empty lines; its web button opens
  // one page and leaves the window open.
  void aboutWindowHasAFixedSizeAndWholeLines() {
    TAboutForm about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QCOMPARE(about.minimumSize(), about.maximumSize());
    for (QLabel* line : {about.Label1, about.Label2, about.Label3, about.Label4, about.Label5, about.Label6}) {
      QVERIFY2(Whole(line) && !line->text().isEmpty(), qPrintable(line->objectName()));
    }
    QStringList opened;
    toolkit::SetWebPageOpener([&opened](const QString& address) { opened << address; });
    Click(about.Button2);
    toolkit::SetWebPageOpener(nullptr);
    QCOMPARE(opened.size(), 1);
    QVERIFY(about.isVisible());
  }
};

// QTEST_MAIN builds the application the widgets need and runs every private slot of the class; the
// moc include supplies the Q_OBJECT code for a class declared in this file.
QTEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
