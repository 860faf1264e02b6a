// A library a test preloads into the real program (LD_PRELOAD) to see
// whether the program ends while threads that Qt ended are still on their
// way out of the process. Every thread that names itself (Qt names each
// thread it starts, through prctl) takes a second longer on its way out once
// its code has ended, as a thread of a busy machine may when it is not
// scheduled. The file named by MORVAK_THREAD_PROBE gets a line
// "named NAME" for each such thread as it starts, and when the process ends
// "gone N leaving M: NAME,NAME": how many had gone and which were still on
// their way out.
#include <dlfcn.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kMaxThreads = 256;
constexpr size_t kNameSize = 16;  // as the system keeps thread names

pthread_key_t g_key;  // set in each named thread, for OnThreadEnd
thread_local char t_name[kNameSize];
pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
int g_gone = 0;
// The names of the threads on their way out; empty slots are free.
char g_leaving[kMaxThreads][kNameSize];

void Append(const char* line) {
  const char* path = std::getenv("MORVAK_THREAD_PROBE");
  if (!path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fputs(line, f);
    std::fclose(f);
  }
}

// Runs among the thread's last steps, beside those of Qt's own clean-up.
void OnThreadEnd(void*) {
  int slot = -1;
  pthread_mutex_lock(&g_lock);
  for (int i = 0; i < kMaxThreads && slot < 0; ++i)
    if (!g_leaving[i][0]) slot = i;
  if (slot >= 0) std::memcpy(g_leaving[slot], t_name, kNameSize);
  pthread_mutex_unlock(&g_lock);
  // A fixed hold on purpose: the thread being slow to leave is what the
  // probe makes happen; nothing is awaited here.
  usleep(1000 * 1000);
  pthread_mutex_lock(&g_lock);
  if (slot >= 0) g_leaving[slot][0] = 0;
  ++g_gone;
  pthread_mutex_unlock(&g_lock);
}

__attribute__((constructor)) void Load() { pthread_key_create(&g_key, OnThreadEnd); }

__attribute__((destructor)) void Unload() {
  char line[64 + kMaxThreads * kNameSize];
  pthread_mutex_lock(&g_lock);
  int leaving = 0;
  char list[kMaxThreads * kNameSize] = "";
  for (int i = 0; i < kMaxThreads; ++i) {
    if (!g_leaving[i][0]) continue;
    if (leaving++) std::strcat(list, ",");
    std::strcat(list, g_leaving[i]);
  }
  std::snprintf(line, sizeof line, "gone %d leaving %d: %s\n", g_gone, leaving, list);
  pthread_mutex_unlock(&g_lock);
  Append(line);
}

}  // namespace

extern "C" int prctl(int option, ...) {
  va_list ap;
  va_start(ap, option);
  const unsigned long a2 = va_arg(ap, unsigned long), a3 = va_arg(ap, unsigned long),
                      a4 = va_arg(ap, unsigned long), a5 = va_arg(ap, unsigned long);
  va_end(ap);
  if (option == PR_SET_NAME) {
    std::strncpy(t_name, reinterpret_cast<const char*>(a2), kNameSize - 1);
    pthread_setspecific(g_key, &g_key);
    char line[32];
    std::snprintf(line, sizeof line, "named %s\n", t_name);
    Append(line);
  }
  using Prctl = int (*)(int, unsigned long, unsigned long, unsigned long, unsigned long);
  static const Prctl next = reinterpret_cast<Prctl>(dlsym(RTLD_NEXT, "prctl"));
  return next(option, a2, a3, a4, a5);
}
