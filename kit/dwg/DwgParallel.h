#pragma once
// Work spread over the machine's cores: the objects, their records and the pages of a
// DWG file being written.
#include <cstddef>
#include <functional>

namespace zdwg {

// Runs fn(0) .. fn(n - 1), on up to 8 cores at once; an exception thrown by fn stops
// the rest and is thrown again here.
void forEachParallel(std::size_t n, const std::function<void(std::size_t)>& fn);

}  // namespace zdwg
