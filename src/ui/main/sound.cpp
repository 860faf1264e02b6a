#include "ui/main/sound.h"

#include <filesystem>
#include <memory>

#include "core/base/strutil.h"

#ifdef MORVAK_HAVE_MULTIMEDIA
#include <QSoundEffect>
#include <QUrl>
#endif

namespace {
std::u16string g_playing;
#ifdef MORVAK_HAVE_MULTIMEDIA
std::unique_ptr<QSoundEffect>& Effect() {
  static std::unique_ptr<QSoundEffect> e;
  return e;
}
#endif
}  // namespace

bool PlaySoundLoop(const std::u16string& path) {
  StopSound();
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(ToUtf8(path), ec)) return false;
  g_playing = path;
#ifdef MORVAK_HAVE_MULTIMEDIA
  auto& e = Effect();
  if (!e) e = std::make_unique<QSoundEffect>();
  e->setSource(QUrl::fromLocalFile(QString::fromStdString(ToUtf8(path))));
  e->setLoopCount(QSoundEffect::Infinite);
  e->play();
#endif
  return true;
}

void StopSound() {
  g_playing.clear();
#ifdef MORVAK_HAVE_MULTIMEDIA
  if (auto& e = Effect()) e->stop();
#endif
}

std::u16string PlayingSound() { return g_playing; }
