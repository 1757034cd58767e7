/*
 * Turns a script name into a Key, returning Key{} after a non-fatal failure for unknown names.
 */
#include "support/keys.h"

#include <gtest/gtest.h>

#include <optional>

#include "host/script.h"

namespace kelvara::test {

Key KeyFor(std::string_view name) {
  const std::optional<Key> key = KeyForName(name);
  if (!key) ADD_FAILURE() << "the script has no key \"" << name << "\"";
  return key.value_or(Key{});
}

}  // namespace kelvara::test
