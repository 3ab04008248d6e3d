#include "core/dictcheck.h"

#include <gtest/gtest.h>

namespace qem {
namespace {}  // namespace
}  // namespace qem
