/*
 * Turns the language layer's verdict into words for the main window. LevelOf sorts a verdict into
 * reliable, uncertain or undetermined. Note and Details both branch on that level: Note gives a
 * status-line note, and Details gives a tooltip that also lists each candidate's score.
 */
#include "Confidence.h"

#include <cstring>

namespace confidence {

namespace {

constexpr int kScoreDecimals = 4;  // as the command-line tool prints scores

// Fixed-point with four decimals: 0.46372 becomes "0.4637".
QString Score(float score) { return QString::number(score, 'f', kScoreDecimals); }

QString Text(const char* field, size_t size) {
  // Bounding strnlen by the field size lets a name that fills its whole field without a terminator
  // still convert.
  return QString::fromUtf8(field, static_cast<qsizetype>(strnlen(field, size)));
}

}  // namespace

Level LevelOf(const clVerdict& verdict) {
  // A non-positive score wins over the reliable flag, so a verdict with a zero score is
  // undetermined even when flagged reliable.
  if (verdict.score <= 0.0f) return Level::Undetermined;  // the layer gave no answer ("und")
  return verdict.reliable != 0 ? Level::Reliable : Level::Uncertain;
}

QString Note(const clVerdict& verdict) {
  switch (LevelOf(verdict)) {
    case Level::Reliable: return QStringLiteral("Reliable, score %1").arg(Score(verdict.score));
    case Level::Uncertain: return QStringLiteral("Unreliable guess, score %1").arg(Score(verdict.score));
    case Level::Undetermined: return QStringLiteral("Undetermined");
  }
  // Reached only if the level is outside the three enumerators.
  return QString();
}

QString Details(const clVerdict& verdict) {
  QString details;
  switch (LevelOf(verdict)) {
    case Level::Reliable:
      details = QStringLiteral("A reliable answer: %1 leads the next language by %2.")
                    .arg(Text(verdict.name, CL_NAME_SIZE), Score(verdict.margin));
      break;
    case Level::Uncertain:
      details = QStringLiteral("An unreliable guess: the text is short, scores low, or %1 leads the next language "
                               "by only %2.")
                    .arg(Text(verdict.name, CL_NAME_SIZE), Score(verdict.margin));
      break;
    case Level::Undetermined:
      details = QStringLiteral("No answer can be given: the text is too short, or the best languages score alike.");
      break;
  }
  if (verdict.invalidUtf8 != 0) details += QStringLiteral(" Some bytes were not valid UTF-8.");
  if (verdict.candidateCount > 0) details += QStringLiteral("\nScores:");
  // The cap at LI_MAX_RESULTS keeps the loop inside the candidates array even when candidateCount
  // is larger.
  for (int32_t i = 0; i < verdict.candidateCount && i < LI_MAX_RESULTS; ++i) {
    const clCandidate& candidate = verdict.candidates[i];
    details += QStringLiteral("\n%1  %2").arg(Text(candidate.name, CL_NAME_SIZE), Score(candidate.score));
  }
  return details;
}

}  // namespace confidence
