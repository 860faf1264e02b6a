/*
 * Maps the low four bits of msFw to the buffer limits; variant 2 holds twenty blocks in all.
 */
#include "core/keys/msbuffers.h"

MS_MACRO_CAPACITY MsMacroCapacity(int msFw) {
  switch (msFw & 0xF) {
    case 1: return {MS_MAX_BLOCKS, 8, MS_MAX_BLOCKS};
    case 2: return {MS_MAX_BLOCKS, MS_MAX_BLOCKS, 2 * MS_MAX_BLOCKS};
    default: return {MS_MAX_BLOCKS, MS_MAX_BLOCKS, MS_MAX_BLOCKS};
  }
}
