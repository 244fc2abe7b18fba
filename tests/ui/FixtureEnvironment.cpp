// Points the desktop tests at the fixture folder the build was configured
// with, unless the environment names another.
#include <cstdlib>

namespace {

struct DefaultFixtureFolder {
  DefaultFixtureFolder() { ::setenv("KESTROVA_FIXTURES", KESTROVA_DEFAULT_FIXTURES, 0); }
};

const DefaultFixtureFolder kDefault;

}  // namespace
