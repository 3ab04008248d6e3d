#include "core/engine/pane_conversion.h"

#include <gtest/gtest.h>

#include "core/conversion.h"
#include "platform/errors.h"

namespace qem {
namespace {}  // namespace
}  // namespace qem
