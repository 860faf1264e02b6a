/*
 * Keeps a list of the registered end-of-program saves. Each CEndSave adds itself on construction
 * and removes itself on destruction. RunEndSaves walks the list newest first.
 */
#include "ui/common/endsave.h"

#include <algorithm>
#include <vector>

namespace {
std::vector<CEndSave*>& Saves() {
  static std::vector<CEndSave*> saves;
  return saves;
}
}  // namespace

CEndSave::CEndSave(std::function<bool()> save) : m_save(std::move(save)) { Saves().push_back(this); }

CEndSave::~CEndSave() {
  auto& saves = Saves();
  saves.erase(std::remove(saves.begin(), saves.end(), this), saves.end());
}

bool RunEndSaves() {
  bool ok = true;
  // A save may destroy CEndSave objects and shrink the list, so each index is checked again before
  // it is used.
  for (size_t i = Saves().size(); i-- > 0;)
    if (i < Saves().size() && !Saves()[i]->m_save()) ok = false;
  return ok;
}
