// The window's verdict for a text is the tool's: both come from the language
// layer. Each sample text goes through Open All Languages and Identify
// Language in the real window and through `corvala-lid identify --json`.
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QProcess>
#include <QtTest>

#include "Main.h"

class SameAnswersTest : public QObject {
  Q_OBJECT

private slots:
  // For every .txt sample, the window's last verdict is checked field by field against the tool's
  // JSON, and QVERIFY2 tags each failure with the sample's file name.
  void windowAndToolAgreeOnTheSamples() {
    TMainForm form;
    form.Button5Click();  // the program's folder holds the default set, as the tool's default
    // An empty list means no languages were loaded, so the identifications below would not be a
    // real comparison.
    QVERIFY(form.ListBox1->count() > 0);
    const QStringList samples = QDir(QStringLiteral(CORVALA_SAMPLES_DIR)).entryList({QStringLiteral("*.txt")});
    QVERIFY(!samples.isEmpty());
    for (const QString& sample : samples) {
      QFile file(QStringLiteral(CORVALA_SAMPLES_DIR "/") + sample);
      QVERIFY(file.open(QIODevice::ReadOnly));
      // The tool is later fed the editor's text rather than the file bytes, so both sides judge
      // exactly the same string.
      form.RichEdit1->setPlainText(QString::fromUtf8(file.readAll()));
      form.Button4Click();
      const clVerdict& verdict = form.LastVerdict();

      QProcess tool;
      tool.start(QStringLiteral(CORVALA_LID_PATH),
                 {QStringLiteral("identify"), QStringLiteral("--json"), QStringLiteral("--top"), QStringLiteral("4")});
      tool.write(form.RichEdit1->toPlainText().toUtf8());
      // Closing stdin ends the input; without it the tool might keep waiting until the 60-second
      // timeout.
      tool.closeWriteChannel();
      QVERIFY(tool.waitForFinished(60000));
      const QJsonObject answer = QJsonDocument::fromJson(tool.readAllStandardOutput()).object();

      const QByteArray label = sample.toUtf8();
      QVERIFY2(answer.value(QStringLiteral("lang")).toString() == QLatin1String(verdict.language), label);
      QVERIFY2(answer.value(QStringLiteral("name")).toString() == QString::fromUtf8(verdict.name), label);
      // The JSON double is narrowed to float before an exact comparison, so any difference in
      // rounding fails.
      QVERIFY2(static_cast<float>(answer.value(QStringLiteral("score")).toDouble()) == verdict.score, label);
      QVERIFY2(answer.value(QStringLiteral("reliable")).toBool() == (verdict.reliable != 0), label);
      const QJsonArray candidates = answer.value(QStringLiteral("candidates")).toArray();
      QCOMPARE(candidates.size(), verdict.candidateCount);
      for (int i = 0; i < verdict.candidateCount; ++i) {
        const QJsonObject theirs = candidates[i].toObject();
        QVERIFY2(theirs.value(QStringLiteral("iso639_3")).toString() == QLatin1String(verdict.candidates[i].iso6393),
                 label);
        QVERIFY2(theirs.value(QStringLiteral("id")).toInt() == verdict.candidates[i].id, label);
        QVERIFY2(static_cast<float>(theirs.value(QStringLiteral("score")).toDouble()) == verdict.candidates[i].score,
                 label);
      }
    }
  }
};

// QTEST_MAIN supplies main(), and the .moc include is needed because this Q_OBJECT class lives in
// a .cpp file.
QTEST_MAIN(SameAnswersTest)
#include "SameAnswersTest.moc"
