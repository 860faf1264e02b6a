// The mouse family's transport: finding the mouse, its commands and data
// reports, and the thread that reads its notification reports.
#include "core/device/mouse/dev7163.h"

#include <cerrno>
#include <cstring>

#include "base/messages.h"
#include "base/strutil.h"
#include "core/app/gvar.h"
#include "core/app/log.h"
#include "core/config/sensor.h"
#include "core/device/mouse/msreport.h"
#include "core/text/texttable.h"
#include "platform/msgbox.h"
#include "platform/msghub.h"

// Set by FindDev from GetMode, so it can hold 255 when the mouse gave no mode.
std::atomic<int> g_nCurMode{-1};
// Written by ReadCurrentLevel only when a level is found; a mode that was never read keeps -1.
std::atomic<int> g_nCurDpiLevel[3] = {-1, -1, -1};

namespace {

constexpr WORD kVendorPage = 0xFF00;
constexpr WORD kUsage = 1;
constexpr int kNotifyReadTimeoutMs = 100;

// The command collection: a 6-byte feature report, identifier 5 plus the 5 command bytes.
int Aly7163_1(int /*usage*/, int /*input*/, int /*output*/, int feature) {
  g_pfnLog("Aly7163_1: nCfgSize=%d, FeatureSize=%d", 6, feature);
  return feature == 6;
}

// The data collection: a 520-byte feature report, identifier 4 plus the 519-byte payload.
int Aly7163_2(int /*usage*/, int /*input*/, int /*output*/, int feature) {
  g_pfnLog("Aly7163_2: nCfgSize=%d, FeatureSize=%d", 520, feature);
  return feature == 520;
}

int AcceptNotify(int /*usage*/, int input, int /*output*/, int /*feature*/) { return input == 8; }

std::u16string IdFilter(WORD vid, WORD pid) { return FromUtf8(StrFormat("VID_%04x&PID_%04x", vid, pid)); }

// 0x11/0x21/0x31 style first byte of a mode's command; 0 for another mode.
BYTE ModeByte(int mode, BYTE low) { return mode >= 1 && mode <= 3 ? static_cast<BYTE>(mode << 4 | low) : 0; }

// The text is cut to its first 259 characters before it is shown.
void InfoBox(const std::string& text) {
  TellWhenDone(text.substr(0, 259), "Info", MB_OK | MB_ICONINFORMATION);
}

}  // namespace

CDrv7163::CDrv7163() = default;

// Only the low nibble counts: firmware code 0x21 gives 40 ms, 0x22 gives 20 ms.
int CDrv7163::CmdDelayFor(int msFw) { return (msFw & 0xF) == 1 ? 40 : 20; }

void CDrv7163::Configure(const TRANSPORT_CONFIG& config) {
  CHidDrv::Configure(config);
  m_nCmdDelay = CmdDelayFor(config.fwCode);
}

// The thread is joined before the handles are closed, so no notification read is still running on
// a closed handle.
CDrv7163::~CDrv7163() {
  StopServiceThread();
  ClearHandle();
}

int CDrv7163::LoadDll(HWND wnd) {
  CHidDrv::LoadDll(wnd);
  m_hWnd = wnd;
  // A repeated LoadDll updates the window but never starts a second thread; m_bStop is reset only
  // when a thread starts.
  if (!m_thread.joinable()) {
    m_bStop = false;
    m_thread = std::thread([this] { ServiceThread(); });
  }
  return 1;
}

int CDrv7163::UnloadDll() {
  StopServiceThread();
  return 1;
}

void CDrv7163::StopServiceThread() {
  m_bStop = true;
  // A join from the service thread itself would throw, so it is skipped there.
  if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}

void CDrv7163::ClearHandle() {
  g_pfnLog("CDrv7163::ClearHandle");
  for (std::atomic<HidHandle>* slot : {&m_hCmd, &m_hData, &m_hNotify}) {
    HidHandle h = slot->exchange(nullptr);
    CloseCollection(h);
  }
}

int CDrv7163::ProbeDev() {
  const WORD vid = m_config.vid;
  // The configured product first, then the two fixed ones; a configured id equal to one of them is
  // tried twice.
  for (WORD pid : {m_config.pid, WORD(0x1007), WORD(0x0028)}) {
    const std::u16string filter = IdFilter(vid, pid);
    if (CollectionExists(kVendorPage, kUsage, filter.c_str(), Aly7163_2)) return 1;
  }
  return 0;
}

