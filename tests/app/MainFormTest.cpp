// The main window with real widgets, the real engine and the shipped
// modules, on the offscreen platform.
#include <QAction>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include "About.h"
#include "Help.h"
#include "Main.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Hints.h"

namespace {

const QString kModules = QStringLiteral(CORVALA_MODULES_DIR);

QString Module(const QString& file) { return kModules + QLatin1Char('/') + file; }

// Writes `bytes` to a file in `dir` and returns its path.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) qFatal("cannot write %s", qPrintable(path));
  return path;
}

QString EnglishText(int characters) {
  const QString sentence = QStringLiteral(
      "The library on the corner of our street opens early on Saturdays, and children come with their parents. ");
  QString text;
  while (text.size() < characters) text += sentence;
  return text.left(characters);
}

}  // namespace

class MainFormTest : public QObject {
  Q_OBJECT

private:
  TMainForm* form = nullptr;
  QStringList errors;

  void OpenModules(const QStringList& files) {
    QStringList paths;
    for (const QString& file : files) paths << Module(file);
    toolkit::SetNextDialogAnswer(paths);
    form->Button1Click();
  }
  QString Result() const { return form->Panel11->caption(); }
  QString Status() const { return form->StatusBar1->currentMessage(); }

private slots:
  void init() {
    errors.clear();
    toolkit::SetErrorMessageSink([this](const QString& message) { errors << message; });
    form = new TMainForm;
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
  }

