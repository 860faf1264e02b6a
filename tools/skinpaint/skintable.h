// The table of images the painter draws: one entry per file, with its size
// and the function that draws it. Each group of images adds its entries
// with a SkinGroup at namespace scope.
#pragma once
#include <QImage>
#include <QPainter>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

struct SkinImage {
  std::string file;  // relative to the program folder, '/' between folders
  int width;
  int height;
  std::function<void(QPainter&, const QRect&)> paint;
};

std::vector<SkinImage>& SkinTable();

struct SkinGroup {
  SkinGroup(std::initializer_list<SkinImage> images);
};

// Files that are not images (the icon, the sound) are written by the group
// that owns them.
using SkinWriter = std::function<bool(const std::string& programDir)>;
std::vector<SkinWriter>& SkinWriters();
struct SkinFileGroup {
  explicit SkinFileGroup(SkinWriter w);
};

// The configurations (cfg.ini) given on the command line after the program
// folder: pictures drawn from a configured layout read them.
std::vector<std::string>& SkinConfigs();
