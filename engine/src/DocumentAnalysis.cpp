#include "DocumentAnalysis.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace corvala {

namespace {

constexpr uint32_t kCharactersPerNgram = 3;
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

namespace {

template <typename OnSlot>
void CountWindows(LangIDHashTableT& document, const unsigned char* text, uint32_t length, uint32_t width,
                  int32_t* error, OnSlot onSlot) {
  if (width == 0) return;  // windows would never advance
  if (length < kCharactersPerNgram) return;
  const uint64_t windowBytes = uint64_t{kCharactersPerNgram} * width;
  for (uint64_t start = 0; start + windowBytes <= length; start += width) {
    const NgramEntry occurrence{width == 1 ? HashTrigramBytes(text + start)
                                           : HashNgram(text + start, static_cast<uint32_t>(windowBytes)),
                                1};
    // Grow until the occurrence has a place; only a failed allocation stops
    // it, and then this one occurrence goes uncounted.
    NgramEntry* slot = nullptr;
    bool grew = false;
    while ((slot = document.FindOrAdd(occurrence)) == nullptr) {
      int32_t growError = kOk;
      document.Grow(&growError);
      if (growError != kOk) {
        *error = growError;
        break;
      }
      grew = true;
    }
    onSlot(slot, grew);
  }
}

constexpr uint64_t kExactFloatLimit = uint64_t{1} << 24;

// The windows of AddBytesFast. The norm is an exact integer for as long as
// every float step would be exact (below 2^24), after which the float
// updates take over from the same value. With kBelowLimit the caller has
// shown that the sum of squares stays below 2^24 to the end, and the check
// is left out. With kRecord, new slots are written to `added`, which has
// room for one per window; returns how many.
template <bool kBelowLimit, bool kRecord>
std::size_t CountBytes(LangIDHashTableT& document, const unsigned char* text, uint32_t length, int32_t* error,
                       bool& exactNorm, uint64_t& exact, bool& complete, uint32_t* added) {
  NgramEntry* slots = document.Slots;
  uint32_t size = document.TableSize;
  const uint32_t maxProbes = document.MaxProbes;
  FastModulo modulo(size);
  std::size_t addedCount = 0;

  // A count only ever moves up by one here: the sum of squares grows by
  // (before + 1)^2 - before^2 = 2 * before + 1.
  const auto countUp = [&](uint32_t before) {
    if constexpr (kBelowLimit) {
      exact += 2 * uint64_t{before} + 1;
    } else {
      if (exactNorm) {
        exact += 2 * uint64_t{before} + 1;
        if (exact < kExactFloatLimit) return;
        exactNorm = false;  // this step rounds once from the exact value, as the float chain does
        document.Norm = static_cast<float>(exact);
        return;
      }
      document.Norm = UpdatedNorm(document.Norm, before, before + 1);
    }
  };

  for (uint32_t start = 0; start + kCharactersPerNgram <= length; ++start) {
    const uint32_t hash = HashTrigramBytes(text + start);
    NgramEntry* slot = Probe(slots, size, maxProbes, modulo(hash), hash);
    while (slot == nullptr) {
      // No place within the probe limit: grow (which keeps Norm) and retry.
      if (exactNorm) document.Norm = static_cast<float>(exact);
      int32_t growError = kOk;
      document.Grow(&growError);
      if (growError != kOk) {
        *error = growError;
        break;
      }
      complete = false;  // slots moved
      slots = document.Slots;
      size = document.TableSize;
      modulo = FastModulo(size);
      slot = Probe(slots, size, maxProbes, modulo(hash), hash);
    }
    if (slot == nullptr) continue;  // this one occurrence goes uncounted
    // The slot is this trigram's or empty (count 0); no branch on which, as
    // text mixes the two unpredictably. Only a slot holding the trigram can
    // be at the limit, where the count and the norm stay.
    const uint32_t before = slot->Count;
    if (before == kMaxCount) continue;
    slot->Hash = hash;
    slot->Count = static_cast<uint16_t>(before + 1);
    countUp(before);
    if constexpr (kRecord) {
      added[addedCount] = static_cast<uint32_t>(slot - slots);  // kept only for a slot that was empty
      addedCount += before == 0 ? 1 : 0;
    }
  }
  return addedCount;
}

// Counting for a character width of 1, the common case, with the same
// results as FindOrAdd bit for bit (a test compares them): the probe
// sequence with a precomputed modulo, and the norm kept exactly (above).
void AddBytesFast(LangIDHashTableT& document, const unsigned char* text, uint32_t length, int32_t* error,
                  OccupiedSlots& occupied) {
  if (length < kCharactersPerNgram) return;
  const float startNorm = document.Norm;
  bool exactNorm = startNorm >= 0.0f && startNorm < static_cast<float>(kExactFloatLimit) &&
                   startNorm == static_cast<float>(static_cast<uint64_t>(startNorm));
  uint64_t exact = exactNorm ? static_cast<uint64_t>(startNorm) : 0;
  const uint32_t windows = length - (kCharactersPerNgram - 1);
  // The sum of squares can only reach 2^24 if the counts' Euclidean length
  // can reach 2^12, and each window adds at most one to that length.
  const bool belowLimit =
      exactNorm && std::sqrt(static_cast<double>(exact)) + static_cast<double>(windows) + 1.0 <= 4096.0;

  // New slots are written in place into room made for one per window, a
  // piece of the text at a time so that the room stays small.
  constexpr uint32_t kPieceWindows = uint32_t{1} << 16;
  for (uint32_t from = 0; from < windows; from += kPieceWindows) {
    const uint32_t count = std::min(kPieceWindows, windows - from);
    const unsigned char* const piece = text + from;
    const uint32_t bytes = count + (kCharactersPerNgram - 1);  // the piece's windows and no more
    bool complete = occupied.complete;
    const std::size_t known = occupied.slots.size();
    if (complete) {
      try {
        occupied.slots.resize(known + count);
      } catch (const std::bad_alloc&) {
        complete = occupied.complete = false;
      }
    }
    if (complete) {
      uint32_t* const added = occupied.slots.data() + known;
      const std::size_t addedCount =
          belowLimit ? CountBytes<true, true>(document, piece, bytes, error, exactNorm, exact, complete, added)
                     : CountBytes<false, true>(document, piece, bytes, error, exactNorm, exact, complete, added);
      occupied.slots.resize(known + addedCount);
      occupied.complete = complete;  // false when the table grew: slots moved
    } else if (belowLimit) {
      CountBytes<true, false>(document, piece, bytes, error, exactNorm, exact, complete, nullptr);
    } else {
      CountBytes<false, false>(document, piece, bytes, error, exactNorm, exact, complete, nullptr);
    }
  }
  if (exactNorm) document.Norm = static_cast<float>(exact);
}

}  // namespace

void AddText(LangIDHashTableT& document, const unsigned char* text, uint32_t length, uint32_t width,
             int32_t* error) {
  CountWindows(document, text, length, width, error, [](NgramEntry*, bool) {});
}

void AddText(LangIDHashTableT& document, const unsigned char* text, uint32_t length, uint32_t width,
             int32_t* error, OccupiedSlots& occupied) {
  if (width == 1) {
    AddBytesFast(document, text, length, error, occupied);
    return;
  }
  CountWindows(document, text, length, width, error, [&](NgramEntry* slot, bool grew) {
    if (grew) occupied.complete = false;
    // A count of 1 right after adding 1 means the slot was empty before.
    if (!occupied.complete || slot == nullptr || slot->Count != 1) return;
    try {
      occupied.slots.push_back(static_cast<uint32_t>(slot - document.Slots));
    } catch (const std::bad_alloc&) {
      occupied.complete = false;
    }
  });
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

float LowestScore(const LanguageIDListT& list) {
  float lowest = kLowestScoreStart;
  for (const LanguageIDT& entry : list.Languages) {
    if (entry.Score < lowest) lowest = entry.Score;
  }
  return lowest;
}

void AddCandidate(LanguageIDListT& list, float score, const char* languageName, int32_t languageID) {
  if (list.NumLanguages < LI_MAX_RESULTS) {
    FillEntry(list.Languages[list.NumLanguages], score, languageName, languageID);
    ++list.NumLanguages;
    return;
  }
  const float lowest = LowestScore(list);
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
