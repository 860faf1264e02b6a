// The 475 keyboard controller family: its transport (a command collection
// and a data collection moving 1-KB blocks) and its device logic (the
// keyboard block of a profile, key and macro encodings, lighting, the apply).
#pragma once
#include <array>
#include <atomic>
#include <cstddef>
#include <vector>

#include "base/types.h"
#include "core/device/dev.h"
#include "core/keys/kbmacrofit.h"
#include "core/keys/kbmatrix.h"
#include "core/store/kbblock.h"

struct KB_PROFILE_BLOCK;
struct ST_MACRO;
struct KeyInfoCore;

// Reports of the family.
constexpr BYTE KB475_CMD_REPORT_ID = 5;
constexpr size_t KB475_CMD_LEN = 6;          // command bytes after the identifier (5 on
                                             // keyboards whose collection declares 6)
constexpr BYTE KB475_DATA_REPORT_ID = 6;
constexpr size_t KB475_DATA_PAYLOAD = 1031;  // data report bytes after the identifier
constexpr size_t KB475_DATA_HEADER = 7;      // header bytes before the data
constexpr size_t KB475_DATA_MAX = 1024;      // data bytes of one report

// Blocks the reports carry.
constexpr size_t KB_CFG_BLOCK_LEN = 136;     // the device's configuration block
constexpr size_t KB_LED_CFG_OFFSET = 8;      // lighting configuration inside it
constexpr size_t KB_LED_CFG_LEN = 64;
constexpr int KB_MATRIX_WORDS = 256;         // key matrix: 256 words, 1,024 bytes
constexpr int KB_FN_COMBO = 180;             // words 180-227: Fn combination table
constexpr size_t KB_MACRO_BANK = 1024;
constexpr int KB_MACRO_BANKS = 4;
constexpr size_t KB_RGB_TAB_LEN = 273;       // colour table sent
constexpr size_t KB_RGB_TAB_PAD = 21;        // zero bytes before it in the report
constexpr size_t KB_LED_PLANE = 132;         // one colour component of a group
constexpr size_t KB_LED_GROUP = 3 * KB_LED_PLANE;
constexpr size_t KB_LED_PACKET = 2 * KB_LED_GROUP;  // two colour groups

constexpr DWORD KB_CODE_NONE = 0xFFFFFFFF;   // a key without a hardware code
// The last two bytes of the lighting configuration, always these two.
constexpr size_t KB_LED_CFG_MARK_AT = 62;
constexpr BYTE KB_LED_CFG_MARK[2] = {0x5A, 0xA5};
static_assert(KB_LED_CFG_MARK_AT + sizeof KB_LED_CFG_MARK == KB_LED_CFG_LEN);

// Key matrix words: the high byte says what the low bytes hold.
constexpr DWORD KB_WORD_FN = 0x02000000;        // the key's index in the Fn tables
constexpr DWORD KB_WORD_CONSUMER = 0x04000000;  // a consumer-page usage, or a switch key's code
constexpr DWORD KB_WORD_MACRO = 0x10000000;     // a macro buffer, with the repeat mode
constexpr DWORD KB_WORD_TYPE_MASK = 0xFF000000;
// A switch key's code in its KB_WORD_CONSUMER word: this plus its virtual-key code.
constexpr DWORD KB_SWITCH_CODE_BASE = 0x3000;

// The matrix rules (which words play as one key, where a gesture sits) are
// the key tables' (core/keys/kbmatrix.h).

// Request bits of the apply.
constexpr DWORD KB_APPLY_KEYS = 0x01;        // macro banks and key matrix
constexpr DWORD KB_APPLY_CONFIG = 0x02;      // configuration block and colour table
constexpr DWORD KB_APPLY_LED_ALL = 0x04;     // per-key colours of every colour group
constexpr DWORD KB_APPLY_LED_GROUP = 0x10;   // per-key colours of the current group
// Apply and Reset of the main window.
constexpr DWORD KB_APPLY_FULL = KB_APPLY_KEYS | KB_APPLY_CONFIG | KB_APPLY_LED_ALL;

// The configuration block (KB_CFG_BLOCK_LEN bytes) out of the data report
// (KB475_DATA_PAYLOAD bytes) that answers its read command; false when the
// report is not that answer.
bool Kb475ConfigFromReport(const BYTE* payload, BYTE* block);
// Switches the switch keys on (mode 1) or off in a key matrix read from the
// keyboard (KB475_DATA_MAX bytes, words most significant byte first): key i
// has the virtual-key code vk[i] (0: none) and the matrix word index[i].
// True when a word changed.
bool SetKb475SwitchKeys(BYTE* raw, int mode, const BYTE vk[3], const BYTE index[3]);

class CDrv475 : public CHidDrv {
 public:
  CDrv475() = default;
  ~CDrv475() override;

  int FindDev() override;
  int ProbeDev() override;
  HidHandle GetHandle() override { return m_hDevice.load(); }
  void ClearHandle() override;

  // A data report: `length` bytes of payload (identifier 6 added).
  int SendData(const BYTE* payload, size_t length);

  // The 136-byte configuration block.
  int GetProfile(BYTE* block);
  int SetProfile(const BYTE* block);
  // The 1,024-byte key matrix, words most significant byte first.
  int GetKeyMatrix(BYTE* matrix);
  int SetKeyMatrix(const BYTE* matrix);
  // 1,024 bytes of macro buffers to bank 0xCC, 0xD0, 0xD4 or 0xD8.
  int SetMacroData(BYTE bank, const BYTE* data);
  // The 273-byte colour table.
  int SetRgbTab(const BYTE* table);
  // `length` (at most 1,024) bytes of per-key colours to a device address.
  int SetLedMatrix(BYTE address, const BYTE* data, size_t length);

