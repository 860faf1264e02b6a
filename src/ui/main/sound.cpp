#include "ui/main/sound.h"

#include <SDL2/SDL.h>

#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "core/base/strutil.h"

namespace {

// How often the queue is looked at, and how much sound it keeps ahead of the
// device: a quarter second, or one whole file when that is longer.
constexpr int kRefillMs = 50;
constexpr Uint32 kAheadMsOfSound = 250;
// The device's buffer in frames: short, so a stop is heard at once.
constexpr Uint16 kDeviceFrames = 1024;

struct Player {
  bool audioUp = false;       // SDL's audio subsystem is initialised
  bool audioFailed = false;   // it could not be: no audio, silence
  SDL_AudioDeviceID dev = 0;  // the open device; 0 when nothing plays
  Uint8* wav = nullptr;       // the file's samples (SDL_LoadWAV)
  Uint32 wavLen = 0;
  Uint32 ahead = 0;  // bytes to keep queued
  std::unique_ptr<QTimer> refill;
  std::u16string playing;
};

Player& P() {
  static Player p;
  return p;
}

bool AudioUp() {
  Player& p = P();
  if (p.audioUp) return true;
  if (p.audioFailed) return false;
  // The program handles its own signals; SDL must not install handlers.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    p.audioFailed = true;
    return false;
  }
  p.audioUp = true;
  return true;
}

// Keeps at least `ahead` bytes queued by adding whole copies of the file.
void Refill() {
  Player& p = P();
  if (!p.dev || !p.wav || p.wavLen == 0) return;
  while (SDL_GetQueuedAudioSize(p.dev) < p.ahead) {
    if (SDL_QueueAudio(p.dev, p.wav, p.wavLen) != 0) break;
  }
}

void CloseDevice() {
  Player& p = P();
  if (p.refill) p.refill->stop();
  if (p.dev) {
    SDL_ClearQueuedAudio(p.dev);
    SDL_CloseAudioDevice(p.dev);
    p.dev = 0;
  }
  if (p.wav) {
    SDL_FreeWAV(p.wav);
    p.wav = nullptr;
  }
  p.wavLen = 0;
}

// Opens the audio device in the file's own format and starts the loop. Any
// failure (no audio device, a file SDL cannot read) leaves silence.
void StartLoop(const std::string& path) {
  if (!AudioUp()) return;
  Player& p = P();
  SDL_AudioSpec spec{};
  if (!SDL_LoadWAV(path.c_str(), &spec, &p.wav, &p.wavLen)) return;
  const Uint32 frameBytes = SDL_AUDIO_BITSIZE(spec.format) / 8 * std::max<Uint32>(spec.channels, 1);
  if (p.wavLen < frameBytes || frameBytes == 0) {
    CloseDevice();
    return;
  }
  spec.callback = nullptr;  // queued, not pulled
  spec.samples = kDeviceFrames;
  p.dev = SDL_OpenAudioDevice(nullptr, 0, &spec, nullptr, 0);
  if (!p.dev) {
    CloseDevice();
    return;
  }
  const Uint32 perSecond = Uint32(spec.freq) * frameBytes;
  p.ahead = std::max(p.wavLen, perSecond / 1000 * kAheadMsOfSound);
  Refill();
  if (!p.refill) {
    p.refill = std::make_unique<QTimer>();
    QObject::connect(p.refill.get(), &QTimer::timeout, [] { Refill(); });
  }
  p.refill->start(kRefillMs);
  SDL_PauseAudioDevice(p.dev, 0);
}

}  // namespace

bool PlaySoundLoop(const std::u16string& path) {
  StopSound();
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(ToUtf8(path), ec)) return false;
  P().playing = path;
  StartLoop(ToUtf8(path));
  return true;
}

void StopSound() {
  P().playing.clear();
  CloseDevice();
}

std::u16string PlayingSound() { return P().playing; }

void ShutdownSound() {
  StopSound();
  Player& p = P();
  p.refill.reset();
  if (p.audioUp) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  p.audioUp = false;
  p.audioFailed = false;
}
