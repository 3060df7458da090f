#include "LanguageIndex.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "DocumentAnalysis.h"

namespace corvala {

namespace {

struct Entry {
  uint32_t hash;
  uint32_t language;
  uint32_t count;
};

uint32_t Spread(uint32_t hash) { return hash * 0x9E3779B1u; }

}  // namespace

bool LanguageIndex::Build(const LangIDHashTableT* languages) noexcept {
  try {
    languages_.clear();
    postings_.clear();
    buckets_.clear();
    std::vector<Entry> entries;
    for (const LangIDHashTableT* table = languages; table != nullptr; table = table->Next) {
      if (languages_.size() > UINT16_MAX) throw std::bad_alloc();  // postings hold 16-bit positions
      const auto language = static_cast<uint32_t>(languages_.size());
      languages_.push_back(table);
      auto& probed = const_cast<LangIDHashTableT&>(*table);  // lookups (amount 0) change nothing
      for (uint32_t i = 0; i < table->TableSize; ++i) {
        const NgramEntry& slot = table->Slots[i];
        if (slot.Hash == 0) continue;
        // Record each hash once, where the table's own lookup finds it.
        const NgramEntry* found = probed.FindOrAdd({slot.Hash, 0});
        if (found == &slot && found->Count != 0) entries.push_back({slot.Hash, language, found->Count});
      }
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
      return a.hash != b.hash ? a.hash < b.hash : a.language < b.language;
    });

    std::size_t distinct = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) distinct += (i == 0 || entries[i].hash != entries[i - 1].hash);
    std::size_t capacity = 16;
    while (capacity < distinct * 2) capacity *= 2;
    buckets_.assign(capacity, Bucket{0, 0, 0});
    postings_.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size();) {
      const uint32_t hash = entries[i].hash;
      const auto begin = static_cast<uint32_t>(postings_.size());
      for (; i < entries.size() && entries[i].hash == hash; ++i) {
        postings_.push_back({static_cast<uint16_t>(entries[i].language), static_cast<uint16_t>(entries[i].count)});
      }
      std::size_t b = Spread(hash) & (capacity - 1);
      while (buckets_[b].hash != 0) b = (b + 1) & (capacity - 1);
      buckets_[b] = Bucket{hash, begin, static_cast<uint32_t>(postings_.size())};
    }
    dots_.assign(languages_.size(), 0);
    return true;
  } catch (const std::bad_alloc&) {
    languages_.clear();
    postings_.clear();
    buckets_.clear();
    return false;
  }
}

const LanguageIndex::Bucket* LanguageIndex::Find(uint32_t hash) const {
  const std::size_t mask = buckets_.size() - 1;
  for (std::size_t b = Spread(hash) & mask;; b = (b + 1) & mask) {
    const Bucket& bucket = buckets_[b];
    if (bucket.hash == hash) return &bucket;
    if (bucket.hash == 0) return nullptr;
  }
}

void LanguageIndex::Accumulate(const NgramEntry& slot) {
  if (slot.Count == 0) return;
  const Bucket* bucket = Find(slot.Hash);
  if (bucket == nullptr) return;
  for (uint32_t p = bucket->begin; p < bucket->end; ++p) {
    dots_[postings_[p].language] += int64_t{slot.Count} * postings_[p].count;
  }
}

void LanguageIndex::Rank(const LangIDHashTableT& document, LanguageIDListT& list,
                         const std::vector<uint32_t>* occupied) noexcept {
  std::memset(&list, 0, sizeof list);
  std::fill(dots_.begin(), dots_.end(), 0);
  // The dot products are integer sums: the order of the visits changes nothing.
  if (!buckets_.empty() && occupied != nullptr) {
    for (uint32_t i : *occupied) Accumulate(document.Slots[i]);
  } else if (!buckets_.empty()) {
    for (uint32_t i = 0; i < document.TableSize; ++i) Accumulate(document.Slots[i]);
  }
  for (std::size_t l = 0; l < languages_.size(); ++l) {
    const LangIDHashTableT& language = *languages_[l];
    AddCandidate(list, CosineScore(dots_[l], document.Norm, language.Norm), language.LanguageName,
                 language.LanguageID);
  }
  SortCandidates(list);
}

}  // namespace corvala