 private:
  // A data report of the 7 header bytes and `length` data bytes, zero-filled.
  int SendBlock(const BYTE* header, const BYTE* data, size_t length);
  // The read command, then the data report that answers it.
  int ReadBlock(const BYTE* command, BYTE* payload);

  std::atomic<HidHandle> m_hDevice{nullptr};
  std::atomic<HidHandle> m_hCmd{nullptr};
  // Command bytes the open command collection takes after the identifier.
  std::atomic<size_t> m_nCmdBytes{KB475_CMD_LEN};
};

class CDev475 : public CHidDev {
 public:
  CDev475() = default;

  int GetKeyCount() override { return 130; }
  int GetKeypadEnterIndex() override { return 130; }
  // InitProfile with the program's current configuration. The lighting
  // block is stored as the lighting panel shows it (KbLedAsShown,
  // core/lighting/kbledrules.h).
  void InitProfile(PROFILE* profile) override;
  void InitProfile(PROFILE* profile, const APPLY_CONTEXT& ctx);
  // KeyCode with the program's current context and the macro the key plays.
  DWORD keyinfo_to_hardware_code(const KeyInfo* key) override;
  // The macro built in the configuration's macro size, at most KB_MACRO_BUILD
  // bytes; the form without a context takes the program's current one.
  int StMacro_To_HdMacro(const ST_MACRO* macro, BYTE* dest) override;
  int StMacro_To_HdMacro(const ST_MACRO* macro, BYTE* dest, const APPLY_CONTEXT& ctx);
  int Apply(PROFILE* profile, const APPLY_CONTEXT& ctx) override;
  DWORD MacroBits() const override { return KB_APPLY_KEYS; }
  // Switch keys of the key-switch keyboard on (mode 1) or off.
  int UpdateMatrix(int mode, const APPLY_CONTEXT& ctx) override;

  // The encoders read the profile's block and the context's macro copies
  // only; the forms without a context take copies of the macro stores.
  // The matrix word of a key record; KB_CODE_NONE when it has none.
  DWORD KeyCode(const KeyInfo* key, const APPLY_CONTEXT& ctx);
  // The 132 key words and the two Fn tables (words 0-227) from a key table of
  // 132 records; the words are host order. A key whose macro is missing gets
  // no word (FillMatrix names it).
  void BuildKeyMatrix(const KeyInfo* keys, DWORD* dest, const APPLY_CONTEXT& ctx);
  void BuildKeyMatrix(const KeyInfo* keys, DWORD* dest);
  // The whole key matrix (256 words, host order) and the 4,096-byte macro
  // area; `count` gets the number of keys that play a macro. Buffer numbers
  // are kept for this call only, so no macro record is ever written and no
  // other apply can see or take them. `missing`, when given, gets the keys
  // (slots 0-131) and gestures (KB_MATRIX_KEYS + gesture) sent without
  // function because the macro they play is missing; `leftOut` those sent
  // without function because their macro found no buffer left
  // (KbMacroBuffers).
  int FillMatrix(const KB_PROFILE_BLOCK* kb, DWORD* matrix, BYTE* macroArea, int* count, const APPLY_CONTEXT& ctx,
                 std::vector<int>* missing = nullptr, std::vector<int>* leftOut = nullptr);
  int FillMatrix(const KB_PROFILE_BLOCK* kb, DWORD* matrix, BYTE* macroArea, int* count);
  // Logs the key matrix when the context's debug level asks for it.
  void DumpKeyMatrix(const DWORD* matrix, const APPLY_CONTEXT& ctx);
  // The lighting encoders read the context's [KB] block and default keys;
  // without a context they take the program's current one.
  // The 64-byte lighting configuration of the configuration block: the
  // block as the lighting panel shows it (each entry through KbEntryAsShown,
  // the game group through KbShownGroup), so a level or colour slot the
  // panel cannot show is never sent, and slot code 7 ("all colours") only
  // for an entry whose colourful flag is set.
  int BuildLedConfig(const KB_PROFILE_BLOCK* kb, BYTE* ledCfg, const APPLY_CONTEXT& ctx = CurrentApplyContext());
  // The colour table of the effects (KB_RGB_TAB_LEN bytes).
  void BuildRgbTab(const KB_PROFILE_BLOCK* kb, BYTE* table, const APPLY_CONTEXT& ctx = CurrentApplyContext());
  // One lighting packet: colour groups `firstGroup` and `firstGroup` + 1.
  void BuildLedPacket(const PROFILE* profile, int firstGroup, BYTE* packet,
                      const APPLY_CONTEXT& ctx = CurrentApplyContext());

 private:
  int Apply475(PROFILE* profile, const APPLY_CONTEXT& ctx);
  CDrv475* Drv() const;
  DWORD CoreToHardwareCode(const KeyInfoCore& core, const APPLY_CONTEXT& ctx);
};

// Reverses the byte order of each of `count` words in place.
void SwapMatrixBytes(DWORD* words, size_t count);

// dwLedInx of a key slot of the current profile; -1 without a current
// profile or for a slot outside 0-149.
int GetKbKeyLedIndex(int slot);
