// The mouse controller family: its transport (three HID collections, the
// command and data reports, the notification thread) and its device logic
// (key, macro and general-data encodings, the apply).
#pragma once
#include <atomic>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "base/types.h"
#include "core/device/dev.h"
#include "core/keys/msbuffers.h"
#include "core/store/macro.h"

struct MS_MODE_BLOCK;
struct MS_LED_ENTRY;

// The mode (1-3) the mouse reported when its transport last opened it; 255
// when unreadable, -1 before any search.
extern std::atomic<int> g_nCurMode;
// Per mouse mode, the index of the DPI level the device is on.
extern std::atomic<int> g_nCurDpiLevel[3];

// The message of a mouse whose sensor is not the one configured, in the
// language of the loaded text file.
std::string SensorUnmatchText(DWORD device, DWORD configured);

// Report identifiers and sizes of the family.
constexpr BYTE MS_CMD_REPORT_ID = 5;
constexpr size_t MS_CMD_LEN = 5;             // command bytes after the identifier
constexpr BYTE MS_DATA_REPORT_ID = 4;
constexpr size_t MS_DATA_PAYLOAD = 519;      // data report bytes after the identifier
constexpr size_t MS_DATA_OFFSET = 7;         // first data byte in the payload
constexpr size_t MS_DATA_READ_OFFSET = 8;    // first data byte of a read report
constexpr size_t MS_DATA_READ_LEN = 500;
constexpr size_t MS_GENERAL_LEN = 140;
constexpr size_t MS_MATRIX_LEN = 80;
constexpr size_t MS_MACRO_BLOCK = 512;
constexpr size_t MS_MACRO_DATA = 506;        // bytes of a macro block that carry data
constexpr size_t MS_MACRO_SEND = 510;        // bytes of a macro block sent
constexpr size_t MS_GUN_LEN = 63;
constexpr int MS_MATRIX_KEYS = 20;
constexpr DWORD MS_KEY_NONE = 0x150;         // matrix code of a key without function
constexpr DWORD HW_CODE_NONE = 0xFFFFFFFF;

class CDrv7163 : public CHidDrv {
 public:
  CDrv7163();
  ~CDrv7163() override;

  // The pause after each command: 40 ms for the variant type 1 of [OPT]
  // MsFw, else 20 ms. Configure sets it from the firmware code it is told.
  static int CmdDelayFor(int msFw);
  void Configure(const TRANSPORT_CONFIG& config) override;

  int FindDev() override;
  int ProbeDev() override;
  int LoadDll(HWND wnd) override;
  int UnloadDll() override;
  HidHandle GetHandle() override { return m_hCmd.load(); }
  void ClearHandle() override;
  // Switches the mouse to mode 0-2.
  int SetMode(int mode, int reserved1 = 0, int reserved2 = 0) override;

  // 1-3, or 255 when the mouse gives no mode.
  int GetMode() override;
  // The 500 data bytes of mode 1-3's general data, then zeros up to `length`.
  int GetProfile(int mode, BYTE* dest, size_t length);
  int SetProfile(int mode, const BYTE* data, size_t length);
  int GetMatrix(int mode, BYTE* dest, size_t length);
  int SetMatrix(int mode, const BYTE* data, size_t length);
  int SetMacro(int bufferNumber, const BYTE* data, size_t length);
  int SetGunData(const BYTE* data, size_t length, DWORD value);
  // Command 0x41 0x01 0xB0 and the data block that follows it.
  int SetExtra(const BYTE* data, size_t length);

  // The five bytes of a command; 1 when sent.
  int SendCmd(const BYTE* cmd);
  // The five answer bytes of the command report.
  int GetCmd(BYTE* answer);
  // A data report of MS_DATA_PAYLOAD bytes.
  int SendData(const BYTE* payload);
  // A data report into `report` (MS_DATA_PAYLOAD + 1 bytes, identifier first).
  int GetData(BYTE* report);

  // The notification collection's handle (the notification thread reads it).
  HidHandle GetNotifyHandle() const { return m_hNotify.load(); }
  HWND GetOwnerWindow() const { return m_hWnd.load(); }

  int m_nDevMode = -1;
  int m_nCmdDelay = 20;

 private:
  // A data report: the header bytes, then the data, the rest zero.
  int SendBlock(const BYTE* header, size_t headerLength, const BYTE* data, size_t length);
  // Sends the read command whose first byte is `first` (0: no such mode) and
  // copies the data report's block into `dest`, then zeros up to `length`.
  int ReadBlock(BYTE first, BYTE* dest, size_t length);
  void ServiceThread();
  void StopServiceThread();
  int ReadCurrentLevel(int mode, const BYTE* general, size_t length);

  std::atomic<HWND> m_hWnd{nullptr};
  std::atomic<bool> m_bStop{false};
  std::thread m_thread;
  std::atomic<HidHandle> m_hCmd{nullptr};
  std::atomic<HidHandle> m_hData{nullptr};
  std::atomic<HidHandle> m_hNotify{nullptr};
};

