#pragma once
#include <string>

namespace kestrova {

// The per-user working folder W that holds the resume index, one numbered
// folder per scan and the preview temporaries: the application-data folder +
// "/KestrovaRecovery/ScanLog". Ends with '/'. Not created here.
std::string WorkingFolder();

}  // namespace kestrova
