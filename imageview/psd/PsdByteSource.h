#pragma once
// The bytes a PSD file is decoded from: a file or a block of memory.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

class CPsdByteSource {
 public:
  virtual ~CPsdByteSource() = default;
  // Reads up to n bytes; fewer only at the end of the data. Returns the count read.
  virtual std::size_t read(void* buffer, std::size_t n) = 0;
  // Moves forward up to n bytes; returns how far it moved.
  virtual std::uint64_t skip(std::uint64_t n) = 0;
  // Bytes still to be read; every allocation of the decoder is bounded by it.
  virtual std::uint64_t remaining() const = 0;
  bool atEnd() const { return remaining() == 0; }
};

class CPsdMemorySource : public CPsdByteSource {
 public:
  // The bytes are not copied and must outlive the source.
  CPsdMemorySource(const void* data, std::size_t size)
      : m_data(static_cast<const std::uint8_t*>(data)), m_size(data ? size : 0) {}
  std::size_t read(void* buffer, std::size_t n) override;
  std::uint64_t skip(std::uint64_t n) override;
  std::uint64_t remaining() const override { return m_size - m_pos; }

 private:
  const std::uint8_t* m_data;
  std::size_t m_size;
  std::size_t m_pos = 0;
};

class CPsdFileSource : public CPsdByteSource {
 public:
  CPsdFileSource() = default;
  CPsdFileSource(const CPsdFileSource&) = delete;
  CPsdFileSource& operator=(const CPsdFileSource&) = delete;
  ~CPsdFileSource() override { close(); }
  // Opens a regular file (UTF-8 path) for reading its bytes untranslated.
  bool open(const std::string& path);
  void close();
  std::size_t read(void* buffer, std::size_t n) override;
  std::uint64_t skip(std::uint64_t n) override;
  std::uint64_t remaining() const override { return m_size - m_pos; }

 private:
  std::FILE* m_file = nullptr;
  std::uint64_t m_size = 0;
  std::uint64_t m_pos = 0;
};
