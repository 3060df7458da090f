#include "DocumentAnalysis.h"

#include <cmath>
#include <cstring>

namespace corvala {

namespace {

constexpr uint32_t kCharactersPerNgram = 3;
constexpr float kLowestScoreStart = 20000.0f;
constexpr std::size_t kNameBytesCleared = 25;

void FillEntry(LanguageIDT& entry, float score, const char* name, int32_t languageID) {
  entry.Score = score;
  entry.LanguageID = languageID;
  std::memset(entry.LanguageName, 0, kNameBytesCleared);
  // The name field of a table may lack a NUL; at most 20 bytes are read.
  for (std::size_t i = 0; i < LI_RESULT_NAME_LENGTH && name[i] != '\0'; ++i) {
    entry.LanguageName[i] = name[i];
  }
}

// Lookups in a const table: FindOrAdd with amount 0 changes nothing.
const NgramEntry* Lookup(const LangIDHashTableT& table, uint32_t hash) {
  return const_cast<LangIDHashTableT&>(table).FindOrAdd(NgramEntry{hash, 0});
}

}  // namespace

void AddText(LangIDHashTableT& document, const unsigned char* text, uint32_t length, uint32_t width,
             int32_t* error) {
  if (width == 0) return;  // windows would never advance
  if (length < kCharactersPerNgram) return;
  const uint64_t windowBytes = uint64_t{kCharactersPerNgram} * width;
  for (uint64_t start = 0; start + windowBytes <= length; start += width) {
    const NgramEntry occurrence{HashNgram(text + start, static_cast<uint32_t>(windowBytes)), 1};
    // Grow until the occurrence has a place; only a failed allocation stops
    // it, and then this one occurrence goes uncounted.
    while (document.FindOrAdd(occurrence) == nullptr) {
      int32_t growError = kOk;
      document.Grow(&growError);
      if (growError != kOk) {
        *error = growError;
        break;
      }
    }
  }
}

float Similarity(const LangIDHashTableT& document, const LangIDHashTableT& language) {
  // 64 bits: a long document's dot product leaves the 32-bit range.
  int64_t dot = 0;
  for (uint32_t i = 0; i < document.TableSize; ++i) {
    const NgramEntry& slot = document.Slots[i];
    if (slot.Count == 0) continue;
    const NgramEntry* match = Lookup(language, slot.Hash);
    if (match != nullptr && match->Count != 0) dot += int64_t{slot.Count} * match->Count;
  }
  return CosineScore(dot, document.Norm, language.Norm);
}

float CosineScore(int64_t dot, float documentNorm, float languageNorm) {
  if (dot == 0 || documentNorm == 0.0f || languageNorm == 0.0f) return 0.0f;
  const double normProduct = static_cast<double>(documentNorm) * static_cast<double>(languageNorm);
  return static_cast<float>(static_cast<double>(dot) / std::sqrt(normProduct));
}

void AddCandidate(LanguageIDListT& list, float score, const char* languageName, int32_t languageID) {
  if (list.NumLanguages < LI_MAX_RESULTS) {
    FillEntry(list.Languages[list.NumLanguages], score, languageName, languageID);
    ++list.NumLanguages;
    return;
  }
  float lowest = kLowestScoreStart;
  for (const LanguageIDT& entry : list.Languages) {
    if (entry.Score < lowest) lowest = entry.Score;
  }
  if (lowest >= score) return;  // equal scores keep the earlier language
  for (LanguageIDT& entry : list.Languages) {
    if (entry.Score == lowest) {
      FillEntry(entry, score, languageName, languageID);
      return;
    }
  }
}

void SortCandidates(LanguageIDListT& list) {
  // A stable insertion sort: four entries at most, and equal scores keep the
  // more recently opened language first.
  for (int32_t i = 1; i < list.NumLanguages; ++i) {
    const LanguageIDT moving = list.Languages[i];
    int32_t j = i;
    while (j > 0 && list.Languages[j - 1].Score < moving.Score) {
      list.Languages[j] = list.Languages[j - 1];
      --j;
    }
    list.Languages[j] = moving;
  }
}

void RankLanguages(const LangIDHashTableT& document, const LangIDHashTableT* languages,
                   LanguageIDListT& list) {
  std::memset(&list, 0, sizeof list);
  for (const LangIDHashTableT* language = languages; language != nullptr; language = language->Next) {
    AddCandidate(list, Similarity(document, *language), language->LanguageName,
                 language->LanguageID);
  }
  SortCandidates(list);
}

}  // namespace corvala