int CDrv7163::FindDev() {
  ClearHandle();

  std::vector<WORD> pids;
  const WORD configured = m_config.pid;
  // Same order as ProbeDev, without a repeated product id.
  if (configured != 0x1007 && configured != 0x0028) pids.push_back(configured);
  pids.push_back(0x1007);
  pids.push_back(0x0028);

  // Only the first OpenCollection of the search gets the debug level; every later one is quiet.
  int verbose = m_config.debugLevel;
  for (WORD pid : pids) {
    const std::string filter8 = StrFormat("VID_%04x&PID_%04x", m_config.vid, pid);
    const std::u16string filter = FromUtf8(filter8);
    g_pfnLog("CDrv7163  FindDev: looking for %s", filter8.c_str());
    m_hCmd = OpenCollection(kVendorPage, kUsage, filter.c_str(), Aly7163_1, verbose, 0);
    verbose = 0;
    m_hData = OpenCollection(kVendorPage, kUsage, filter.c_str(), Aly7163_2, 0, 0);
    m_hNotify = OpenCollection(kVendorPage, kUsage, filter.c_str(), AcceptNotify, 0,
                               HIDLANE_FILE_GENERIC_READ | HIDLANE_FILE_GENERIC_WRITE);
    // The command and data collections are required and the notification one is optional; if
    // either required one is missing, all three are closed and the next product is tried.
    if (m_hCmd.load() && m_hData.load()) break;
    for (std::atomic<HidHandle>* slot : {&m_hCmd, &m_hData, &m_hNotify}) {
      HidHandle h = slot->exchange(nullptr);
      CloseCollection(h);
    }
  }
  g_pfnLog("m_hCmd=0x%zx, m_hData=0x%zx, m_hNotify=0x%zx", reinterpret_cast<size_t>(m_hCmd.load()),
           reinterpret_cast<size_t>(m_hData.load()), reinterpret_cast<size_t>(m_hNotify.load()));
  if (!m_hCmd.load() || !m_hData.load()) {
    ClearHandle();
    return 0;
  }

  // Each command is preceded by the firmware-dependent pause.
  SleepMs(m_nCmdDelay);
  m_nDevMode = GetMode();
  g_nCurMode = m_nDevMode;
  g_pfnLog("FindDev: GetMode= %d", m_nDevMode);

  SleepMs(m_nCmdDelay);
  BYTE general[MS_DATA_PAYLOAD] = {};
  // Mode 1's general data yields the sensor number; if it cannot be read, the device counts as not
  // found.
  if (!GetProfile(1, general, sizeof general)) {
    g_pfnLog("FindDev: Get general data error, err=0x%x", errno);
    ClearHandle();
    return 0;
  }
  g_pfnLog("GetProfile");
  HexDump(general, 80, 16, nullptr);

  const DWORD sensor = GetSenosr(SensorNumberFromGeneral(general, sizeof general));
  g_pfnLog("nMsSensor=0x%x, bAutoSwitch=%x", sensor, m_config.autoSwitch ? 1 : 0);
  // An unreadable sensor only warns: the handles stay open, 1 is returned and the DPI levels are
  // not read.
  if (sensor == 0) {
    TellWhenDone(MessageText(u"tc_sensor_error", "     Senr error    "), "Warning", MB_OK | MB_ICONWARNING);
    return 1;
  }
  // With autoSwitch the mouse's sensor becomes the current one if a configuration exists;
  // otherwise a different sensor closes the device and returns -1.
  if (m_config.autoSwitch) {
    if (!FindSensorCfg(sensor)) {
      InfoBox(MessageText(u"tc_sensor_unsupported", "Sensor %1 is not supported", {StrFormat("%04x", sensor)}));
      ClearHandle();
      return 0;
    }
    set_cur_sensor(sensor);
  } else if (sensor != get_cur_sensor()) {
    g_pfnLog("Sensor unmatch: dev=0x%04x, cfg=0x%04x", sensor, get_cur_sensor());
    const std::string text = SensorUnmatchText(sensor, get_cur_sensor());
    TellWhenDone(text, "Warning", MB_OK | MB_ICONWARNING);
    ClearHandle();
    return -1;
  }

  const ST_SENSOR_CFG* cfg = pSensorCfg;
  if (cfg) {
    ReadCurrentLevel(0, general, sizeof general);
    const int modes = static_cast<int>(cfg->MDNUM);
    // Modes 2 and 3 are read only as far as MDNUM allows: MDNUM 3 reads GetProfile(2) and
    // GetProfile(3) into slots 1 and 2; MDNUM 1 reads none; at most three modes.
    for (int m = 1; m < modes && m < 3; ++m) {
      SleepMs(m_nCmdDelay);
      BYTE data[MS_DATA_PAYLOAD] = {};
      if (GetProfile(m + 1, data, sizeof data)) ReadCurrentLevel(m, data, sizeof data);
    }
  }
  g_pfnLog("g_nCurDpiLevel = %d, %d, %d", g_nCurDpiLevel[0].load(), g_nCurDpiLevel[1].load(),
           g_nCurDpiLevel[2].load());
  return 1;
}

