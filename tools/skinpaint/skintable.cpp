/*
 * Function-local static lists hold images, file writers and config paths, built on first use so
 * SkinGroup and SkinFileGroup objects in any file can append during static initialization.
 */
#include "skintable.h"

std::vector<SkinImage>& SkinTable() {
  static std::vector<SkinImage> table;
  return table;
}

SkinGroup::SkinGroup(std::initializer_list<SkinImage> images) {
  for (const SkinImage& i : images) SkinTable().push_back(i);
}

std::vector<SkinWriter>& SkinWriters() {
  static std::vector<SkinWriter> writers;
  return writers;
}

SkinFileGroup::SkinFileGroup(SkinWriter w) { SkinWriters().push_back(std::move(w)); }

std::vector<std::string>& SkinConfigs() {
  static std::vector<std::string> configs;
  return configs;
}
