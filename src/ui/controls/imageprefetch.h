// Start-up's picture prefetch. While the main window is being built, the
// pictures of the skin folders are decoded on worker threads (start-up spends
// most of that time waiting for the devices), and LoadImageFile takes a
// decoded picture instead of decoding its file again, as long as the file is
// still the one that was decoded (folders::FilePrefetch). A picture asked for
// before a worker reached it is decoded by the asking thread, as without a
// prefetch.
//
// One prefetch is in use at a time: the CImagePrefetch made last, on the
// user-interface thread; its end drops the pictures. TakePrefetchedImage may
// be called from any thread.
#pragma once
#include <QImage>
#include <memory>
#include <string>
#include <vector>

namespace folders {
template <class Result>
class FilePrefetch;
}

class CImagePrefetch {
 public:
  // Decodes the .png and .skn files of each folder (ending in '/') and of its
  // direct sub-folders, the largest first.
  explicit CImagePrefetch(const std::vector<std::string>& folders);
  ~CImagePrefetch();
  CImagePrefetch(const CImagePrefetch&) = delete;
  CImagePrefetch& operator=(const CImagePrefetch&) = delete;

 private:
  std::shared_ptr<folders::FilePrefetch<QImage>> m_prefetch;
};

// The folders start-up takes pictures from: the skin in use and the
// program's own skins folder.
std::vector<std::string> StartupImageFolders();

// The picture of `path` decoded by the running prefetch; false when there is
// no prefetch, the file was not among its files, or it changed since.
bool TakePrefetchedImage(const std::string& path, QImage* image);

// The picture of a file as LoadImageFile gives it: null (width 0) when the
// file cannot be read as a picture.
QImage DecodeImageFile(const std::string& path);
