// Opaque handles for the device-access library: small numbers that are
// never reused, mapped to shared objects. A call with a handle that was
// closed (or never existed) finds nothing instead of touching freed memory,
// and an object stays alive while a call on another thread still uses it.
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace hidlane {

template <class T>
class HandleTable {
 public:
  void* Add(std::shared_ptr<T> object) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nNext += 4;
    m_map.emplace(m_nNext, std::move(object));
    return reinterpret_cast<void*>(m_nNext);
  }

  std::shared_ptr<T> Get(void* handle) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_map.find(reinterpret_cast<uintptr_t>(handle));
    return it == m_map.end() ? nullptr : it->second;
  }

  std::shared_ptr<T> Remove(void* handle) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_map.find(reinterpret_cast<uintptr_t>(handle));
    if (it == m_map.end()) return nullptr;
    std::shared_ptr<T> object = std::move(it->second);
    m_map.erase(it);
    return object;
  }

  std::vector<std::shared_ptr<T>> RemoveAll() {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::shared_ptr<T>> all;
    for (auto& [key, object] : m_map) all.push_back(std::move(object));
    m_map.clear();
    return all;
  }

  template <class F>
  void ForEach(F&& f) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& [key, object] : m_map) f(reinterpret_cast<void*>(key), object);
  }

  size_t Count() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_map.size();
  }

 private:
  mutable std::mutex m_mutex;
  std::unordered_map<uintptr_t, std::shared_ptr<T>> m_map;
  uintptr_t m_nNext = 0x100;
};

}  // namespace hidlane