int CDrv7163::ReadCurrentLevel(int mode, const BYTE* general, size_t length) {
  const ST_SENSOR_CFG* cfg = pSensorCfg;
  // The mode is 0-2 because it indexes g_nCurDpiLevel; -1 also means no sensor configuration.
  if (!cfg || mode < 0 || mode > 2) return -1;
  const int level = CurrentLevelFromGeneral(general, length, static_cast<int>(cfg->DM));
  if (level >= 0) g_nCurDpiLevel[mode] = level;
  return level;
}

int CDrv7163::SendCmd(const BYTE* cmd) {
  HidHandle h = m_hCmd.load();
  if (!h) return 0;
  g_pfnLog("SendCmd: %02x,%02x,%02x,%02x,%02x", cmd[0], cmd[1], cmd[2], cmd[3], cmd[4]);
  // Identifier 5 then the five command bytes, six in all, the length Aly7163_1 accepts.
  BYTE report[MS_CMD_LEN + 1] = {MS_CMD_REPORT_ID};
  std::memcpy(report + 1, cmd, MS_CMD_LEN);
  return SetFeatureRetry(h, report, sizeof report, "SendCmd err=%d");
}

int CDrv7163::GetCmd(BYTE* answer) {
  HidHandle h = m_hCmd.load();
  if (!h) return 0;
  // The identifier goes in byte 0 before the get, so the request names the command report.
  BYTE report[MS_CMD_LEN + 1] = {MS_CMD_REPORT_ID};
  if (!GetFeatureRetry(h, report, sizeof report, "GetCmd err=%d")) return 0;
  g_pfnLog("GetCmd %x %x %x %x %x", report[0], report[1], report[2], report[3], report[4]);
  std::memcpy(answer, report + 1, MS_CMD_LEN);
  return 1;
}

int CDrv7163::SendData(const BYTE* payload) {
  BYTE report[MS_DATA_PAYLOAD + 1] = {MS_DATA_REPORT_ID};
  std::memcpy(report + 1, payload, MS_DATA_PAYLOAD);
  return SetFeatureRetry(m_hData.load(), report, sizeof report, "SendData err=%d");
}

int CDrv7163::GetData(BYTE* report) {
  HidHandle h = m_hData.load();
  if (!h) return 0;
  report[0] = MS_DATA_REPORT_ID;
  // Reads identifier plus the whole payload, 520 bytes, matching Aly7163_2.
  return GetFeatureRetry(h, report, MS_DATA_PAYLOAD + 1, "GetData err=%d");
}

int CDrv7163::GetMode() {
  // Command 0x02 with a zero second byte asks for the mode; the answer is fetched after the pause
  // and decoded by ModeFromAnswer.
  const BYTE cmd[MS_CMD_LEN] = {0x02, 0, 0, 0, 0};
  if (!SendCmd(cmd)) return 255;
  SleepMs(m_nCmdDelay);
  BYTE answer[MS_CMD_LEN] = {};
  if (!GetCmd(answer)) return 255;
  return ModeFromAnswer(answer, sizeof answer);
}

int CDrv7163::SetMode(int mode, int, int) {
  if (mode < 0 || mode > 2) return 0;
  // Mode 0-2 is sent as 1-3: mode 1 gives 02 02 00 00 00.
  const BYTE cmd[MS_CMD_LEN] = {0x02, static_cast<BYTE>(mode + 1), 0, 0, 0};
  return SendCmd(cmd);
}

int CDrv7163::ReadBlock(BYTE first, BYTE* dest, size_t length) {
  // `first` is 0 when ModeByte got a mode outside 1-3.
  if (!first || !dest) return 0;
  const BYTE cmd[MS_CMD_LEN] = {first, 0, 0, 0, 0};
  if (!SendCmd(cmd)) return 0;
  SleepMs(m_nCmdDelay);
  BYTE report[MS_DATA_PAYLOAD + 1] = {};
  if (!GetData(report)) return 0;
  std::memset(dest, 0, length);
  // Data starts at report byte 8 and at most 500 bytes are taken: length 140 copies 140, length
  // 600 copies 500 and leaves 100 zeros.
  std::memcpy(dest, report + MS_DATA_READ_OFFSET, length < MS_DATA_READ_LEN ? length : MS_DATA_READ_LEN);
  return 1;
}

// First byte mode << 4 | 1: mode 2 reads block 0x21, and GetMatrix uses | 2, giving 0x22.
int CDrv7163::GetProfile(int mode, BYTE* dest, size_t length) { return ReadBlock(ModeByte(mode, 1), dest, length); }

int CDrv7163::GetMatrix(int mode, BYTE* dest, size_t length) { return ReadBlock(ModeByte(mode, 2), dest, length); }

