// The libFuzzer entry of one target; the build names the body it runs
// (KESTROVA_FUZZ_BODY, one of FuzzBodies.h).
#include <cstdlib>
#include <string>

#include "FuzzBodies.h"
#include "FuzzSupport.h"

// Previews and copies may use the working folder: a private one per run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ::setenv("KESTROVA_HOME", kestrova::fuzz::FreshFolder("home").c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return kestrova::fuzz::KESTROVA_FUZZ_BODY(data, size);
}
