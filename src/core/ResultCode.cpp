/*
 * Translates errno values into the Windows-numbered Result codes and gives known codes their
 * English message text. ErrnoToResult holds the single mapping and LastErrorResult applies it to
 * the current errno. ResultMessage also covers codes the mapping never returns, such as kErrorCrc,
 * kErrorReadFault and kErrorNoMoreItems.
 */
#include "core/ResultCode.h"

#include <cerrno>

namespace kestrova {

Result ErrnoToResult(int err) {
  // Several errno values can share one code, and any value not listed becomes kErrorIoDevice.
  switch (err) {
    case 0: return kSuccess;
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    // Both permission failures read as access denied.
    case EACCES:
    case EPERM: return kErrorAccessDenied;
    case EBADF: return kErrorInvalidHandle;
    case ENOMEM: return kErrorNotEnoughMemory;
    case EROFS: return kErrorWriteProtect;
    // "No such device" and "no such device or address" both mean the device is not ready.
    case ENODEV:
    case ENXIO: return kErrorNotReady;
    case ESPIPE: return kErrorSeek;
    case ETXTBSY: return kErrorSharingViolation;
    case EBUSY: return kErrorBusy;
    case EOPNOTSUPP: return kErrorNotSupported;
    case EEXIST: return kErrorFileExists;
    // Out-of-range sizes and offsets (EOVERFLOW, EFBIG) are reported as a bad parameter, like
    // EINVAL.
    case EINVAL:
    case EOVERFLOW:
    case EFBIG: return kErrorInvalidParameter;
    case EPIPE: return kErrorBrokenPipe;
    // A full device and an exceeded quota both report a full disk.
    case ENOSPC:
    case EDQUOT: return kErrorDiskFull;
    case EILSEQ: return kErrorInvalidName;
    case ENOTEMPTY: return kErrorDirNotEmpty;
    case ENAMETOOLONG: return kErrorFilenameTooLong;
    case EIO: return kErrorIoDevice;
    case ENOMEDIUM: return kErrorNoMediaInDrive;
    case ESHUTDOWN: return kErrorDeviceRemoved;
    default: return kErrorIoDevice;
  }
}

Result LastErrorResult() {
  const int err = errno;
  // An errno of 0 still yields kErrorIoDevice, so a caller reporting a failure never gets kSuccess
  // back.
  return err == 0 ? kErrorIoDevice : ErrnoToResult(err);
}

// Each known code maps to one fixed English sentence, and STOP_BY_USER has its own text instead of
// falling to the unknown case.
std::string ResultMessage(Result code) {
  switch (code) {
    case kSuccess: return "The operation completed successfully.";
    case kErrorFileNotFound: return "The system cannot find the file specified.";
    case kErrorPathNotFound: return "The system cannot find the path specified.";
    case kErrorAccessDenied: return "Access is denied.";
    case kErrorInvalidHandle: return "The handle is invalid.";
    case kErrorNotEnoughMemory: return "Not enough memory resources are available to process this command.";
    case kErrorWriteProtect: return "The media is write protected.";
    case kErrorNotReady: return "The device is not ready.";
    case kErrorCrc: return "Data error (cyclic redundancy check).";
    case kErrorSeek: return "The drive cannot locate a specific area or track on the disk.";
    case kErrorWriteFault: return "The system cannot write to the specified device.";
    case kErrorReadFault: return "The system cannot read from the specified device.";
    case kErrorSharingViolation:
      return "The process cannot access the file because it is being used by another process.";
    case kErrorHandleEof: return "Reached the end of the file.";
    case kErrorNotSupported: return "The request is not supported.";
    case kErrorFileExists: return "The file exists.";
    case kErrorInvalidParameter: return "The parameter is incorrect.";
    case kErrorBrokenPipe: return "The pipe has been ended.";
    case kErrorDiskFull: return "There is not enough space on the disk.";
    case kErrorInvalidName: return "The filename, directory name, or volume label syntax is incorrect.";
    case kErrorDirNotEmpty: return "The directory is not empty.";
    case kErrorBusy: return "The requested resource is in use.";
    case kErrorAlreadyExists: return "Cannot create a file when that file already exists.";
    case kErrorFilenameTooLong: return "The filename or extension is too long.";
    case kErrorNoMoreItems: return "No more data is available.";
    case kErrorNoMediaInDrive: return "No media in drive.";
    case kErrorIoDevice: return "The request could not be performed because of an I/O device error.";
    case kErrorDeviceRemoved: return "The device has been removed.";
    case STOP_BY_USER: return "The operation was cancelled by the user.";
    // Codes without a text keep their number in the message, so -1 gives "Unknown error (-1).".
    default: return "Unknown error (" + std::to_string(code) + ").";
  }
}

}  // namespace kestrova
