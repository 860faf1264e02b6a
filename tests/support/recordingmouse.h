// A stand-in desktop for the mouse settings: SetMouseSettingsBackend(&desk)
// and the code under test reads and writes its fields, every call recorded
// in order; fields can be made unsupported or made to fail.
#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "platform/mousesettings.h"

class CRecordingMouseSettings : public IMouseSettingsBackend {
 public:
  const char* Name() const override { return "recording"; }
  unsigned Supported() const override { return m_supported; }
  bool GetDoubleClickTime(int32_t& ms) override;
  bool SetDoubleClickTime(int32_t ms) override;
  bool GetWheelLines(int32_t& lines) override;
  bool SetWheelLines(int32_t lines) override;
  bool GetAccel(MouseAccel& accel) override;
  bool SetAccel(const MouseAccel& accel) override;
  bool GetSpeed(int32_t& speed) override;
  bool SetSpeed(int32_t speed) override;
  bool GetTrails(int32_t& trails) override;
  bool SetTrails(int32_t trails) override;

  std::vector<std::string> Calls();     // "get dbclick", "set speed 4", ...
  std::vector<std::string> SetCalls();  // only the "set ..." entries
  void ClearCalls();

  // The desktop's state.
  int32_t m_dbClick = 500;
  int32_t m_wheel = 3;
  MouseAccel m_accel = MS_ACCEL_ON;
  int32_t m_speed = 10;
  int32_t m_trails = 0;
  unsigned m_supported = MSF_ALL;
  unsigned m_failGet = 0;  // MSF_ bits whose reads fail
  unsigned m_failSet = 0;  // MSF_ bits whose writes fail

 private:
  bool Rec(const std::string& call, unsigned field, bool set);
  std::mutex m_lock;
  std::vector<std::string> m_calls;
};
