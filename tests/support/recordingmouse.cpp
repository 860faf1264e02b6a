/*
 * Every getter and setter first passes its call text to Rec, which logs it under the lock and
 * decides success. Only on success is the field read or written, so a failed call is still logged
 * but leaves both the field and the caller's variable as they were. Calls, SetCalls and ClearCalls
 * read or reset that log under the same lock.
 */
#include "support/recordingmouse.h"

// Fails when the field's bit is absent from m_supported, or present in m_failSet for a write or
// m_failGet for a read. Example: with m_failSet = MSF_SPEED, SetSpeed(4) logs "set speed 4" and
// returns false, m_speed stays 10, and GetSpeed still succeeds.
bool CRecordingMouseSettings::Rec(const std::string& call, unsigned field, bool set) {
  std::lock_guard<std::mutex> g(m_lock);
  m_calls.push_back(call);
  if (!(m_supported & field)) return false;
  return !((set ? m_failSet : m_failGet) & field);
}

bool CRecordingMouseSettings::GetDoubleClickTime(int32_t& ms) {
  if (!Rec("get dbclick", MSF_DBCLICK, false)) return false;
  ms = m_dbClick;
  return true;
}
bool CRecordingMouseSettings::SetDoubleClickTime(int32_t ms) {
  if (!Rec("set dbclick " + std::to_string(ms), MSF_DBCLICK, true)) return false;
  m_dbClick = ms;
  return true;
}
bool CRecordingMouseSettings::GetWheelLines(int32_t& lines) {
  if (!Rec("get wheel", MSF_WHEEL, false)) return false;
  lines = m_wheel;
  return true;
}
bool CRecordingMouseSettings::SetWheelLines(int32_t lines) {
  if (!Rec("set wheel " + std::to_string(lines), MSF_WHEEL, true)) return false;
  m_wheel = lines;
  return true;
}
bool CRecordingMouseSettings::GetAccel(MouseAccel& accel) {
  if (!Rec("get accel", MSF_PRECISION, false)) return false;
  accel = m_accel;
  return true;
}
bool CRecordingMouseSettings::SetAccel(const MouseAccel& accel) {
  // Logged as "set accel a,b,c" from the three values in order.
  if (!Rec("set accel " + std::to_string(accel.v[0]) + "," + std::to_string(accel.v[1]) + "," +
               std::to_string(accel.v[2]),
           MSF_PRECISION, true))
    return false;
  m_accel = accel;
  return true;
}
bool CRecordingMouseSettings::GetSpeed(int32_t& speed) {
  if (!Rec("get speed", MSF_SPEED, false)) return false;
  speed = m_speed;
  return true;
}
bool CRecordingMouseSettings::SetSpeed(int32_t speed) {
  if (!Rec("set speed " + std::to_string(speed), MSF_SPEED, true)) return false;
  m_speed = speed;
  return true;
}
bool CRecordingMouseSettings::GetTrails(int32_t& trails) {
  if (!Rec("get trails", MSF_TRAILS, false)) return false;
  trails = m_trails;
  return true;
}
bool CRecordingMouseSettings::SetTrails(int32_t trails) {
  if (!Rec("set trails " + std::to_string(trails), MSF_TRAILS, true)) return false;
  m_trails = trails;
  return true;
}

std::vector<std::string> CRecordingMouseSettings::Calls() {
  std::lock_guard<std::mutex> g(m_lock);
  return m_calls;
}

std::vector<std::string> CRecordingMouseSettings::SetCalls() {
  std::lock_guard<std::mutex> g(m_lock);
  std::vector<std::string> out;
  // rfind from position 0 matches only at the start: a prefix test that keeps the "set " entries
  // in call order.
  for (const auto& c : m_calls)
    if (c.rfind("set ", 0) == 0) out.push_back(c);
  return out;
}

void CRecordingMouseSettings::ClearCalls() {
  std::lock_guard<std::mutex> g(m_lock);
  m_calls.clear();
}
