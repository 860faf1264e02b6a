#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

// Standard error (where libwayland prints the protocol with WAYLAND_DEBUG,
// and Qt its warnings) goes to a file while the log is open; Text() reads
// what was printed so far.
class StderrLog {
 public:
  StderrLog() {
    char path[] = "/tmp/morvak-stderr-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return;
    m_path = path;
    std::fflush(stderr);
    m_saved = dup(2);
    dup2(fd, 2);
    close(fd);
  }
  ~StderrLog() {
    if (m_saved < 0) return;
    std::fflush(stderr);
    dup2(m_saved, 2);
    close(m_saved);
    unlink(m_path.c_str());
  }
  std::string Text() const {
    std::fflush(stderr);
    std::ifstream f(m_path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

 private:
  std::string m_path;
  int m_saved = -1;
};

}  // namespace testsupport
