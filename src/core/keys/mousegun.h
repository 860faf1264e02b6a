// Rules of the game-mode gun dialog and of the game-mode selection dialog:
// the seven working gun records the gun dialog starts from, which gun and
// page a key record opens on, the corrections of the amplitude and speed
// boxes, what OK reads from them, and the two gun slots of the selection
// dialog. Gun and scope numbers come from key records that a profile file
// may hold: only guns 0..6 and scopes 0..2 are ever used as indexes.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "base/types.h"
#include "core/keys/gun.h"
#include "core/keys/keyinfo.h"

constexpr int GUN_RECORDS = 7;
constexpr int GUN_AMPLITUDE_MAX = 127;
constexpr int GUN_SPEED_MAX = 255;
// What OK takes from an empty or unreadable number box.
constexpr int GUN_BOX_DEFAULT = 10;

// The configured default amplitude of a gun and scope ([MS] GunValue); 0
// outside guns 0..6 and scopes 0..2.
int GetGunDefaultAmplitude(int gun, int scope);
// Speed of a new gun record: 25, or [MS] ShootSpeed when that is neither 0
// nor 1.
int GetGunDefaultSpeed();
// The fixed colour of gun 0..6 in a new record (red, blue, green, cyan,
// magenta, yellow, white); 0 otherwise.
COLORREF GetGunDefaultColour(int gun);
// The seven working records: gun g, scope 0, its default amplitude and
// speed, its colour, no recoil macro.
void InitGunRecords(ST_GUN (&guns)[GUN_RECORDS]);

// A gun and scope any table may be indexed with.
bool IsGunInRange(const ST_GUN& gun);

// Where the gun dialog opens for a key record: a gun key (0x080000C0) or a
// recoil key (type 12) gives its unpacked gun, the latter on the recoil-macro
// page; every other record, and one whose gun is above 6 or scope above 2,
// gives the all-zero record (gun 0).
struct GunDlgStart {
  ST_GUN gun{};
  bool fromKey = false;  // the gun is the key's own (its working record takes it)
  bool bulletPage = false;
  DWORD bulletId = 0;  // the recoil macro to select (recoil keys only)
};
GunDlgStart GetGunDlgStart(const KeyInfo& key);

// The scope 1 radio is offered for every gun but the TOMPSON and the UZI.
bool GunHasScope1(int gun);

// Correction of a number box while typing (maximum 127 or 255): above the
// maximum gives the maximum, 0 or a text that is not a number gives "1";
// nullopt leaves the text (an empty box stays empty).
std::optional<std::u16string> ClampGunBoxText(std::u16string_view text, int maximum);
// A box's value at OK: its low byte, GUN_BOX_DEFAULT when empty or unreadable.
int ReadGunBox(std::u16string_view text);

// The selection dialog's OK: both slots empty (gun 0 counts as empty) ends
// as cancelled (0); a lone second slot moves into the first (1); a used
// first slot gives 2.
int FinishGunSlots(ST_GUN (&slots)[2]);
