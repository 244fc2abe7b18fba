#pragma once
// The files the engines create, read whole and replace (recovered files,
// previews, checkpoints). They reach them through this layer, as they reach
// media through SectorSource, so that no engine talks to the system itself.
#include "platform/FileHandle.h"
#include "platform/ReplaceFile.h"
#include "platform/WholeFiles.h"

namespace kestrova {

using platform::FileHandle;
using platform::ReadFullAt;
using platform::ReadWholeFile;
using platform::ReplaceAtomically;
using platform::ShortenFile;
using platform::SyncFile;
using platform::WriteAll;
using platform::WriteWholeFile;

}  // namespace kestrova
