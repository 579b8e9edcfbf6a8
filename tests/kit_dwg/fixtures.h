/*
 * Finds the DWG samples under ZARVIK_FIXTURES_DIR/drawings/dwg, lists them, reads them as bytes
 * and names them relative to that directory. DWG_FIXTURES_OR_SKIP lets a test skip when none are
 * present.
 */
#pragma once
// The DWG sample files, found in place; tests skip when they are absent.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace dwgtest {

inline std::filesystem::path dwgDir() { return std::filesystem::path(ZARVIK_FIXTURES_DIR) / "drawings" / "dwg"; }

// Returns an empty list when the directory is missing. The list is sorted so tests visit files in
// a stable order, and the ".dwg" match is case-sensitive.
inline std::vector<std::filesystem::path> allDwg() {
  std::vector<std::filesystem::path> v;
  if (!std::filesystem::is_directory(dwgDir())) return v;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dwgDir()))
    if (e.is_regular_file() && e.path().extension() == ".dwg") v.push_back(e.path());
  std::sort(v.begin(), v.end());
  return v;
}

// A file that cannot be opened yields an empty vector rather than an exception.
inline std::vector<std::uint8_t> readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string rel(const std::filesystem::path& p) { return std::filesystem::relative(p, dwgDir()).generic_string(); }

}  // namespace dwgtest

// Declares a local named by the argument, so one test can use it only once per scope.
#define DWG_FIXTURES_OR_SKIP(files)                                   \
  auto files = dwgtest::allDwg();                                     \
  if (files.empty()) GTEST_SKIP() << "no DWG fixtures at " << dwgtest::dwgDir()
