#pragma once
// Result codes keep their Windows numbering so that every rule written in
// terms of 0, 87, 30, 29 and -9527 holds on Linux too. Errors from the system
// are translated once, in ErrnoToResult, to the code of the same meaning.
#include <cstdint>
#include <string>

namespace kestrova {

using Result = int32_t;

inline constexpr Result kSuccess = 0;
inline constexpr Result kErrorFileNotFound = 2;
inline constexpr Result kErrorPathNotFound = 3;
inline constexpr Result kErrorAccessDenied = 5;
inline constexpr Result kErrorInvalidHandle = 6;
inline constexpr Result kErrorNotEnoughMemory = 8;
inline constexpr Result kErrorWriteProtect = 19;
inline constexpr Result kErrorNotReady = 21;
inline constexpr Result kErrorCrc = 23;
inline constexpr Result kErrorSeek = 25;
inline constexpr Result kErrorWriteFault = 29;
inline constexpr Result kErrorReadFault = 30;
inline constexpr Result kErrorSharingViolation = 32;
inline constexpr Result kErrorHandleEof = 38;
inline constexpr Result kErrorNotSupported = 50;
inline constexpr Result kErrorFileExists = 80;
inline constexpr Result kErrorInvalidParameter = 87;
inline constexpr Result kErrorBrokenPipe = 109;
inline constexpr Result kErrorDiskFull = 112;
inline constexpr Result kErrorInvalidName = 123;
inline constexpr Result kErrorDirNotEmpty = 145;
inline constexpr Result kErrorBusy = 170;
inline constexpr Result kErrorAlreadyExists = 183;
inline constexpr Result kErrorFilenameTooLong = 206;
inline constexpr Result kErrorNoMoreItems = 259;
inline constexpr Result kErrorIoDevice = 1117;
inline constexpr Result kErrorNoMediaInDrive = 1112;
inline constexpr Result kErrorDeviceRemoved = 1617;

// A callback answers this to stop an engine; the engine then returns it.
inline constexpr Result STOP_BY_USER = -9527;

// The Windows code of the same meaning as errno value `err`.
Result ErrnoToResult(int err);

// ErrnoToResult(errno) of the calling thread.
Result LastErrorResult();

// The English message text for a code ("The system cannot find the file specified.").
std::string ResultMessage(Result code);

}  // namespace kestrova
