#include "platform/DeviceMonitor.h"

#include <libudev.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>

namespace kestrova::platform {

namespace {

// Where a device manager runs, its events come after it has made the device
// nodes; without one (containers, minimal systems) the kernel's own events
// are the only ones there are.
const char* EventSource() { return ::access("/run/udev/control", F_OK) == 0 ? "udev" : "kernel"; }

// A disk's "change" event is how loop devices report being attached or
// detached and card readers a card going in or out: the size tells which.
bool HasMedium(udev_device* device) {
  const char* size = udev_device_get_sysattr_value(device, "size");
  return size != nullptr && std::strcmp(size, "0") != 0;
}

}  // namespace

DeviceMonitor::~DeviceMonitor() {
  if (monitor_ != nullptr) udev_monitor_unref(monitor_);
  if (udev_ != nullptr) udev_unref(udev_);
}

bool DeviceMonitor::Start() {
  if (monitor_ != nullptr) return true;
  if (udev_ == nullptr) udev_ = udev_new();
  if (udev_ == nullptr) return false;
  monitor_ = udev_monitor_new_from_netlink(udev_, EventSource());
  if (monitor_ == nullptr) return false;
  if (udev_monitor_filter_add_match_subsystem_devtype(monitor_, "block", nullptr) < 0 ||
      udev_monitor_enable_receiving(monitor_) < 0) {
    udev_monitor_unref(monitor_);
    monitor_ = nullptr;
    return false;
  }
  return true;
}

int DeviceMonitor::Fd() const { return monitor_ != nullptr ? udev_monitor_get_fd(monitor_) : -1; }

std::vector<DeviceChange> DeviceMonitor::ReadChanges() {
  std::vector<DeviceChange> changes;
  if (monitor_ == nullptr) return changes;
  pollfd ready{Fd(), POLLIN, 0};
  while (::poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0) {
    udev_device* device = udev_monitor_receive_device(monitor_);
    if (device == nullptr) break;
    const char* action = udev_device_get_action(device);
    const char* name = udev_device_get_sysname(device);
    const char* type = udev_device_get_devtype(device);
    DeviceChange change;
    change.name = name != nullptr ? name : "";
    bool relevant = true;
    if (action == nullptr) {
      relevant = false;
    } else if (std::strcmp(action, "add") == 0) {
      change.kind = DeviceChange::Kind::kArrival;
    } else if (std::strcmp(action, "remove") == 0) {
      change.kind = DeviceChange::Kind::kRemoval;
    } else if (std::strcmp(action, "change") == 0 && type != nullptr && std::strcmp(type, "disk") == 0) {
      change.kind = HasMedium(device) ? DeviceChange::Kind::kArrival : DeviceChange::Kind::kRemoval;
    } else {
      relevant = false;
    }
    if (relevant) changes.push_back(std::move(change));
    udev_device_unref(device);
  }
  return changes;
}

}  // namespace kestrova::platform
