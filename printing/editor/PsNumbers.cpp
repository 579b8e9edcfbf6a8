/*
 * Reads numbers with std::from_chars, which ignores the locale and stops at the first character
 * that cannot continue the number.
 */
#include "PsNumbers.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

std::string startOf(const QString& text) {
  std::string s = text.toStdString();
  std::size_t i = s.find_first_not_of(" \t\r\n\v\f");
  s.erase(0, i == std::string::npos ? s.size() : i);
  // from_chars takes no plus sign, so one leading '+' is dropped; "+-5" keeps it and is refused.
  if (!s.empty() && s[0] == '+' && (s.size() < 2 || s[1] != '-')) s.erase(0, 1);
  return s;
}

}  // namespace

bool PsReadDouble(const QString& text, double& value) {
  std::string s = startOf(text);
  double v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  // Out-of-range text, infinity and NaN are refused, leaving value untouched.
  if (r.ec != std::errc() || !std::isfinite(v)) return false;
  value = v;
  return true;
}

bool PsReadInt(const QString& text, int& value) {
  std::string s = startOf(text);
  int v = 0;
  auto r = std::from_chars(s.data(), s.data() + s.size(), v);
  if (r.ec != std::errc()) return false;
  value = v;
  return true;
}

QString PsFormat4(double value) { return QString::asprintf("%.4f", value); }
