#pragma once
// Group/value pairs of a text DXF file, as the benchmarks generate their drawings.
#include <cstdio>
#include <string>

class BenchDxfWriter {
 public:
  explicit BenchDxfWriter(std::FILE* f) : m_f(f) {}
  void pair(int code, const char* value) { std::fprintf(m_f, "%3d\n%s\n", code, value); }
  void pair(int code, const std::string& value) { pair(code, value.c_str()); }
  void num(int code, double v) { std::fprintf(m_f, "%3d\n%.15g\n", code, v); }
  void integer(int code, long v) { std::fprintf(m_f, "%3d\n%6ld\n", code, v); }
  void handle(int code, unsigned long h) { std::fprintf(m_f, "%3d\n%lX\n", code, h); }
  long size() { return std::ftell(m_f); }

 private:
  std::FILE* m_f;
};
