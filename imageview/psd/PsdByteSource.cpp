#include "PsdByteSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

std::size_t CPsdMemorySource::read(void* buffer, std::size_t n) {
  std::size_t k = std::min<std::size_t>(n, m_size - m_pos);
  if (k) std::memcpy(buffer, m_data + m_pos, k);
  m_pos += k;
  return k;
}

std::uint64_t CPsdMemorySource::skip(std::uint64_t n) {
  std::uint64_t k = std::min<std::uint64_t>(n, m_size - m_pos);
  m_pos += static_cast<std::size_t>(k);
  return k;
}

bool CPsdFileSource::open(const std::string& path) {
  close();
  // Non-blocking open: a FIFO without a writer must not hang us before the check below.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st;
  // A folder, a FIFO or a device has no fixed length to bound the reads by.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    ::close(fd);
    return false;
  }
  m_file = f;
  m_size = static_cast<std::uint64_t>(st.st_size);
  m_pos = 0;
  return true;
}

void CPsdFileSource::close() {
  if (m_file) std::fclose(m_file);
  m_file = nullptr;
  m_size = m_pos = 0;
}

std::size_t CPsdFileSource::read(void* buffer, std::size_t n) {
  if (!m_file) return 0;
  std::size_t k = std::min<std::uint64_t>(n, m_size - m_pos);
  k = k ? std::fread(buffer, 1, k, m_file) : 0;
  m_pos += k;
  // A file that shrank under us ends here.
  if (k < n && m_pos < m_size) m_size = m_pos;
  return k;
}

std::uint64_t CPsdFileSource::skip(std::uint64_t n) {
  if (!m_file) return 0;
  std::uint64_t k = std::min<std::uint64_t>(n, m_size - m_pos);
  if (k && ::fseeko(m_file, static_cast<off_t>(m_pos + k), SEEK_SET) != 0) {
    m_size = m_pos;
    return 0;
  }
  m_pos += k;
  return k;
}
