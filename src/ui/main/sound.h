// The profile's sound: one file played in a loop, stopped on request. Played
// through Qt Multimedia when the program was built with it; otherwise, or
// without an audio device, silence.
#pragma once
#include <string>

// Starts `path` looping, replacing what plays. False when the file does not exist.
bool PlaySoundLoop(const std::u16string& path);
void StopSound();
// The file that was last started and not stopped since; empty when none.
std::u16string PlayingSound();
