// The profile's sound: one WAV file played in a loop through SDL's audio,
// stopped on request. Without an audio device, or for a file SDL cannot read,
// it is silent; nothing is reported.
#pragma once
#include <string>

// Starts `path` looping, replacing what plays. False when the file does not exist.
bool PlaySoundLoop(const std::u16string& path);
void StopSound();
// The file that was last started and not stopped since; empty when none.
std::u16string PlayingSound();
// Stops the sound and releases the audio system (at exit; tests that change
// SDL's audio driver).
void ShutdownSound();
