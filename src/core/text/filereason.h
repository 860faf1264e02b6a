// Why a file could not be read or written, in the words of the loaded text
// file, for the messages of an export or import that name the file and the
// reason. Each reason is a clause that follows the file's name ("permission
// denied", "it is empty").
#pragma once
#include <cstddef>
#include <string>

#include "platform/folders.h"

// The reason of an open, read or write that failed with errno `err`: the
// usual causes in words of the text file, any other as its number and the
// system's text of it.
std::string FileErrorReason(int err);

// The reason of a folders::ReadFileExact of `size` bytes that did not give
// Ok: it could not be opened (errno `err`), is no regular file, is
// `info.fileSize` bytes long, is empty, or ended after `info.got` bytes; a
// read that stopped on an error (`err` not 0; the caller clears errno before
// the read) gives that error.
std::string ReadFailureReason(folders::ReadResult result, int err, const folders::ReadInfo& info, size_t size);

// Why `path` names no regular file that can be opened: the error of looking
// it up (no such file, permission denied, ...), a folder, or another special
// entry.
std::string NotAFileReason(const std::string& path);

// Why the picture `path` could not be loaded: NotAFileReason, or a file that
// holds no picture the program can read.
std::string PictureFailureReason(const std::string& path);

// The reasons of files that read whole but hold no record of their kind.
std::string NotMacroFileReason();      // a macro file of another key, or damaged
std::string UnsupportedMouseReason();  // mouse buttons the mouse's macros do not take

// A message that names a file and why it failed, in the language of the
// loaded text file: the text of `key` (`english` when the file lacks it) with
// "%1" for the path, its control and direction characters made visible
// (VisibleName), and "%2" for the reason.
std::u16string FileFailureMessage(const char16_t* key, const char* english, const std::string& path,
                                  const std::string& reason);
