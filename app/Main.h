// The main window: the language list and module commands on the left, the
// text window, Identify and Clear buttons and the result panel on the right,
// the status line below. It owns one identifier of the engine and reaches
// the engine only through the seven li functions.
#pragma once

#include <QMainWindow>

#include <memory>

#include "LoadedModules.h"
#include "corvala/langid.h"
#include "corvala/language.hpp"
#include "toolkit/FileDropList.h"
#include "toolkit/Panel.h"
#include "toolkit/RichEdit.h"
#include "toolkit/Splitter.h"

class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QStatusBar;

class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // Controls and menu entries, named by kind and number (Button4, Panel11), each
  // also its objectName, by which tests and the screenshot driver find it.
  toolkit::Panel* Panel2;
  QStatusBar* StatusBar1;
  toolkit::FileDropList* ListBox1;
  toolkit::Panel* Panel3;
  toolkit::Panel* Panel4;
  toolkit::Panel* Panel5;
  toolkit::Panel* Panel6;
  toolkit::Splitter* Splitter1;
  toolkit::Panel* Panel7;
  toolkit::Panel* Panel8;
  toolkit::Panel* Panel1;
  toolkit::Panel* Panel9;
  toolkit::Panel* Panel10;
  toolkit::RichEdit* RichEdit1;
  QPushButton* Button1;
  QPushButton* Button2;
  QLabel* Label1;
  QPushButton* Button3;
  QPushButton* Button4;
  toolkit::Panel* Panel11;
  QLabel* Label2;
  QMenuBar* MainMenu1;
  QMenu* File1;
  QAction* OpenLanguage1;
  QAction* CloseSelectedLanguage1;
  QMenu* Identification1;
  QAction* IdentifyLanguage1;
  QAction* ClearTextWindow1;
  QMenu* Help1;
  QAction* Help2;
  QAction* About1;
  QMenu* Edit1;
  QAction* Cut1;
  QAction* Copy1;
  QAction* Paste1;
  QLabel* Label3;
  QAction* N1;
  QAction* Exit1;
  QAction* CorvalaCompanyWebSite1;
  QAction* SelectAll1;
  QAction* LanguageIdentifierWebSite1;
  QAction* OpenTextFile1;
  QAction* N2;
  QPushButton* Button5;
  QAction* OpenAllLanguageModules1;

  // How the window creates its identifier; tests replace it to see the
  // window without one.
  using IdentifierFactory = void*(LI_CALL*)(uint32_t, uint32_t, int32_t*);
  static IdentifierFactory CreateIdentifier;

  // The folder the module commands start from: the program's own, or the
  // installed modules folder when the program's folder has no module.
  QString ModulesFolder() const;
  int32_t Modules() const { return ModuleCount; }
  void* Identifier() const { return IdentifierHandle; }
  // The verdict of the language layer for the last Identify Language.
  const clVerdict& LastVerdict() const { return Verdict; }

public slots:
  void FormCreate();
  void FormDestroy();
  void FormResize();
  void Panel6Resize();
  void Panel8Resize();
  void ShowStatusHint(const QString& hint);
  void Button1Click();
  void Button5Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void RichEdit1Change();
  void OpenTextFile1Click();
  void Cut1Click();
  void Copy1Click();
  void Paste1Click();
  void SelectAll1Click();
  void Exit1Click();
  void Help2Click();
  void About1Click();
  void CorvalaCompanyWebSite1Click();
  void LanguageIdentifierWebSite1Click();

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void BuildControls();
  void BuildMenu();
  void ConnectHandlers();
  QString OpenModule(const QString& path);
  void ReportModuleProblems(const QStringList& problems);
  void ShowModuleCount();
  void UpdateButtonsAfterOpen();
  void CentreInPanel6(QWidget* control);
  void OpenModules(const QStringList& paths);
  void LoadTextFile(const QString& path);
  void TextFilesDropped(const QStringList& paths);
  // The status line's own text: the last result or problem, which a hint
  // covers only while the pointer rests on a control that has one.
  void ShowStatusText(const QString& text, bool moduleProblem = false);
  void UpdateMinimumSize();
  // How sure the shown result is: banner colours, its tooltip and the note
  // at the status line's end; none clears them with the result.
  void ShowConfidence(const clVerdict* verdict);

  void* IdentifierHandle = nullptr;
  int32_t ErrorCode = 0;
  // The shipped catalog, for the ISO 639-3 codes of the verdict (none when
  // the shipped modules cannot be found: every code is then und).
  std::unique_ptr<corvala::LanguageCatalog> Catalog;
  clVerdict Verdict{};
  int32_t ModuleCount = 0;
  LoadedModules Loaded;
  QString StatusText;
  bool StatusIsModuleProblem = false;
  QString LastTextFolder;
  QLabel* ConfidenceNote = nullptr;
  QPalette ResultColours;
  QPalette GuessColours;  // muted: the answer is a guess
};

extern TMainForm* MainForm;