int CDrv7163::SendBlock(const BYTE* header, size_t headerLength, const BYTE* data, size_t length) {
  // Header plus data may fill at most 518 of the 519 payload bytes: SetProfile's 7 + 511 fits
  // exactly.
  if (headerLength + length > MS_DATA_PAYLOAD - 1) return 0;  // the report's last byte stays 0
  BYTE payload[MS_DATA_PAYLOAD] = {};
  std::memcpy(payload, header, headerLength);
  if (length) std::memcpy(payload + headerLength, data, length);
  return SendData(payload);
}

int CDrv7163::SetProfile(int mode, const BYTE* data, size_t length) {
  const BYTE first = ModeByte(mode, 1);
  if (!first || !data || length > 511) return 0;
  const BYTE header[MS_DATA_OFFSET] = {first, 0x00, 0x7B, 0, 0, 0, 0};
  return SendBlock(header, sizeof header, data, length);
}

int CDrv7163::SetMatrix(int mode, const BYTE* data, size_t length) {
  const BYTE first = ModeByte(mode, 2);
  if (!first || !data || length > MS_MATRIX_LEN) return 0;
  const BYTE header[MS_DATA_OFFSET] = {first, 0x00, 0x50, 0, 0, 0, 0};
  return SendBlock(header, sizeof header, data, length);
}

int CDrv7163::SetMacro(int bufferNumber, const BYTE* data, size_t length) {
  if (bufferNumber < 1 || bufferNumber > 0xFF || !data || length > MS_MACRO_SEND) return 0;
  // An 8-byte header with the buffer number last; 8 + 510 bytes of macro reaches the 518-byte
  // limit exactly.
  const BYTE header[MS_DATA_OFFSET + 1] = {0x30, 0x02, 0x00, 0, 0, 0, 0, static_cast<BYTE>(bufferNumber)};
  return SendBlock(header, sizeof header, data, length);
}

int CDrv7163::SetGunData(const BYTE* data, size_t length, DWORD value) {
  if (!data || length > 511) return 0;
  // Three header bytes set, the rest zero; the data starts at payload byte 7.
  BYTE payload[MS_DATA_PAYLOAD] = {0x32, 0x00, 0x25};
  std::memcpy(payload + MS_DATA_OFFSET, data, length);
  // Written after the copy, so the value's low byte replaces data byte 36 of any block longer than
  // 36 bytes.
  payload[43] = static_cast<BYTE>(value & 0xFF);
  return SendData(payload);
}

int CDrv7163::SetExtra(const BYTE* data, size_t length) {
  // A command, the pause, then a raw payload with no header; `length` may fill the whole payload.
  const BYTE cmd[MS_CMD_LEN] = {0x41, 0x01, 0xB0, 0, 0};
  if (!data || length > MS_DATA_PAYLOAD || !SendCmd(cmd)) return 0;
  SleepMs(m_nCmdDelay);
  BYTE payload[MS_DATA_PAYLOAD] = {};
  std::memcpy(payload, data, length);
  return SendData(payload);
}

void CDrv7163::ServiceThread() {
  g_pfnLog("ServiceThread Start");
  while (!m_bStop) {
    // Each pass waits 20 ms; without a handle or read function it waits 100 ms more.
    SleepMs(20);
    HidHandle h = m_hNotify.load();
    if (!h || !m_pfnReadInputReport) {
      SleepMs(100);
      continue;
    }
    BYTE buffer[10] = {MS_NOTIFY_REPORT_ID};
    // A bounded wait, so that a stop request is seen within a tenth of a second.
    const int n = ReadInput(h, buffer, MS_NOTIFY_REPORT_LEN, kNotifyReadTimeoutMs);
    // A timeout returns 0 and the loop checks m_bStop again.
    if (n == 0) continue;
    if (n < 0) {
      // Closed or unplugged: the handle is cleared by the removal; wait for it.
      SleepMs(100);
      continue;
    }
    g_pfnLog("Buffer= %x %x %x %x, NumberOfBytesRead=%d", buffer[1], buffer[2], buffer[4], buffer[5], n);
    WPARAM wParam = 0;
    // Only reports that NotifyReportToWParam accepts are forwarded.
    if (!NotifyReportToWParam(buffer, static_cast<size_t>(n), &wParam)) continue;
    HWND wnd = m_hWnd.load();
    // Posted only while the owner window still exists.
    if (wnd && msghub::IsWindow(wnd)) PostMessage(wnd, WM_DEVICE_BEHAVIOR, wParam, 0);
  }
  g_pfnLog("Thread exit!\n");
}

// The placeholders are filled with four-digit hexadecimal sensor numbers.
std::string SensorUnmatchText(DWORD device, DWORD configured) {
  return MessageText(u"tc_sensor_unmatch", "Sensor unmatch: dev=0x%1, cfg=0x%2",
                     {StrFormat("%04x", device), StrFormat("%04x", configured)});
}
