// Writing a file so that its target is either the old file or the whole new one, and no
// temporary file stays behind: the data goes to an unnamed file in the target's folder,
// linked in under a name only once it is complete and on disk. Where the file system has
// no unnamed files, a named temporary stands in; it is removed when the writer fails and
// when a signal that ends the process arrives while it exists. A temporary that a killed
// process could not remove goes at the next write of the same file.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>

#include "OdStreamBuf.h"
#include "OdFileName.h"

namespace {

std::atomic<bool> g_namedOnly{false};

// Why a write failed, in the words a user understands.
std::string writeFailure(int err) {
  switch (err) {
    case ENOENT: case ENOTDIR: return "folder missing";
    case EACCES: case EPERM: return "permission denied";
    case ENOSPC: case EDQUOT: return "disk full";
    case EROFS: return "read-only file system";
    case EISDIR: return "is a folder";
    default: return err ? std::strerror(err) : "write failed";
  }
}

// The file a path names after following symbolic links, so that writing through a link
// replaces the file it points to and keeps the link (a dangling link names a file to create).
std::string followLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4095) + 1, '\0');
    ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= buf.size()) return path;
    buf.resize(static_cast<std::size_t>(n));
    if (buf[0] != '/') {
      std::size_t slash = path.rfind('/');
      buf = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + buf;
    }
    path = std::move(buf);
  }
  return path;
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// "<target>.~<pid>.<random>.tmp": the process that writes it is in the name.
std::string temporaryName(const std::string& target) {
  static std::random_device rd;
  return target + ".~" + std::to_string(::getpid()) + "." + std::to_string(rd() % 1000000) + ".tmp";
}

// Removes the temporaries of target that processes no longer running left (killed in the
// instant between naming an unnamed file and renaming it, or while writing a named one).
void removeStaleTemporaries(const std::string& target, const std::string& folder) {
  const std::size_t slash = target.rfind('/');
  const std::string prefix = (slash == std::string::npos ? target : target.substr(slash + 1)) + ".~";
  DIR* d = ::opendir(folder.c_str());
  if (!d) return;
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - 4, 4, ".tmp") != 0)
      continue;
    char* end = nullptr;
    const long pid = std::strtol(name.c_str() + prefix.size(), &end, 10);
    if (pid <= 0 || *end != '.' || pid == ::getpid()) continue;
    if (::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH) ::unlinkat(::dirfd(d), name.c_str(), 0);
  }
  ::closedir(d);
}

// ---- removal of named temporaries when a signal ends the process

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};
constexpr std::size_t kSignalCount = sizeof kSignals / sizeof kSignals[0];
constexpr std::size_t kSlots = 32;
std::atomic<const char*> g_temporaries[kSlots];
std::mutex g_handlersMutex;
int g_handlerUsers = 0;
struct sigaction g_previous[kSignalCount];

extern "C" void onEndingSignal(int sig, siginfo_t* info, void* context) {
  std::size_t i = 0;
  while (i < kSignalCount && kSignals[i] != sig) ++i;
  if (i == kSignalCount) return;
  const struct sigaction& prev = g_previous[i];
  // A handler of the program's own decides what the signal does; the process goes on.
  if (prev.sa_flags & SA_SIGINFO) {
    if (prev.sa_sigaction) prev.sa_sigaction(sig, info, context);
    return;
  }
  if (prev.sa_handler == SIG_IGN) return;
  if (prev.sa_handler != SIG_DFL) {
    prev.sa_handler(sig);
    return;
  }
  // The signal ends the process: the temporaries go first.
  for (auto& t : g_temporaries)
    if (const char* p = t.load()) ::unlink(p);
  struct sigaction dfl{};
  dfl.sa_handler = SIG_DFL;
  ::sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  ::raise(sig);
}

// Registers a named temporary for removal by the handler while it lives.
class TemporaryGuard {
 public:
  TemporaryGuard() = default;
  TemporaryGuard(const TemporaryGuard&) = delete;
  TemporaryGuard& operator=(const TemporaryGuard&) = delete;
  ~TemporaryGuard() { forget(); }

  void watch(const std::string& path) {
    forget();
    m_path = path;
    {
      std::lock_guard<std::mutex> lock(g_handlersMutex);
      if (g_handlerUsers++ == 0) {
        struct sigaction sa{};
        sa.sa_sigaction = onEndingSignal;
        sa.sa_flags = SA_SIGINFO | SA_RESTART;
        ::sigemptyset(&sa.sa_mask);
        for (std::size_t i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &sa, &g_previous[i]);
      }
    }
    m_installed = true;
    for (std::size_t i = 0; i < kSlots; ++i) {
      const char* none = nullptr;
      if (g_temporaries[i].compare_exchange_strong(none, m_path.c_str())) {
        m_slot = static_cast<int>(i);
        break;
      }
    }
  }
  void forget() {
    if (m_slot >= 0) g_temporaries[m_slot].store(nullptr);
    m_slot = -1;
    if (!m_installed) return;
    m_installed = false;
    std::lock_guard<std::mutex> lock(g_handlersMutex);
    if (--g_handlerUsers == 0)
      for (std::size_t i = 0; i < kSignalCount; ++i) ::sigaction(kSignals[i], &g_previous[i], nullptr);
  }