  void cleanup() {
    delete form;
    form = nullptr;
  }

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
    for (const char* name : {"Button1", "Button5", "Button2", "Button3", "Button4", "ListBox1", "RichEdit1",
                             "Panel11", "StatusBar1", "Label3", "OpenAllLanguageModules1", "SelectAll1"}) {
      QVERIFY2(form->findChild<QObject*>(QString::fromLatin1(name)) != nullptr, name);
    }
  }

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
    form->RichEdit1->setPlainText(QStringLiteral("x"));
    form->RichEdit1->setPlainText(EnglishText(characters));
    QCOMPARE(form->Button4->isEnabled(), identifyEnabled);
    QCOMPARE(form->Button3->isEnabled(), characters > 0);
    QCOMPARE(Result(), panel);
  }

  void lineBreaksCountTowardsTwoHundred() {
    OpenModules({QStringLiteral("english.lid")});
    form->RichEdit1->setPlainText(EnglishText(99) + QLatin1Char('\n') + EnglishText(99));
    QVERIFY(!form->Button4->isEnabled());
    form->RichEdit1->setPlainText(EnglishText(100) + QLatin1Char('\n') + EnglishText(99));
    QVERIFY(form->Button4->isEnabled());
  }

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

    form->ListBox1->setCurrentRow(0);
    form->Button2Click();
    QVERIFY(form->Button2->isEnabled());
    QVERIFY(form->Button4->isEnabled());
    form->RichEdit1->setPlainText(QStringLiteral("abc"));
    form->ListBox1->setCurrentRow(0);
    form->Button2Click();
    QVERIFY2(!form->Button4->isEnabled(), "removal sets it by the count");
  }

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

  void failedModuleIsNotListedNorCounted() {
    QTemporaryDir dir;
    const QString broken = WriteFile(dir, QStringLiteral("broken.lid"), QByteArray(150, 'x'));
    toolkit::SetNextDialogAnswer({broken, Module(QStringLiteral("english.lid")), dir.path()});
    form->Button1Click();
    QCOMPARE(form->ListBox1->count(), 1);
    QCOMPARE(form->Modules(), 1);
    QVERIFY2(Status().contains(QStringLiteral("broken.lid")), qPrintable(Status()));
    QVERIFY2(Status().contains(QString::fromUtf8(clErrorName(LI_ERROR_MODULE_READ))), qPrintable(Status()));
  }

  void removalFollowsTheCountAndTheLastDisablesIdentify() {
    OpenModules({QStringLiteral("english.lid"), QStringLiteral("english.lid")});
    QCOMPARE(form->ListBox1->count(), 2);
    form->RichEdit1->setPlainText(EnglishText(250));
    QVERIFY(form->Button4->isEnabled());
    form->CloseSelectedLanguage1->trigger();  // nothing selected: nothing happens
    QCOMPARE(form->ListBox1->count(), 2);
    form->ListBox1->setCurrentRow(1);
    form->Button2Click();
    QCOMPARE(form->Label2->text(), QStringLiteral("Language Module Count: 1"));
    form->ListBox1->setCurrentRow(0);
    form->Button2Click();
    QCOMPARE(form->ListBox1->count(), 0);
    QCOMPARE(form->Label2->text(), QStringLiteral("Language Module Count: 0"));
    QVERIFY(!form->Button2->isEnabled());
    QVERIFY(!form->Button4->isEnabled());
    form->Button4Click();  // the engine has nothing loaded any more
    QCOMPARE(Result(), QStringLiteral("Language Identified: "));
  }

  void aCutNameIsRemovedByItsIdentifier() {
    // A module whose name has 78 characters: the engine hands out 75, which
    // match no loaded name, so the entry closes by its identifier instead.
    QByteArray module(100, '\0');
    const char numbers[] = {0, 0, 0, 0, 0, 0, 0, 2, 0x41, char(0xC8), 0, 0, 0, 0, 0, 9};
    module.append(numbers, sizeof numbers);
    module.append(QByteArray(78, 'L')).append(QByteArray(2, '\0'));
    const char slotRecords[] = {0, 0, 0, 0, 0, 0, 0, 0x06, 0x28, char(0xE3), 0, 5};
    module.append(slotRecords, sizeof slotRecords);
    QTemporaryDir dir;
    const QString path = WriteFile(dir, QStringLiteral("long.lid"), module);
    toolkit::SetNextDialogAnswer({path});
    form->Button1Click();
    QCOMPARE(form->ListBox1->count(), 1);
    QCOMPARE(form->ListBox1->item(0)->text().size(), 75);
    form->ListBox1->setCurrentRow(0);
    form->Button2Click();
    form->RichEdit1->setPlainText(QStringLiteral("abc"));
    form->IdentifyLanguage1->trigger();
    QCOMPARE(Result(), QStringLiteral("Language Identified: "));  // nothing is left loaded
  }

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
    form->IdentifyLanguage1->trigger();
    QCOMPARE(Result(), panel);
    if (modules.size() < 4) {
      QCOMPARE(Status(), status);
    } else {
      // Exactly three similar languages; those scoring alike may come in any order.
      QVERIFY(Status().startsWith(QStringLiteral("Similar Languages:   ")));
      QCOMPARE(Status().count(QStringLiteral(", ")), 2);
      if (modules.size() == 4) {
        QStringList names = Status().mid(21).split(QStringLiteral(", "));
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("German"), QStringLiteral("Japanese"), QStringLiteral("Russian")}));
      }
    }
  }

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

  void clearTextWindow() {
    form->Button3Click();  // empty window: nothing ran the rule
    QVERIFY(form->Button3->isEnabled());
    QVERIFY(!form->Button4->isEnabled());
    QCOMPARE(Result(), QString());

    OpenModules({QStringLiteral("english.lid"), QStringLiteral("german.lid")});
    form->RichEdit1->setPlainText(EnglishText(300));
    form->Button4Click();
    const QString status = Status();
    form->ClearTextWindow1->trigger();
    QCOMPARE(form->RichEdit1->toPlainText(), QString());
    QVERIFY(!form->Button3->isEnabled());
    QVERIFY(!form->Button4->isEnabled());
    QCOMPARE(Result(), QString());
    QCOMPARE(Status(), status);
  }

  void openTextFile_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("UTF-8") << QByteArray("Gr\xC3\xBC\xC3\x9F Gott, \xD0\xBC\xD0\xB8\xD1\x80") << QStringLiteral("Grüß Gott, мир");
    QTest::newRow("Windows-1252") << QByteArray("caf\xE9 \x93quoted\x94 \x80") << QStringLiteral("café “quoted” €");
    QTest::newRow("RTF") << QByteArray("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\\f0 Hello {\\b bold}\\par "
                                       "caf\\'e9 \\u8364?}")
                         << QStringLiteral("Hello bold\ncafé €");
  }

  void openTextFile() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = WriteFile(dir, QStringLiteral("sample.txt"), bytes);
    form->RichEdit1->setPlainText(QStringLiteral("previous text"));
    toolkit::SetNextDialogAnswer({path});
    form->OpenTextFile1Click();
    QCOMPARE(form->RichEdit1->toPlainText(), expected);
    QCOMPARE(toolkit::LastDialogSettings().title, QStringLiteral("Open Language Text File"));
  }

  void openTextFileCancelledChangesNothing() {
    form->RichEdit1->setPlainText(QStringLiteral("keep this"));
    toolkit::SetNextDialogAnswer({});
    form->OpenTextFile1Click();
    QCOMPARE(form->RichEdit1->toPlainText(), QStringLiteral("keep this"));
    QVERIFY(errors.isEmpty());
  }

  void rtfKeepsBasicFormatting() {
    QTemporaryDir dir;
    const QString path = WriteFile(dir, QStringLiteral("styled.rtf"), "{\\rtf1 plain {\\b bold} {\\i italic} {\\ul under}}");
    toolkit::SetNextDialogAnswer({path});
    form->OpenTextFile1Click();
    QTextCursor cursor(form->RichEdit1->document());
    cursor.setPosition(8);  // inside "bold"
    QCOMPARE(cursor.charFormat().fontWeight(), int(QFont::Bold));
    cursor.setPosition(14);  // inside "italic"
    QVERIFY(cursor.charFormat().fontItalic());
    cursor.setPosition(21);  // inside "under"
    QVERIFY(cursor.charFormat().fontUnderline());
  }

  void formResizePlacesTheTextButtons_data() {
    QTest::addColumn<int>("textWidth");
    QTest::addColumn<int>("buttonWidth");
    QTest::newRow("320") << 320 << 139;
    QTest::newRow("200") << 200 << 90;
    QTest::newRow("30") << 30 << 0;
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

  void statusHintFollowsThePointer() {
    QTest::mouseMove(form->Button1, QPoint(5, 5));
    QTRY_COMPARE(Status(), QStringLiteral("Open one or more language identification modules."));
    QCOMPARE(form->Button1->toolTip(), QStringLiteral("Open Language"));
    QTest::mouseMove(form->Button5, QPoint(5, 5));
    QTRY_COMPARE(Status(), QString());
  }

  void selectAllWorksFromTheLanguageList() {
    form->RichEdit1->setPlainText(QStringLiteral("some text here"));
    form->ListBox1->setFocus();
    form->SelectAll1->trigger();
    QCOMPARE(form->RichEdit1->textCursor().selectedText(), QStringLiteral("some text here"));
  }

  void openAllLanguagesUsesTheProgramsFolder() {
    form->Button5Click();
    QVERIFY(form->ListBox1->count() >= 30);
    QCOMPARE(form->Modules(), form->ListBox1->count());
    QVERIFY(form->Button2->isEnabled());
  }

  void webCommandsAskTheDesktop() {
    QStringList opened;
    toolkit::SetWebPageOpener([&opened](const QString& address) { opened << address; });
    form->CorvalaCompanyWebSite1Click();
    form->LanguageIdentifierWebSite1Click();
    toolkit::SetWebPageOpener(nullptr);
    QCOMPARE(opened.size(), 2);
    QVERIFY(opened[0] != opened[1]);
    QVERIFY(form->windowTitle().endsWith(opened[1]));
  }

  void helpWindowKeepsCloseLevelWithTheText() {
    THelpForm help;
    help.show();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    QCOMPARE(help.Button1->x(), 309);
    help.resize(help.width() + 100, help.height());
    QTRY_COMPARE(help.Button1->x() + help.Button1->width(), help.Memo1->x() + help.Memo1->width());
    QCOMPARE(help.Memo1->x(), 55);
    QCOMPARE(help.width() - (help.Memo1->x() + help.Memo1->width()), 53);
    QCOMPARE(THelpForm::HelpLines().size(), 81);
  }

  void withoutAnIdentifierTheEngineIsNeverCalled() {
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
    broken.Button5Click();  // a null handle never reaches the engine
    broken.RichEdit1->setPlainText(EnglishText(300));
    broken.Button4Click();
    QVERIFY(!broken.Button4->isEnabled());
    QCOMPARE(broken.ListBox1->count(), 0);
  }

  void aboutWindowHasAFixedSize() {
    TAboutForm about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QCOMPARE(about.size(), QSize(502, 341));
    QCOMPARE(about.minimumSize(), about.maximumSize());
    QCOMPARE(about.Panel3->height(), 152);
    QStringList opened;
    toolkit::SetWebPageOpener([&opened](const QString& address) { opened << address; });
    about.Button2->click();
    toolkit::SetWebPageOpener(nullptr);
    QCOMPARE(opened.size(), 1);
  }
};

QTEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
