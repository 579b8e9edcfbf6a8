/*
 * Byte streams over a memory buffer, over a stdio FILE and over a read-only file mapping, plus one
 * shared routine that opens a file for reading. Memory and file streams both seek through
 * resolveSeek, so a target before the start or past the end raises OdError_InvalidIndex for both.
 * A memory stream either owns a vector that grows as it is written or views caller-owned bytes
 * read-only. Read-only file opens and mappings go through odOpenRegularFileForRead, which refuses
 * folders, pipes, sockets and devices before any byte is read.
 */
#include "OdStreamBuf.h"

#include "OdFileName.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
// Adds offset to a base chosen by whence, checking for overflow, and accepts targets in [0, len].
// With pos 10 and len 20, an offset of 10 from the current position gives 20 (the end, allowed),
// while -15 gives -5 and throws.
std::uint64_t resolveSeek(std::uint64_t pos, std::uint64_t len, std::int64_t offset, OdDb::FilerSeekType whence) {
  std::int64_t base = whence == OdDb::kSeekFromStart ? 0
                    : whence == OdDb::kSeekFromCurrent ? static_cast<std::int64_t>(pos)
                                                       : static_cast<std::int64_t>(len);
  std::int64_t target;
  if (__builtin_add_overflow(base, offset, &target) || target < 0 || static_cast<std::uint64_t>(target) > len)
    throw OdError_InvalidIndex("seek outside the stream");
  return static_cast<std::uint64_t>(target);
}
}  // namespace

std::vector<std::uint8_t> OdStreamBuf::readAll() {
  // If the position is already past the end, the min clamps the result to 0 instead of letting the
  // unsigned subtraction wrap around.
  std::uint64_t remaining = length() - std::min(length(), tell());
  std::vector<std::uint8_t> v(remaining);
  if (remaining) getBytes(v.data(), remaining);
  return v;
}

OdSmartPtr<OdMemoryStream> OdMemoryStream::createNew(std::vector<std::uint8_t> data) {
  auto s = odrxCreate<OdMemoryStream>();
  s->m_data = std::move(data);
  return s;
}

OdSmartPtr<OdMemoryStream> OdMemoryStream::createView(const void* data, std::size_t size) {
  auto s = odrxCreate<OdMemoryStream>();
  static const std::uint8_t kEmpty = 0;
  // A null pointer becomes an empty view of a static byte, so m_view is still set and putBytes
  // still rejects writes.
  s->m_view = data ? static_cast<const std::uint8_t*>(data) : &kEmpty;
  s->m_viewSize = data ? size : 0;
  return s;
}

std::uint64_t OdMemoryStream::seek(std::int64_t offset, OdDb::FilerSeekType whence) {
  m_pos = resolveSeek(m_pos, length(), offset, whence);
  return m_pos;
}

void OdMemoryStream::getBytes(void* buffer, std::uint64_t n) {
  std::uint64_t len = length();
  std::uint64_t avail = m_pos < len ? len - m_pos : 0;
  // A short read copies nothing, moves the position to the end and then throws.
  if (n > avail) {
    m_pos = len;
    throw OdError(eEndOfFile, "short read from memory stream");
  }
  if (n) std::memcpy(buffer, data() + m_pos, n);
  m_pos += n;
}

void OdMemoryStream::putBytes(const void* buffer, std::uint64_t n) {
  if (m_view) throw OdError(eNotApplicable, "memory view is read-only");
  // Writing at or past the end grows the vector: at position 3 of a 4-byte buffer, writing 5 bytes
  // leaves it 8 bytes long.
  if (m_pos + n > m_data.size()) m_data.resize(m_pos + n);
  if (n) std::memcpy(m_data.data() + m_pos, buffer, n);
  m_pos += n;
}

