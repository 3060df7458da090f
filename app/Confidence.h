// How sure an identification is, in words for the window: the language
// layer's verdict (the one the command-line tool prints) turned into a short
// status-line note and a tooltip with the ranked scores.
#pragma once

#include <QString>

#include "corvala/language.h"

namespace confidence {

enum class Level { Reliable, Uncertain, Undetermined };

Level LevelOf(const clVerdict& verdict);

// A few words for the status line: "Reliable, score 0.464".
QString Note(const clVerdict& verdict);

// The verdict in a sentence, then each candidate with its score.
QString Details(const clVerdict& verdict);

}  // namespace confidence
