// DrvSound.wav: a soft two-tone chime, 16-bit PCM mono at 44.1 kHz.
#include <QDir>
#include <QFile>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "skintable.h"

namespace {

// Writes v little-endian, low byte first, as the WAV header and samples require.
void Put16(QByteArray& b, uint16_t v) {
  b.append(char(v & 0xFF));
  b.append(char(v >> 8));
}
void Put32(QByteArray& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xFF));
}

// Synthesizes 1.1 s of samples (n = 44100 * 1.1 = 48510), each the sum of two decaying tones, then
// prepends a 44-byte RIFF/WAVE header.
QByteArray Chime() {
  constexpr int kRate = 44100;
  constexpr double kSeconds = 1.1;
  const int n = int(kRate * kSeconds);
  struct Tone {
    double freq, start, decay, level;
  } tones[] = {{880.0, 0.0, 3.2, 0.30}, {1318.51, 0.16, 2.6, 0.24}};
  QByteArray pcm;
  pcm.reserve(n * 2);
  for (int i = 0; i < n; ++i) {
    const double t = double(i) / kRate;
    double v = 0;
    for (const Tone& tone : tones) {
      const double u = t - tone.start;
      // The second tone starts 0.16 s in; before then it adds nothing.
      if (u < 0) continue;
      // A 6 ms linear attack avoids a click at each tone's onset; at u = 3 ms attack is 0.5.
      const double attack = std::min(1.0, u / 0.006);
      const double env = attack * std::exp(-tone.decay * u);
      // A touch of the octave makes it a chime rather than a beep.
      v += tone.level * env * (std::sin(2 * M_PI * tone.freq * u) + 0.18 * std::sin(4 * M_PI * tone.freq * u));
    }
    const double fade = std::min(1.0, (kSeconds - t) / 0.05);  // no click at the end
    // Clamping to [-1, 1] keeps the scaled sample within int16 range before the narrowing cast.
    const int s = int(std::lround(std::clamp(v * fade, -1.0, 1.0) * 32767));
    Put16(pcm, uint16_t(int16_t(s)));
  }
  QByteArray wav;
  wav.append("RIFF");
  // The RIFF size counts everything after these 8 bytes: the 36 remaining header bytes plus the
  // samples.
  Put32(wav, uint32_t(36 + pcm.size()));
  wav.append("WAVEfmt ");
  Put32(wav, 16);
  Put16(wav, 1);  // PCM
  Put16(wav, 1);  // mono
  Put32(wav, kRate);
  // Byte rate is rate times 2, the bytes per mono 16-bit sample frame.
  Put32(wav, kRate * 2);
  Put16(wav, 2);
  Put16(wav, 16);
  wav.append("data");
  Put32(wav, uint32_t(pcm.size()));
  wav.append(pcm);
  return wav;
}

SkinFileGroup sound([](const std::string& root) {
  QFile f(QDir(QString::fromStdString(root)).filePath(QStringLiteral("DrvSound.wav")));
  const QByteArray data = Chime();
  // A failed open or a short write both return false.
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size()) {
    std::fprintf(stderr, "skinpaint: cannot write %s\n", qPrintable(f.fileName()));
    return false;
  }
  return true;
});

}  // namespace
