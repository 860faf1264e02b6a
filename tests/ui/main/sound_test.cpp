// The profile sound through SDL's audio. The disk driver writes every sample
// the device plays to a file, so the test sees what a listener would hear.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/strutil.h"
#include "support/tempdir.h"
#include "support/waituntil.h"
#include "ui/main/sound.h"

namespace {

// A 16-bit mono PCM WAV file.
std::string Wav(const std::vector<int16_t>& samples, uint32_t rate) {
  auto u32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
  auto u16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
  const uint32_t bytes = uint32_t(samples.size() * 2);
  std::string w = "RIFF" + u32(36 + bytes) + "WAVE" + "fmt " + u32(16) + u16(1) + u16(1) + u32(rate) +
                  u32(rate * 2) + u16(2) + u16(16) + "data" + u32(bytes);
  for (int16_t s : samples) w += u16(uint16_t(s));
  return w;
}

class ProfileSound : public ::testing::Test {
 protected:
  void SetUp() override { ShutdownSound(); }
  void TearDown() override {
    ShutdownSound();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("SDL_DISKAUDIOFILE");
  }
  void UseDriver(const char* driver) {
    setenv("SDL_AUDIODRIVER", driver, 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  }
  uintmax_t Written() {
    std::error_code ec;
    const uintmax_t n = std::filesystem::file_size(out, ec);
    return ec ? 0 : n;
  }
  // Runs the event loop (the refill timer) for `ms`. Only where nothing may
  // play over a span of time: time itself is under test there, and a slow
  // machine only makes the span hold fewer timer ticks.
  static void PumpFor(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  TempDir dir;
  const std::string out = dir.file("played.raw");
};

TEST_F(ProfileSound, TheFilesSamplesLoopUntilStopped) {
  // 0.1 s of a ramp that is nowhere silent.
  std::vector<int16_t> samples(1600);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(100 + 13 * i);
  const std::string wav = Wav(samples, 16000);
  const std::string data = wav.substr(44);
  const std::string path = dir.write("loop.wav", wav);
  UseDriver("disk");

  ASSERT_TRUE(PlaySoundLoop(FromUtf8(path)));
  EXPECT_EQ(ToUtf8(PlayingSound()), path);
  ASSERT_WAIT_UNTIL(Written() >= 4 * data.size(), "four copies of the file's samples have played") << Written()
                                                                                                   << " bytes played";
  StopSound();
  EXPECT_TRUE(PlayingSound().empty());
  const uintmax_t atStop = Written();
  PumpFor(300);  // longer than the refill timer's period
  EXPECT_EQ(Written(), atStop) << "nothing plays after the stop";

  // What the device played: the file's samples, one copy after the other.
  const std::string played = dir.read("played.raw");
  const size_t start = played.find(data.substr(0, 64));
  ASSERT_NE(start, std::string::npos) << "the file's samples were not played";
  size_t copies = 0;
  for (size_t at = start; at + data.size() <= played.size(); at += data.size()) {
    ASSERT_EQ(played.compare(at, data.size(), data), 0) << "copy " << copies << " differs";
    ++copies;
  }
  EXPECT_GE(copies, 3u);
}

TEST_F(ProfileSound, NoAudioDeviceOrAnUnreadableFileIsSilence) {
  const std::string path = dir.write("short.wav", Wav(std::vector<int16_t>(800, 500), 8000));
  UseDriver("no-such-driver");
  EXPECT_TRUE(PlaySoundLoop(FromUtf8(path)));
  PumpFor(50);  // the loop would run meanwhile: nothing plays and nothing fails
  StopSound();

  ShutdownSound();
  UseDriver("disk");
  const std::string bad = dir.write("bad.wav", "RIFF not a wave");
  EXPECT_TRUE(PlaySoundLoop(FromUtf8(bad)));
  PumpFor(100);  // nothing plays over a span of time
  EXPECT_EQ(Written(), 0u);
  StopSound();
  EXPECT_FALSE(PlaySoundLoop(FromUtf8(dir.file("missing.wav"))));
  EXPECT_TRUE(PlayingSound().empty());
}

}  // namespace
