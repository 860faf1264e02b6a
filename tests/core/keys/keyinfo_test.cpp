/*
 * Checks that KeyInfo keeps a fixed byte layout. Every field is filled, the bytes are copied out
 * with memcpy and compared with the expected little-endian image, and the function-code accessors
 * read back the type and value.
 */
#include "core/keys/keyinfo.h"

#include <gtest/gtest.h>

#include <cstring>

// The record is stored as it lies in memory; check the bytes of a filled one.
TEST(KeyInfo, BytesOfAFilledRecord) {
  KeyInfo k{};
  k.dwFuncCode = MakeFuncCode(FUN_TYPE_KEY, FUN_KEY_VALUE);
  k.rcRow = {1, 2, 3, 4};
  k.dwMatrixInx = -1;
  k.dwMacroId = 0x11223344;
  k.byModifiers = KEYMOD_LCTRL | KEYMOD_RSHIFT;
  k.byVk = 'A';
  k.byVk2 = 'B';
  k.byModVk = 17;
  k.dwParameter = 0x00F00A05;
  k.nFnInx = 47;
  k.fnKey.dwFuncCode = MakeFuncCode(FUN_TYPE_SPECIAL, FUN_DPI_UP);
  k.fnKey.dwParameter = 7;
  k.dwLedInx = 149;
  k.dwGunColor = RGB(0x10, 0x20, 0x30);

  unsigned char b[sizeof(KeyInfo)];
  std::memcpy(b, &k, sizeof b);
  // The function code reads as 0x020000A0, with the type in the top byte; 0x21 is L-Ctrl 0x01
  // together with R-Shift 0x20.
  const unsigned char expect_head[] = {0xA0, 0x00, 0x00, 0x02, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0,
                                       0xFF, 0xFF, 0xFF, 0xFF, 0x44, 0x33, 0x22, 0x11, 0x21, 'A', 'B', 17,
                                       0x05, 0x0A, 0xF0, 0x00, 47, 0, 0, 0, 0xA8, 0, 0, 0x08};
  EXPECT_EQ(0, std::memcmp(b, expect_head, sizeof expect_head));
  EXPECT_EQ(b[72], 7);  // fnKey.dwParameter at 40 + 32
  EXPECT_EQ(b[76], 149);
  EXPECT_EQ(b[80], 0x10);
  EXPECT_EQ(b[81], 0x20);
  EXPECT_EQ(b[82], 0x30);
  EXPECT_EQ(FuncType(k), FUN_TYPE_KEY);
  EXPECT_EQ(FuncValue(k), FUN_KEY_VALUE);
}
