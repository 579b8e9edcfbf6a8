#pragma once
// The three streams of one stored object (or of the header variables): data, strings
// (a stream of their own from R2007 on) and handles.
#include "DwgBits.h"

namespace zdwg {

// Finds the R2007+ string stream whose presence flag is at flagBit, its size in the
// 16 (or 32) bits before the flag. False when the flag says there are no strings;
// otherwise [begin, end) is the stream and s stands at its beginning.
inline bool locateStrings(DwgBitReader& s, std::uint64_t flagBit, std::uint64_t& begin, std::uint64_t& end) {
  s.setBitPos(flagBit);
  if (!s.readB()) return false;
  std::uint64_t at = flagBit;
  if (at < 16) dwgFail("bad string stream");
  at -= 16;
  s.setBitPos(at);
  std::uint32_t size = static_cast<std::uint16_t>(s.readRS());
  if (size & 0x8000) {
    if (at < 16) dwgFail("bad string stream");
    at -= 16;
    s.setBitPos(at);
    std::uint32_t hi = static_cast<std::uint16_t>(s.readRS());
    size = (size & 0x7FFF) | (hi << 15);
  }
  if (size > at) dwgFail("string stream larger than its object");
  s.setBitPos(at - size);
  begin = at - size;
  end = at;
  return true;
}

struct DwgStreams {
  DwgBitReader d;  // data
  DwgBitReader s;  // strings (R2007+), else a copy position-tied to d through ps
  DwgBitReader h;  // handles
  bool splitStrings = false;
  bool splitHandles = false;  // false: handles are read in line with the data
  std::uint64_t handle = 0;  // of the object, for relative handle references

  DwgBitReader& str() { return splitStrings ? s : d; }
  OdString T() { return str().readTV(); }
  DwgBitReader& hdl() { return splitHandles ? h : d; }
  DwgColor CMC(bool full = false) { return d.readCMC(str(), full); }
  std::uint64_t H() { return hdl().readH().absolute(handle); }

  // Sets up the string stream of R2007+ data that ends at endBit (exclusive): a flag in
  // the last bit tells whether strings are present; their size sits before the flag.
  // Returns the bit where the strings begin (the end of the data proper).
  std::uint64_t setupStrings(std::uint64_t endBit) {
    splitStrings = true;
    s = d;
    if (endBit == 0 || endBit > d.endBit()) dwgFail("string stream end out of range");
    std::uint64_t begin = 0, end = 0;
    if (!locateStrings(s, endBit - 1, begin, end)) {
      s.setEndBit(endBit);
      s.setBitPos(endBit);  // no strings: any read fails
      return endBit - 1;
    }
    s.setEndBit(end);
    return begin;
  }
};

}  // namespace zdwg
