#pragma once
// Tells when block devices come and go: a disk or partition appearing or
// disappearing, a loop device being attached or detached, a card being put
// into or taken out of its reader. The owner waits on Fd() (it becomes
// readable when something happened) and then calls ReadChanges.
#include <string>
#include <vector>

struct udev;
struct udev_monitor;

namespace kestrova::platform {

struct DeviceChange {
  enum class Kind { kArrival, kRemoval };
  Kind kind = Kind::kArrival;
  std::string name;  // the kernel's name of the device ("sdb", "sdb1", "loop3")
};

class DeviceMonitor {
 public:
  DeviceMonitor() = default;
  ~DeviceMonitor();
  DeviceMonitor(const DeviceMonitor&) = delete;
  DeviceMonitor& operator=(const DeviceMonitor&) = delete;

  // Starts listening; false when the system offers no device events (the
  // media list then changes only when it is rebuilt for other reasons).
  bool Start();
  // -1 until started.
  int Fd() const;
  // The changes reported since the last call; never blocks.
  std::vector<DeviceChange> ReadChanges();

 private:
  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
};

}  // namespace kestrova::platform
