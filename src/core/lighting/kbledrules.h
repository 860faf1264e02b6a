// What the keyboard lighting panel (CLedKbDlg_475Std) stores and shows,
// without a window: the effect entry its controls hold and how that maps to
// the profile's KbLedBlock and back, which controls an entry shows (the
// configuration's [KB] LedOpt rows), the game group and its per-key colours,
// and the preview record of an entry.
//
// Indexes from a profile or the configuration are range-checked here: an
// entry outside 0 .. 17 has no fields (none read, none stored, Off
// previewed); a colour slot outside 0 .. 6 is slot 0; a game group outside
// 0 .. GaoshouGroupNum - 1 (and 0 .. 14) is group 0. The panel stores the
// entry its controls were loaded from or the one the user picked, never a
// drop-down's leftover; with none it stores no entry fields and keeps the
// stored selection. What the controls show of an entry is what is stored and
// sent of it (KbLedAsShown): a level a bar cannot show is its lowest, a slot
// outside 0 .. 6 is slot 0, and the keyboard gets "all colours" (slot code
// 7) only from the colourful flag.
#pragma once
#include <vector>

#include "base/types.h"
#include "core/lighting/kbeffect.h"
#include "core/store/kbblock.h"

struct ST_KB_VAR;

// Keys of the per-key colour list exchanged with the keyboard picture.
constexpr int KB_LED_PICTURE_KEYS = 132;
// Ids of the per-key swatches: the key colour of the lit keys, the colour of
// the other keys.
constexpr int KB_SWATCH_PAINT = 272;
constexpr int KB_SWATCH_FILL = 273;
// Creation colours of the seven effect swatches, and of the two per-key ones.
constexpr COLORREF KB_SWATCH_COLOURS[7] = {0x0000FF, 0xFF0000, 0x00FF00, 0x00FFFF, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
constexpr COLORREF KB_PAINT_COLOUR = 0x0000FF;
constexpr COLORREF KB_FILL_COLOUR = 0xFF0000;

// Request bits of the keyboard apply a lighting change queues: the effect
// settings; settings with every group's per-key colours (an effect colour,
// a new entry in a custom group); settings with the current group's colours.
DWORD KbLedApplySettings();
DWORD KbLedApplyColours();
DWORD KbLedApplyGroup();

// Whether entry `a` of the block has fields (0 .. 17).
bool KbEntryHasFields(int a);
// The per-key entry: [KB] EffectNum.
int KbPerKeyEntry(const ST_KB_VAR& cfg);
// The effect-list items: every entry below EffectNum that [KB] LedMask does
// not hide, then always the per-key entry.
std::vector<int> KbEffectListItems(const ST_KB_VAR& cfg);

// Which controls entry `a` shows (option row a; the per-key entry shows the
// game group instead of speed, brightness, colourful and swatch).
struct KB_ENTRY_VIEW {
  int effectId = 0;
  bool speed = false, brightness = false, direction = false, colourful = false, swatch = false;
  bool perKey = false;
};
KB_ENTRY_VIEW KbEntryView(int a, const ST_KB_VAR& cfg);

// The values the panel's controls hold.
struct KB_LED_CONTROLS {
  int entry = -1;            // the entry loaded or picked; -1: none
  int speed = 1;             // speed bar, 1 .. SpeedNum
  int bright = 1;            // brightness bar, 1 .. BriNum
  int direction = 1;         // 1 left, 2 right
  bool colourful = false;
  COLORREF colour = KB_SWATCH_COLOURS[0];  // swatch 0
  int slot = 0;              // the entry's colour slot, 0 .. 6
  bool lightMode = true;     // the lighting-mode check (else key mode)
  int group = 0;             // the game group the list shows
};

// A bar's position for a stored level: the level when it is one of 1 ..
// levels, else 1 (the bar's minimum).
int KbBarLevel(DWORD stored, int levels);
// The game group shown and stored for a stored group.
int KbShownGroup(DWORD stored, const ST_KB_VAR& cfg);
// Whether group g is a custom group ([KB] CustomGp first .. last): its keys
// can be painted.
bool KbGroupIsCustom(int g, const ST_KB_VAR& cfg);

// The controls for entry `a` of the block (SelectEntry): the entry's speed,
// brightness (BriNum when KbDrawType is 1 and brightness is not shown),
// direction, colourful flag and colour at its slot; for an entry without
// fields only the entry, group and mode. `group` and `lightMode` of `c`
// are kept from the block's group (checked) and `c`.
KB_LED_CONTROLS KbControlsForEntry(const KbLedBlock& block, int a, const ST_KB_VAR& cfg, bool lightMode = true);
// The controls LoadFromProfile shows: the block's selected entry, lighting
// mode on. An entry that neither has fields nor is the per-key entry loads
// nothing (entry -1).
KB_LED_CONTROLS KbLoadControls(const KbLedBlock& block, const ST_KB_VAR& cfg);

// The one answer to "what does a stored entry hold, as the panel shows it
// when the entry is picked": entry a with the levels, direction, colourful
// flag and colour slot its controls load (KbControlsForEntry) written back
// as the panel stores them; its colours as they are. An entry without
// fields gives a zero entry.
KB_LED_ENTRY KbEntryAsShown(const KbLedBlock& block, int a, const ST_KB_VAR& cfg);
// The entries the keyboard gets: 0 .. EffectNum - 1 (at most the block's 18).
int KbSentEntries(const ST_KB_VAR& cfg);
// The block as the panel shows it, selected entry or not: every sent entry
// through KbEntryAsShown and the game group as the panel shows it
// (KbShownGroup). The selection, the per-key entry, entries past EffectNum,
// the colours and the per-key colours stay. Reset, new profiles, the profile
// and .bkm loads and the keyboard's encoder pass the block through it, so
// what is stored and sent is what the panel shows. The same block gives the
// same result every time.
void KbLedAsShown(KbLedBlock* block, const ST_KB_VAR& cfg);

// Stores the controls (SaveToProfile steps 1 to 7): the selected entry and
// its fields when an entry was loaded or picked and has fields (levels,
// direction, colourful flag and colour slot as the controls hold them;
// colours 1 .. 6 = the swatches' creation colours, colour[slot] = swatch 0
// for an effect entry), the key-mode flag and the game group. Returns false
// when no entry was stored (only flag and group).
bool KbStoreControls(KbLedBlock& block, const KB_LED_CONTROLS& c, const ST_KB_VAR& cfg);

// Per-key colours of group g for the picture: key i takes the colour at its
// matrix index matrix[i] (keys outside 0 .. 149 and past 132 stay 0).
void KbLoadGroupColours(const KbLedBlock& block, int g, const int* matrix, int keys,
                        COLORREF (&out)[KB_LED_PICTURE_KEYS]);
// The picture's per-key colours back into group g.
void KbStoreGroupColours(KbLedBlock& block, int g, const int* matrix, int keys,
                         const COLORREF (&in)[KB_LED_PICTURE_KEYS]);

// The key colour and the other keys' colour of the group the per-key entry
// shows. Each key of the group is lit, drawn in the key colour (swatch
// 272), or one of the other keys, drawn in their colour (swatch 273; 0 is
// off). The profile keeps only each key's colour, so the two colours and the
// lit keys are read back from the colours, with the group's configured keys
// ([KB] GaoshouKey) to tell them apart: the other keys' colour is the one
// most keys outside the configured ones hold (the first such colour by slot
// on a tie), every key of another colour is lit, and the key colour is that
// of the first lit key, configured keys first. When every key holds one
// colour (the two colours were equal), the configured keys are the lit
// ones. With no key lit (a group without configured keys) the key colour
// is the one given (the swatch's).
struct KB_GROUP_PAINT {
  COLORREF key = KB_PAINT_COLOUR;
  COLORREF other = 0;
  bool lit[KB_LED_PICTURE_KEYS] = {};
};
// Which of the first `keys` picture keys (matrix indexes as for
// KbLoadGroupColours) are group g's configured keys.
void KbGroupKeySlots(const ST_KB_VAR& cfg, int g, const int* matrix, int keys, bool (&out)[KB_LED_PICTURE_KEYS]);
KB_GROUP_PAINT KbReadGroupPaint(const COLORREF (&colours)[KB_LED_PICTURE_KEYS],
                                const bool (&configured)[KB_LED_PICTURE_KEYS], int keys, COLORREF key);
// A new key colour: every lit key takes it.
void KbSetKeyColour(KB_GROUP_PAINT& paint, COLORREF key, COLORREF (&colours)[KB_LED_PICTURE_KEYS]);
// A new colour of the other keys: every key that is not lit takes it.
void KbSetOtherColour(KB_GROUP_PAINT& paint, COLORREF other, COLORREF (&colours)[KB_LED_PICTURE_KEYS]);
// A key clicked on the picture: a lit key becomes one of the other keys,
// any other key is lit. Returns the key's new colour.
COLORREF KbToggleKey(KB_GROUP_PAINT& paint, int slot);
// A key taken in by a band: it is lit. Returns its colour.
COLORREF KbLightKey(KB_GROUP_PAINT& paint, int slot);

// Whether the colourful label reads tc_adv_str1 (one of [KB]
// ColorfulEffect equals the selected entry + 1) rather than tc_adv_str5.
bool KbColourfulIsFirstLabel(int selected, const ST_KB_VAR& cfg);

// What PreviewEffect hands the picture.
enum class KbPreviewKind {
  Off,     // the Off record (entry without fields, or its ShowEffect bit clear)
  Effect,  // the record of the effect, after the picture's key colours are cleared
  None,    // no record for this id: the running preview goes on, colours cleared
};
struct KB_PREVIEW_INPUT {
  int bright = 1, speed = 1, direction = 1;
  COLORREF colour = 0;
  bool colourful = false;
  bool rightVisible = true;  // the right direction button is shown
};
// Builds the preview record of entry `entry` with `effectId` (-1: the
// entry's option row) into `rec` (a KbEffectBuffer).
KbPreviewKind BuildKbPreview(KbEffectRecord* rec, int entry, int effectId, const KB_PREVIEW_INPUT& in,
                         const ST_KB_VAR& cfg);
