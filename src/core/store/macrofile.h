// Macro files: every macro lives in a file of its own (.mcf for a macro, .mcb
// for a recoil macro) holding one enciphered 1,480-byte record, organised in
// folders under the user data folder: Mac (macro tree), BMac (recoil-macro
// tree) and OrgMac (the main window's flat folder).
//
// Three forms are read: the current one (enciphered block by block), the legacy
// one (every byte rotated right by 2 bits) and the plain record. Files are
// always written in the current form with both change bits clear.
//
// Paths are UTF-8 with '/' separators. A name that becomes part of a path is
// one safe component (see IsSafeFileName); walks, copies and deletes never
// follow symbolic links; files are written through a temporary file renamed
// into place.
//
// The code is split by job; each header says what it owns:
//   macrocodec.h      the file format and its cipher, reading one macro file
//   macrofolders.h    safe names, the macro folders' paths, making and
//                     deleting folders, the folder rename notes
//   macrowalk.h       the folder walks: start-up load, trees, take-in, prefetch
//   macrowrite.h      the writers: files, copies, records, a macro's home
//   macrotreepaths.h  the editors' tree helpers: an item's path, removing items
// The acts a walk takes once the rule of identity (macroidentity.h) decided a
// file are in macroidentityacts.cpp; helpers these files share are in
// macrofile_internal.h (not for use outside them).
#pragma once

#include "core/store/macrocodec.h"
#include "core/store/macrofolders.h"
#include "core/store/macrotreepaths.h"
#include "core/store/macrowalk.h"
#include "core/store/macrowrite.h"