int odOpenRegularFileForRead(const OdString& path) {
  std::string p = path.toUtf8();
  // Non-blocking, so that opening a FIFO without a writer returns at once.
  int fd = ::open(odNativePath(p).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    int err = errno;
    // A missing file or a path component that is not a folder raises FileNotFound; any other error
    // raises CantOpenFile with the system's message.
    if (err == ENOENT || err == ENOTDIR) throw OdError_FileNotFound(p);
    throw OdError_CantOpenFile(p + ": " + std::strerror(err));
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    throw OdError_CantOpenFile(p + ": " + std::strerror(err));
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    const char* kind = S_ISDIR(st.st_mode)    ? "a folder"
                       : S_ISFIFO(st.st_mode) ? "a pipe (FIFO)"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                       : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                                                                      : "not a file";
    throw OdError_CantOpenFile(p + ": not a regular file (" + kind + ")");
  }
  int flags = ::fcntl(fd, F_GETFL);
  // Clears O_NONBLOCK after the type check so that later reads of the regular file behave
  // normally; a failing fcntl is ignored.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

OdFileStream::~OdFileStream() {
  if (m_file) std::fclose(m_file);
}

OdSmartPtr<OdFileStream> OdFileStream::open(const OdString& path, unsigned access, unsigned creation) {
  std::string p = path.toUtf8();
  bool write = (access & Oda::kFileWrite) != 0;
  // When neither access bit is set, the file is opened for reading.
  bool read = (access & Oda::kFileRead) != 0 || !write;
  const char* mode = "rb";
  const std::string native = odNativePath(p);
  if (write) {
    struct stat st;
    bool exists = ::stat(native.c_str(), &st) == 0;
    // kCreateNew fails if the file exists, and kTruncateExisting fails if it does not.
    // kOpenExisting keeps the contents (r+b). Any other value opens an existing file without
    // truncating it, or creates a new one.
    switch (creation) {
      case Oda::kCreateNew:
        if (exists) throw OdError_CantOpenFile(p);
        mode = read ? "w+b" : "wb";
        break;
      case Oda::kCreateAlways: mode = read ? "w+b" : "wb"; break;
      case Oda::kOpenExisting:
        if (!exists) throw OdError_FileNotFound(p);
        mode = "r+b";
        break;
      case Oda::kTruncateExisting:
        if (!exists) throw OdError_FileNotFound(p);
        mode = read ? "w+b" : "wb";
        break;
      default: mode = exists ? "r+b" : (read ? "w+b" : "wb"); break;
    }
  }
  std::FILE* f = nullptr;
  if (!write) {
    int fd = odOpenRegularFileForRead(path);
    // The descriptor is closed if fdopen fails, since no FILE then owns it.
    f = ::fdopen(fd, "rb");
    if (!f) ::close(fd);
  } else {
    f = std::fopen(native.c_str(), mode);
  }
  if (!f) throw OdError_CantOpenFile(p);
  OdSmartPtr<OdFileStream> s(new OdFileStream());
  s->m_file = f;
  s->m_path = path;
  s->m_writable = write;
  return s;
}

std::uint64_t OdFileStream::length() {
  if (!m_file) return 0;
  // Flushes buffered writes first so that the size from fstat includes them.
  std::fflush(m_file);
  struct stat st;
  if (::fstat(fileno(m_file), &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

std::uint64_t OdFileStream::tell() {
  if (!m_file) return 0;
  long long p = ftello(m_file);
  return p < 0 ? 0 : static_cast<std::uint64_t>(p);
}

std::uint64_t OdFileStream::seek(std::int64_t offset, OdDb::FilerSeekType whence) {
  if (!m_file) throw OdError(eNotApplicable, "stream closed");
  // Bounds come from the current length, so even a writable file cannot seek past its end.
  std::uint64_t target = resolveSeek(tell(), length(), offset, whence);
  if (fseeko(m_file, static_cast<off_t>(target), SEEK_SET) != 0) throw OdError(eFileAccessErr, m_path.toUtf8());
  return target;
}

void OdFileStream::getBytes(void* buffer, std::uint64_t n) {
  if (!m_file) throw OdError(eNotApplicable, "stream closed");
  if (n == 0) return;
  std::size_t got = std::fread(buffer, 1, n, m_file);
  // A short read throws eEndOfFile after the file position has already advanced by the bytes that
  // were read.
  if (got != n) throw OdError(eEndOfFile, m_path.toUtf8());
}

void OdFileStream::putBytes(const void* buffer, std::uint64_t n) {
  if (!m_file || !m_writable) throw OdError(eFileAccessErr, "stream not open for writing");
  if (n && std::fwrite(buffer, 1, n, m_file) != n) {
    // Falls back to EIO when errno is 0, so that the message never reads as success; the value is
    // kept for close to report.
    m_errno = errno ? errno : EIO;
    throw OdError(eFileWriteError, m_path.toUtf8() + ": " + std::strerror(m_errno));
  }
}

void OdFileStream::close() {
  if (!m_file) return;
  // Cleared so that a failing fflush leaves its own errno rather than a stale one; the first error
  // already recorded in m_errno wins.
  errno = 0;
  bool bad = std::fflush(m_file) != 0;
  if (bad && !m_errno) m_errno = errno;
  // EINVAL means the descriptor refers to something that cannot be synced, so it is not counted as
  // a failure.
  if (m_writable && ::fsync(fileno(m_file)) != 0 && errno != EINVAL) {
    bad = true;
    if (!m_errno) m_errno = errno;
  }
  if (std::fclose(m_file) != 0) {
    bad = true;
    if (!m_errno) m_errno = errno;
  }
  // Cleared before any throw so the destructor does not close the FILE a second time.
  m_file = nullptr;
  // Failures on a read-only stream are not reported.
  if (bad && m_writable) {
    if (!m_errno) m_errno = EIO;
    throw OdError(eFileWriteError, m_path.toUtf8() + ": " + std::strerror(m_errno));
  }
}

// Takes ownership of the FILE: the stream is marked writable and the destructor closes it.
OdSmartPtr<OdFileStream> OdFileStream::adopt(std::FILE* file, const OdString& path) {
  OdSmartPtr<OdFileStream> s(new OdFileStream());
  s->m_file = file;
  s->m_path = path;
  s->m_writable = true;
  return s;
}

OdMappedFile::~OdMappedFile() {
  // Only a mapping is unmapped; the fallback copy is a vector that frees itself.
  if (m_mapped && m_data) ::munmap(const_cast<std::uint8_t*>(m_data), m_size);
}

void OdMappedFile::open(const OdString& path) {
  std::string p = path.toUtf8();
  int fd = odOpenRegularFileForRead(path);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    throw OdError_CantOpenFile(p);
  }
  m_size = static_cast<std::size_t>(st.st_size);
  // An empty file is not mapped: its data points at the empty copy and the descriptor is closed at
  // once.
  if (m_size == 0) {
    ::close(fd);
    m_data = m_copy.data();
    return;
  }
  void* addr = ::mmap(nullptr, m_size, PROT_READ, MAP_PRIVATE, fd, 0);
  // The mapping stays valid after the descriptor is closed, so it is closed straight away.
  if (addr != MAP_FAILED) {
    m_data = static_cast<const std::uint8_t*>(addr);
    m_mapped = true;
    ::madvise(addr, m_size, MADV_SEQUENTIAL);
    ::close(fd);
    return;
  }
  // Not mappable (a pipe, an odd file system): read it instead.
  m_copy.resize(m_size);
  std::size_t off = 0;
  // Loops because read may return fewer bytes than asked; a zero return (the file shrank) or an
  // error raises eEndOfFile.
  while (off < m_size) {
    ssize_t k = ::read(fd, m_copy.data() + off, m_size - off);
    if (k <= 0) { ::close(fd); throw OdError(eEndOfFile, p); }
    off += static_cast<std::size_t>(k);
  }
  ::close(fd);
  m_data = m_copy.data();
}
