#include "ui/controls/imageprefetch.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <cctype>
#include <mutex>
#include <thread>
#include <utility>

#include "core/app/gvar.h"
#include "core/config/langskin.h"
#include "platform/fileprefetch.h"
#include "ui/controls/skin.h"

namespace {

// Bounds of one prefetch, so that a skin folder of unexpected size costs no
// more than a few decoded screens.
constexpr size_t kMaxFiles = 512;
constexpr long long kMaxBytes = 32LL << 20;
constexpr unsigned kMaxWorkers = 4;

using Prefetch = folders::FilePrefetch<QImage>;

std::mutex g_lock;  // guards g_prefetch
std::shared_ptr<Prefetch> g_prefetch;  // the running one, owned by a CImagePrefetch

// Pictures: .png, and the lighting masks' .skn (PNG under another name).
bool IsPictureName(const std::string& name) {
  if (name.size() <= 4) return false;
  std::string suffix = name.substr(name.size() - 4);
  for (char& c : suffix) c = char(std::tolower(static_cast<unsigned char>(c)));
  return suffix == ".png" || suffix == ".skn";
}

// The regular picture files of `folder` with their sizes and, when
// `descend`, those of its direct sub-folders.
void ListPictures(const std::string& folder, bool descend, std::vector<std::pair<std::string, off_t>>& out) {
  DIR* d = opendir(folder.c_str());
  if (!d) return;
  std::vector<std::string> subFolders;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name.empty() || name[0] == '.') continue;
    const std::string path = folder + name;
    struct stat st{};
    if (stat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (descend) subFolders.push_back(path + "/");
    } else if (S_ISREG(st.st_mode) && IsPictureName(name)) {
      out.emplace_back(path, st.st_size);
    }
  }
  closedir(d);
  for (const std::string& sub : subFolders) ListPictures(sub, false, out);
}

// The pictures of the folders, the largest first (they take longest), within
// the bounds.
std::vector<std::string> ListFolders(const std::vector<std::string>& folders) {
  std::vector<std::pair<std::string, off_t>> files;
  for (const std::string& folder : folders) ListPictures(folder, true, files);
  std::stable_sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<std::string> paths;
  long long bytes = 0;
  for (auto& [path, size] : files) {
    if (paths.size() >= kMaxFiles || bytes + size > kMaxBytes) break;
    bytes += size;
    paths.push_back(std::move(path));
  }
  return paths;
}

}  // namespace

QImage DecodeImageFile(const std::string& path) {
  QImage img;
  if (!path.empty() && img.load(QString::fromStdString(path)) && img.width() > 0) return img;
  return QImage();
}

std::vector<std::string> StartupImageFolders() {
  return {GetSkinFolder(), ResolveSkinPath(g_szModuleDir, "skins") + "/"};
}

CImagePrefetch::CImagePrefetch(const std::vector<std::string>& folders) {
  const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxWorkers);
  m_prefetch = std::make_shared<Prefetch>([folders] { return ListFolders(folders); },
                                          [](const std::string& path, QImage* out) {
                                            *out = DecodeImageFile(path);
                                            return true;
                                          },
                                          workers, true);
  std::lock_guard<std::mutex> lock(g_lock);
  g_prefetch = m_prefetch;
}

CImagePrefetch::~CImagePrefetch() {
  std::lock_guard<std::mutex> lock(g_lock);
  if (g_prefetch == m_prefetch) g_prefetch.reset();
}

bool TakePrefetchedImage(const std::string& path, QImage* image) {
  std::shared_ptr<Prefetch> p;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    p = g_prefetch;
  }
  struct stat st{};
  if (!p || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return p->Take(st, image);
}
