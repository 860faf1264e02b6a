#include "ui/main/sound.h"

#include <SDL2/SDL.h>
#include <dlfcn.h>

#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <type_traits>

#include "base/strutil.h"

namespace {

// How often the queue is looked at, and how much sound it keeps ahead of the
// device: a quarter second, or one whole file when that is longer.
constexpr int kRefillMs = 50;
constexpr Uint32 kAheadMsOfSound = 250;
// The device's buffer in frames: short, so a stop is heard at once.
constexpr Uint16 kDeviceFrames = 1024;

// SDL is loaded when the first sound starts, not with the program: it and the
// audio libraries it needs would otherwise be loaded and linked at every
// start, before the window can appear. It is opened by the absolute path the
// build found it at, never through the search path, and stays loaded.
struct Sdl {
  decltype(&SDL_SetHint) SetHint = nullptr;
  decltype(&SDL_InitSubSystem) InitSubSystem = nullptr;
  decltype(&SDL_QuitSubSystem) QuitSubSystem = nullptr;
  decltype(&SDL_RWFromFile) RWFromFile = nullptr;
  decltype(&SDL_LoadWAV_RW) LoadWAV_RW = nullptr;
  decltype(&SDL_FreeWAV) FreeWAV = nullptr;
  decltype(&SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
  decltype(&SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
  decltype(&SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
  decltype(&SDL_QueueAudio) QueueAudio = nullptr;
  decltype(&SDL_GetQueuedAudioSize) GetQueuedAudioSize = nullptr;
  decltype(&SDL_ClearQueuedAudio) ClearQueuedAudio = nullptr;
};

// The loaded library's functions; null when SDL cannot be loaded (silence).
const Sdl* LoadSdl() {
  static const Sdl* loaded = [] () -> const Sdl* {
    void* h = dlopen(MORVAK_SDL2_RUNTIME, RTLD_NOW | RTLD_LOCAL);
    if (!h) return nullptr;
    static Sdl f;
    bool all = true;
    auto get = [&](auto& fn, const char* name) {
      fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(h, name));
      all = all && fn != nullptr;
    };
    get(f.SetHint, "SDL_SetHint");
    get(f.InitSubSystem, "SDL_InitSubSystem");
    get(f.QuitSubSystem, "SDL_QuitSubSystem");
    get(f.RWFromFile, "SDL_RWFromFile");
    get(f.LoadWAV_RW, "SDL_LoadWAV_RW");
    get(f.FreeWAV, "SDL_FreeWAV");
    get(f.OpenAudioDevice, "SDL_OpenAudioDevice");
    get(f.CloseAudioDevice, "SDL_CloseAudioDevice");
    get(f.PauseAudioDevice, "SDL_PauseAudioDevice");
    get(f.QueueAudio, "SDL_QueueAudio");
    get(f.GetQueuedAudioSize, "SDL_GetQueuedAudioSize");
    get(f.ClearQueuedAudio, "SDL_ClearQueuedAudio");
    return all ? &f : nullptr;
  }();
  return loaded;
}

struct Player {
  bool audioUp = false;       // SDL's audio subsystem is initialised
  bool audioFailed = false;   // it could not be: no audio, silence
  SDL_AudioDeviceID dev = 0;  // the open device; 0 when nothing plays
  Uint8* wav = nullptr;       // the file's samples (SDL_LoadWAV)
  Uint32 wavLen = 0;
  Uint32 ahead = 0;  // bytes to keep queued
  std::unique_ptr<QTimer> refill;
  std::u16string playing;
  const Sdl* sdl = nullptr;  // set while audioUp
};

Player& P() {
  static Player p;
  return p;
}

bool AudioUp() {
  Player& p = P();
  if (p.audioUp) return true;
  if (p.audioFailed) return false;
  const Sdl* sdl = LoadSdl();
  // The program handles its own signals; SDL must not install handlers.
  if (sdl) sdl->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (!sdl || sdl->InitSubSystem(SDL_INIT_AUDIO) != 0) {
    p.audioFailed = true;
    return false;
  }
  p.sdl = sdl;
  p.audioUp = true;
  return true;
}

// Keeps at least `ahead` bytes queued by adding whole copies of the file.
void Refill() {
  Player& p = P();
  if (!p.dev || !p.wav || p.wavLen == 0) return;
  while (p.sdl->GetQueuedAudioSize(p.dev) < p.ahead) {
    if (p.sdl->QueueAudio(p.dev, p.wav, p.wavLen) != 0) break;
  }
}

void CloseDevice() {
  Player& p = P();
  if (p.refill) p.refill->stop();
  if (p.dev) {
    p.sdl->ClearQueuedAudio(p.dev);
    p.sdl->CloseAudioDevice(p.dev);
    p.dev = 0;
  }
  if (p.wav) {
    p.sdl->FreeWAV(p.wav);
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
  if (!p.sdl->LoadWAV_RW(p.sdl->RWFromFile(path.c_str(), "rb"), 1, &spec, &p.wav, &p.wavLen)) return;
  const Uint32 frameBytes = SDL_AUDIO_BITSIZE(spec.format) / 8 * std::max<Uint32>(spec.channels, 1);
  if (p.wavLen < frameBytes || frameBytes == 0) {
    CloseDevice();
    return;
  }
  spec.callback = nullptr;  // queued, not pulled
  spec.samples = kDeviceFrames;
  p.dev = p.sdl->OpenAudioDevice(nullptr, 0, &spec, nullptr, 0);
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
  p.sdl->PauseAudioDevice(p.dev, 0);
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
  if (p.audioUp) p.sdl->QuitSubSystem(SDL_INIT_AUDIO);
  p.audioUp = false;
  p.audioFailed = false;
}