// The place (0 to MS_MATRIX_KEYS - 1) in the key matrix of key `key` of a
// key set: the matrix index of the mouse's default record of the key (a
// stored record's own index is never used), for the keys the mouse has
// (MsHasKey of APPLY_CONTEXT::MsKeyCount); -1 for a key the mouse does not
// have or one without a place.
int MsKeyPlace(const APPLY_CONTEXT& ctx, int key);

// What HdData produces for one key set: the key matrix, and the macro and
// recoil-macro blocks newly numbered in this apply with their numbers.
struct MS_HD_DATA {
  BYTE matrix[MS_MATRIX_LEN];
  BYTE macro[MS_MAX_BLOCKS][MS_MACRO_BLOCK];
  int macroNumber[MS_MAX_BLOCKS];
  int macroCount;
  BYTE bullet[MS_MAX_BLOCKS][MS_MACRO_BLOCK];
  int bulletNumber[MS_MAX_BLOCKS];
  int bulletCount;
  // Keys (0-19) whose macro or recoil macro found no device buffer left:
  // they were sent without function.
  int leftOut[MS_MATRIX_KEYS];
  int leftOutCount;
  // Keys (0-19) whose macro or recoil macro is missing from the stores (its
  // file did not load): they were sent without function.
  int missing[MS_MATRIX_KEYS];
  int missingCount;
};

// What the mouse plays of a macro: all of it, or, when it passes a macro
// block, the cut that fits with a release of every key still held there.
MACRO_CUT MsMacroCut(const ST_MACRO& macro);
// What the user is told when the macro `macroId` is put on a mouse key but
// passes a macro block: how many of its events the mouse plays. Empty when
// the mouse plays all of it, or the store does not hold it.
std::u16string MsMacroCutMessage(DWORD macroId);

// The mouse's device logic. The encoders and the apply read the profile and
// the apply context only (applyctx.h); the entries named by the Parts without
// a context take the program's current one.
class CDev7163 : public CHidDev {
 public:
  CDev7163() = default;

  int GetKeyCount() override { return 10; }
  void InitProfile(PROFILE* profile) override;
  // KeyCode with the program's current context and the macro the key plays.
  DWORD keyinfo_to_hardware_code(const KeyInfo* key) override;
  int StMacro_To_HdMacro(const ST_MACRO* macro, BYTE* dest) override;
  int Apply(PROFILE* profile, const APPLY_CONTEXT& ctx) override;
  DWORD MacroBits() const override { return MS_APPLY_KEYS; }
  void SetProfileSensor(PROFILE* profile, DWORD sensor) override;
  KeyInfo* GetKeyTable(PROFILE* profile, int mode, int keySet) override;

  // The matrix code of a key record; HW_CODE_NONE when it has none.
  DWORD KeyCode(const KeyInfo* key, const APPLY_CONTEXT& ctx);
  // A recoil macro's hardware form into `dest` (MS_MACRO_DATA bytes).
  int StMacro_To_HdMacro_Bullet(const ST_MACRO* macro, BYTE* dest);
  // The 80-byte key matrix of the first 20 of a key set's records.
  void KeysToMatrix(const KeyInfo* keys, BYTE* dest, const APPLY_CONTEXT& ctx);
  // Matrix, macro and recoil blocks of one key set (21 records). Macros get
  // buffer numbers, kept in the context's macro copies, that no other macro
  // of this apply has. Returns macro blocks + 65536 x recoil blocks.
  int HdData(const KeyInfo* keys, MS_HD_DATA* out, const APPLY_CONTEXT& ctx);

  // The general data block of one mode (1-3) from the profile's mode block.
  void FillGeneral(BYTE* general, const MS_MODE_BLOCK& mode, int modeNumber, const APPLY_CONTEXT& ctx);
  // The lighting part of the general data, in the layout the firmware code
  // selects, of the block as the mode's lighting panel shows it
  // (MsLedAsShown): a level or effect the panel cannot show is sent as the
  // panel shows it.
  void FillLed(BYTE* general, const MS_MODE_BLOCK& mode, const APPLY_CONTEXT& ctx);

 private:
  int Apply_M_STD_7163_1(PROFILE* profile, const APPLY_CONTEXT& ctx);
  CDrv7163* Drv() const;
};

// Lighting layouts of the general data (the mouse's firmware variants). They
// read the context's [MS] block (colour order, the off value, the reaction
// and DPI-colour switches); without a context the program's current one.
void FillLedStandard(BYTE* general, const MS_MODE_BLOCK& mode, const APPLY_CONTEXT& ctx = CurrentApplyContext());
void FillLedType3(BYTE* general, const MS_MODE_BLOCK& mode, const APPLY_CONTEXT& ctx = CurrentApplyContext());
void FillLedSimple(BYTE* general, const MS_MODE_BLOCK& mode, const APPLY_CONTEXT& ctx = CurrentApplyContext());
void FillLedFamily2(BYTE* general, const MS_MODE_BLOCK& mode, const APPLY_CONTEXT& ctx = CurrentApplyContext());
void FillLedTwoLight(BYTE* general, const MS_MODE_BLOCK& mode, const APPLY_CONTEXT& ctx = CurrentApplyContext());
