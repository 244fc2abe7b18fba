/*
 * Builds the path of the per-user scan working folder under the application-data directory.
 */
#include "app/WorkingFolder.h"

#include "platform/Paths.h"

namespace kestrova {

std::string WorkingFolder() { return platform::ApplicationDataDir() + "/KestrovaRecovery/ScanLog/"; }

}  // namespace kestrova
