// Fills in the fixture folder, the command-line program and the source tree
// for tests run straight from the build (ctest cannot pass several variables
// through discovered tests). Values already in the environment win.
#include <cstdlib>

namespace {

struct DefaultTestEnvironment {
  DefaultTestEnvironment() {
    ::setenv("KESTROVA_FIXTURES", KESTROVA_DEFAULT_FIXTURES, 0);
    ::setenv("KESTROVA_CLI", KESTROVA_DEFAULT_CLI, 0);
    ::setenv("KESTROVA_SOURCE_DIR", KESTROVA_DEFAULT_SOURCE_DIR, 0);
  }
};

const DefaultTestEnvironment kDefaults;

}  // namespace
