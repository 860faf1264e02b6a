// Report bytes as the tests write them: "01 02 AB".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace testhex {

using Bytes = std::vector<uint8_t>;

// Bytes from "01 02 AB".
inline Bytes FromHex(const std::string& hex) {
  Bytes out;
  for (size_t i = 0; i + 2 <= hex.size(); i += 3) out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return out;
}

}  // namespace testhex
