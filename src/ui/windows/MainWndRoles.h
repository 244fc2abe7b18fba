#pragma once
// What the main window keeps in the rows of its media list and type tree
// beside their texts (item data roles).
#include <Qt>

namespace kestrova::ui {

// Media list rows.
inline constexpr int kEntryRole = Qt::UserRole + 20;        // SourceEntry* of a partition or image row
inline constexpr int kDiskRole = Qt::UserRole + 21;         // disk number of a disk row, else -1
inline constexpr int kImageParentRole = Qt::UserRole + 22;  // "ImageFile" on the image files' parent row
inline constexpr int kRemovableRole = Qt::UserRole + 23;    // a disk row's disk is removable

// Type tree nodes and file list rows.
inline constexpr int kListIndexRole = Qt::UserRole + 30;   // a file row's place in the listed files
inline constexpr int kTypeKeyRole = Qt::UserRole + 31;     // a type node's key ("jpg")
inline constexpr int kFileCountRole = Qt::UserRole + 32;   // files under a type, group or folder node
inline constexpr int kFolderPathRole = Qt::UserRole + 33;  // a folder node's path ("/DCIM/100CANON/")

}  // namespace kestrova::ui