 private:
  std::string m_path;
  int m_slot = -1;
  bool m_installed = false;
};

// ---- unnamed files

// Whether an unnamed file can be given a name: through its descriptor's entry in /proc,
// or directly by a process allowed to.
bool canNameUnnamedFiles() {
  static const bool can = ::access("/proc/self/fd", X_OK) == 0;
  return can;
}

int linkUnnamed(int fd, const std::string& name) {
  if (::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  return ::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// Makes the rename itself last: the folder's entry is on disk too.
void syncFolder(const std::string& folder) {
  const int d = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (d < 0) return;
  ::fsync(d);  // (some file systems cannot: the file is in place all the same)
  ::close(d);
}

}  // namespace

void odAtomicWriteNamedTemporariesOnly(bool on) { g_namedOnly = on; }

void odWriteFileAtomically(const OdString& path, const std::function<void(OdStreamBuf&)>& writer) {
  const std::string shown = path.toUtf8();
  const std::string target = followLinks(odNativePath(shown));
  auto fail = [&](int err) { throw OdError(eFileWriteError, shown + ": " + writeFailure(err), err); };
  struct stat old;
  const bool replacing = ::stat(target.c_str(), &old) == 0;
  if (replacing && !S_ISREG(old.st_mode)) fail(S_ISDIR(old.st_mode) ? EISDIR : EINVAL);
  const std::string folder = folderOf(target);
  removeStaleTemporaries(target, folder);

  // The unnamed file, or else a named one watched for the signals that end the process.
  TemporaryGuard guard;
  std::string named;
  int fd = -1;
  if (!g_namedOnly && canNameUnnamedFiles()) {
    fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EISDIR && errno != EOPNOTSUPP && errno != EINVAL) fail(errno);
  }
  if (fd < 0) {
    for (int tries = 0; fd < 0 && tries < 20; ++tries) {
      named = temporaryName(target);
      guard.watch(named);
      fd = ::open(named.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0 && errno != EEXIST) fail(errno);
    }
    if (fd < 0) fail(EEXIST);
  }
  const bool unnamed = named.empty();
  // Unnamed: a second descriptor keeps the file after the stream closes its own.
  const int keep = unnamed ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
  auto drop = [&] {
    if (keep >= 0) ::close(keep);
    if (!unnamed) ::unlink(named.c_str());
  };
  if (unnamed && keep < 0) {
    const int err = errno;
    ::close(fd);
    fail(err);
  }
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    const int err = errno;
    ::close(fd);
    drop();
    fail(err);
  }
  OdSmartPtr<OdFileStream> s = OdFileStream::adopt(f, OdString::fromUtf8(unnamed ? target : named));
  try {
    writer(*s);
    s->close();  // flushed and on disk, or an error
  } catch (const OdError&) {
    const int err = s->errorNumber();
    s.release();
    drop();
    // Our own stream failed: say which file and why, not the temporary name.
    if (err) fail(err);
    throw;
  } catch (...) {
    s.release();
    drop();
    throw;
  }
  // The replaced file keeps its permissions, and its owner where we may give it.
  if (replacing) {
    const int on = unnamed ? keep : ::open(named.c_str(), O_RDONLY | O_CLOEXEC);
    if (on >= 0) {
      if (::fchown(on, old.st_uid, old.st_gid) != 0 && ::fchown(on, static_cast<uid_t>(-1), old.st_gid) != 0) {
        // Not ours to give: the file becomes the writer's, as any new file would.
      }
      ::fchmod(on, old.st_mode & 07777);
      if (!unnamed) ::close(on);
    }
  }
  if (unnamed) {
    // A new file takes its name at once; one that replaces another is linked in under a
    // temporary name (watched) and renamed over it.
    int err = replacing ? EEXIST : linkUnnamed(keep, target);
    if (err == EEXIST) {
      err = EEXIST;
      for (int tries = 0; err == EEXIST && tries < 20; ++tries) {
        named = temporaryName(target);
        guard.watch(named);
        err = linkUnnamed(keep, named);
      }
      if (err == 0 && ::rename(named.c_str(), target.c_str()) != 0) {
        err = errno;
        ::unlink(named.c_str());
      }
    }
    ::close(keep);
    if (err) fail(err);
  } else if (::rename(named.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(named.c_str());
    fail(err);
  }
  guard.forget();
  syncFolder(folder);
}
