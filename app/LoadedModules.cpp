/*
 * Keeps the window's modules in load order and closes one chosen module through the engine. The
 * engine's close call hits the most recent match by name or by language identifier. Add records
 * each newly opened module under a fresh key. Close checks whether a close by name or by
 * identifier would hit the chosen record. If neither would, it closes every newer module, closes
 * the chosen one, and reopens the newer ones from their paths. Any that come back different are
 * dropped.
 */
#include "LoadedModules.h"

#include <QFile>
#include <algorithm>
#include <cstring>

namespace {
// Size of the buffer that receives a module's name when it is opened again.
constexpr int kNameBufferSize = 80;
}

int LoadedModules::Add(const QString& path, const QByteArray& name, bool nameCut, int32_t languageID) {
  modules_.push_back({nextKey_, path, name, nameCut, languageID});
  // Keys start at 1 and each Add takes the next one, so no two records made by Add share a key.
  return nextKey_++;
}

bool LoadedModules::SameByName(const Module& a, const Module& b) {
  // A cut name matches no module by name in the engine.
  return !a.nameCut && !b.nameCut && a.name == b.name;
}

// Two records of one file loaded twice compare equal here, though their keys differ.
bool LoadedModules::SameModule(const Module& a, const Module& b) {
  return a.path == b.path && a.name == b.name && a.nameCut == b.nameCut && a.languageID == b.languageID;
}

bool LoadedModules::CloseMostRecent(void* identifier, const Module& module, int32_t* error) {
  if (!module.nameCut) {
    liCloseLanguage(identifier, module.name.constData(), 0, error);
    return true;
  }
  // A cut name gives no close by name, and an identifier of 0 gives none either, so this record
  // cannot be reached.
  if (module.languageID == 0) return false;  // 0 would mean "by name"
  liCloseLanguage(identifier, nullptr, module.languageID, error);
  return true;
}

std::vector<int> LoadedModules::Close(void* identifier, int key, int32_t* error, QStringList* problems) {
  const auto target = std::find_if(modules_.begin(), modules_.end(), [key](const Module& m) { return m.key == key; });
  if (target == modules_.end()) return {};
  const Module chosen = *target;
  const auto newer = std::vector<Module>(target + 1, modules_.end());
  // Newer copies of the same file are as good as the chosen one: the engine
  // may close any of them.
  auto blocks = [&chosen](const Module& m, auto same) { return same(m, chosen) && !SameModule(m, chosen); };
  // Suppose records A and B share a name, and B is newer and loaded from another file. Then B
  // blocks the close by name, and the identifier is tried next. Only if B shares that too are B
  // and A both closed and B opened again.
  const bool byNameHits = !chosen.nameCut && std::none_of(newer.begin(), newer.end(), [&](const Module& m) {
    return blocks(m, SameByName);
  });
  const bool byIdHits = chosen.languageID != 0 && std::none_of(newer.begin(), newer.end(), [&](const Module& m) {
    return blocks(m, [](const Module& a, const Module& b) { return a.languageID == b.languageID; });
  });
  if (byNameHits) {
    liCloseLanguage(identifier, chosen.name.constData(), 0, error);
  } else if (byIdHits) {
    liCloseLanguage(identifier, nullptr, chosen.languageID, error);
  } else {
    // Close the newer modules, newest first, until the chosen one is the
    // most recent; then close it and load the others again, oldest first.
    for (auto m = newer.rbegin(); m != newer.rend(); ++m) CloseMostRecent(identifier, *m, error);
    CloseMostRecent(identifier, chosen, error);
    // Erasing through the end drops the chosen record and every newer one. The loop below appends
    // back each newer record that reopens unchanged, keeping its old key.
    modules_.erase(target, modules_.end());
    std::vector<int> lost;
    for (const Module& m : newer) {
      char name[kNameBufferSize] = {};
      int32_t languageID = 0;
      liOpenLanguage(identifier, QFile::encodeName(m.path).constData(), name, &languageID, error);
      const size_t length = strnlen(name, LI_OPEN_NAME_LENGTH);
      // A name that fills LI_OPEN_NAME_LENGTH is marked cut. This is the rule the window applies
      // when it first opens a module, so SameModule compares like with like.
      const Module reopened{m.key, m.path, QByteArray(name, static_cast<int>(length)), length == LI_OPEN_NAME_LENGTH,
                            languageID};
      if (*error != LI_OK || !SameModule(reopened, m)) {
        // A module that opened but came back different is closed again at once. As the most recent
        // module, it is reached whenever it has a usable name or identifier.
        if (*error == LI_OK) CloseMostRecent(identifier, reopened, error);
        lost.push_back(m.key);
        if (problems != nullptr) {
          problems->append(QStringLiteral("%1 was unloaded to reach the chosen module and could not be loaded "
                                          "again unchanged").arg(m.path));
        }
        continue;
      }
      modules_.push_back(m);
    }
    return lost;
  }
  modules_.erase(target);
  return {};
}
