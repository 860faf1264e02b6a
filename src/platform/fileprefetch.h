// Work on files done ahead on worker threads: start-up reads and decodes the
// files it is about to need (pictures, macro files) while it waits for the
// devices. A FilePrefetch lists its files on a worker, then its workers load
// them in list order; the thread that needs a file asks Take with the file's
// status as it found it, and gets the prefetched result only when the file is
// still the one that was loaded: same device, inode, size, modification and
// change time, both before and after the load. A file asked for before a
// worker reached it is left to the asker (Take says false), so asking never
// waits for more than the one file in a worker's hands. TakeOnce hands the
// result over and frees what held it, for an asker that asks once: the memory
// the workers filled is used again by what the asker keeps.
//
// The owner creates and destroys it on one thread; Take may be called from
// any thread while it lives. The destructor stops the workers after the file
// in hand and joins them.
#pragma once
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace folders {

// What identifies a file's content for a prefetch.
struct FileStamp {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtim{}, ctim{};

  static FileStamp Of(const struct stat& st) { return {st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim}; }
  bool operator==(const FileStamp& o) const {
    return dev == o.dev && ino == o.ino && size == o.size && mtim.tv_sec == o.mtim.tv_sec &&
           mtim.tv_nsec == o.mtim.tv_nsec && ctim.tv_sec == o.ctim.tv_sec && ctim.tv_nsec == o.ctim.tv_nsec;
  }
};

// The stamp of the regular file at `path` (followed when it is a symbolic
// link, or not); false for anything else.
inline bool StampOf(const std::string& path, bool followLinks, FileStamp* stamp) {
  struct stat st{};
  if ((followLinks ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0 || !S_ISREG(st.st_mode)) return false;
  *stamp = FileStamp::Of(st);
  return true;
}

template <class Result>
class FilePrefetch {
 public:
  // Names the files, in the order they will likely be asked for.
  using List = std::function<std::vector<std::string>()>;
  // Makes a file's result; false when the file gives none.
  using Load = std::function<bool(const std::string& path, Result* out)>;

  FilePrefetch(List list, Load load, unsigned workers, bool followLinks) : m_s(std::make_shared<State>()) {
    m_s->load = std::move(load);
    m_s->follow = followLinks;
    m_lister = std::thread([s = m_s, list = std::move(list), workers] {
      s->Publish(list());
      std::vector<std::thread> more;
      for (unsigned i = 1; i < workers; ++i) more.emplace_back([s] { s->Work(); });
      s->Work();
      for (std::thread& t : more) t.join();
    });
  }
  ~FilePrefetch() {
    m_s->stop = true;
    m_lister.join();
  }
  FilePrefetch(const FilePrefetch&) = delete;
  FilePrefetch& operator=(const FilePrefetch&) = delete;

  // The result for the file with status `st` (as the asker found it).
  bool Take(const struct stat& st, Result* out) { return m_s->Take(FileStamp::Of(st), out, false); }
  // The same, and the file's result leaves the prefetch: a later ask gets none.
  bool TakeOnce(const struct stat& st, Result* out) { return m_s->Take(FileStamp::Of(st), out, true); }

 private:
  enum class Step { Queued, Loading, Done };
  struct Entry {
    std::string path;
    Step step = Step::Queued;
    bool valid = false;  // `result` is that of the file `stamp` names
    FileStamp stamp;
    std::unique_ptr<Result> result;
  };

  struct State {
    Load load;
    bool follow = true;
    std::atomic<bool> stop{false};
    std::mutex m;
    std::condition_variable changed;
    bool listed = false;
    std::vector<Entry> entries;
    std::map<std::pair<dev_t, ino_t>, size_t> byFile;
    size_t next = 0;

    void Publish(std::vector<std::string> paths) {
      std::vector<Entry> entries;
      entries.reserve(paths.size());
      std::map<std::pair<dev_t, ino_t>, size_t> byFile;
      for (std::string& path : paths) {
        FileStamp stamp;
        if (!StampOf(path, follow, &stamp) || !byFile.emplace(std::make_pair(stamp.dev, stamp.ino), entries.size()).second)
          continue;
        entries.emplace_back();
        entries.back().path = std::move(path);
      }
      {
        std::lock_guard<std::mutex> lock(m);
        this->entries = std::move(entries);
        this->byFile = std::move(byFile);
        listed = true;
      }
      changed.notify_all();
    }

    void Work() {
      for (;;) {
        std::unique_lock<std::mutex> lock(m);
        while (next < entries.size() && entries[next].step != Step::Queued) ++next;
        if (stop || next >= entries.size()) return;
        Entry& e = entries[next++];
        e.step = Step::Loading;
        const std::string path = e.path;
        lock.unlock();

        FileStamp before, after;
        auto result = std::make_unique<Result>();
        bool valid = StampOf(path, follow, &before) && load(path, result.get());
        valid = valid && StampOf(path, follow, &after) && after == before;

        lock.lock();
        e.valid = valid;
        e.stamp = before;
        if (valid) e.result = std::move(result);
        e.step = Step::Done;
        lock.unlock();
        changed.notify_all();
      }
    }

    bool Take(const FileStamp& stamp, Result* out, bool once) {
      std::unique_ptr<Result> handed;
      {
        std::unique_lock<std::mutex> lock(m);
        changed.wait(lock, [&] { return listed || stop; });
        const auto found = byFile.find(std::make_pair(stamp.dev, stamp.ino));
        if (found == byFile.end()) return false;
        Entry& e = entries[found->second];
        if (e.step == Step::Queued) {
          e.step = Step::Done;  // the asker reads it; no worker will
          return false;
        }
        changed.wait(lock, [&] { return e.step == Step::Done; });
        if (!e.valid || !(e.stamp == stamp)) return false;
        if (!once) {
          *out = *e.result;
          return true;
        }
        e.valid = false;
        handed = std::move(e.result);
      }
      *out = std::move(*handed);
      return true;
    }
  };

  std::shared_ptr<State> m_s;
  std::thread m_lister;
};

}  // namespace folders
