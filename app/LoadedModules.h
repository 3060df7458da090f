// The window's record of the language modules it has loaded into its
// identifier, oldest first, so that Remove Language unloads exactly the
// module of the entry chosen. The engine closes the most recently opened
// module with a given name or identifier; when neither picks out the chosen
// module (newer modules share both), the newer ones are closed first and
// opened again from their files afterwards, in their old order.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

#include "corvala/langid.h"

class LoadedModules {
public:
  struct Module {
    int key;           // unique for the window's lifetime
    QString path;
    QByteArray name;   // as the engine returned it
    bool nameCut;      // the engine's buffer was full: the name may be longer
    int32_t languageID;
  };

  // Records a module the engine has just opened (so the most recent one).
  int Add(const QString& path, const QByteArray& name, bool nameCut, int32_t languageID);

  // Closes the module recorded under `key`. Returns the keys of modules that
  // were closed to reach it and could not be opened again (their files went
  // away or changed); `problems` receives one line for each.
  std::vector<int> Close(void* identifier, int key, int32_t* error, QStringList* problems);

  int Count() const { return static_cast<int>(modules_.size()); }

private:
  // The engine's close call that hits `module` when it is the most recent of
  // those that call would match; false when the record has no usable key.
  static bool CloseMostRecent(void* identifier, const Module& module, int32_t* error);
  static bool SameByName(const Module& a, const Module& b);
  static bool SameModule(const Module& a, const Module& b);

  std::vector<Module> modules_;  // oldest first
  int nextKey_ = 1;
};
