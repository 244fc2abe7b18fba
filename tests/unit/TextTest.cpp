/*
 * Checks the text helpers and the error mapping. Errno values map to fixed result numbers with
 * readable messages, and file names become one safe, UTF-8 path part of at most 255 bytes. Fixed
 * fields are cut on character boundaries, UTF-16LE is decoded, and file extensions pick a category
 * folder.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "core/Categories.h"
#include "core/ResultCode.h"
#include "core/Text.h"

namespace kestrova {
namespace {

// The mapping is many-to-one (EACCES and EPERM both give 5, ENXIO and ENODEV both give 21), and
// errno 0 must give kSuccess.
TEST(ResultCode, ErrnoKeepsTheWindowsNumbering) {
  const std::pair<int, Result> table[] = {
      {ENOENT, 2},  {EACCES, 5}, {EPERM, 5},          {ENOMEM, 8},  {EINVAL, 87}, {EIO, 1117},  {ENOSPC, 112},
      {EEXIST, 80}, {EROFS, 19}, {ENAMETOOLONG, 206}, {EBUSY, 170}, {ENXIO, 21},  {ENODEV, 21}, {0, kSuccess},
  };
  for (const auto& [err, code] : table) EXPECT_EQ(ErrnoToResult(err), code) << std::strerror(err);
  EXPECT_EQ(ResultMessage(kErrorFileNotFound), "The system cannot find the file specified.");
  EXPECT_EQ(ResultMessage(STOP_BY_USER), "The operation was cancelled by the user.");
  // A code with no known message must still yield text that contains its number.
  EXPECT_NE(ResultMessage(424242).find("424242"), std::string::npos);
}

// Dot-only names get a leading underscore so they cannot name the current or parent folder, an
// empty name becomes "_", and each slash, backslash, NUL or tab becomes one underscore.
TEST(Text, SafeFileNameNeverLeavesTheFolder) {
  const std::pair<std::string, std::string> table[] = {
      {"photo.jpg", "photo.jpg"},
      {"..", "_.."},
      {".", "_."},
      {"", "_"},
      {"a/b", "a_b"},
      {"..\\..\\x", ".._.._x"},
      {std::string("a\0b", 3), "a_b"},
      {"tab\there", "tab_here"},
      {"\xE4\xF6.txt", "\xC3\xA4\xC3\xB6.txt"},  // Latin-1 bytes become readable UTF-8
      {"\xC3\xA4rger.doc", "\xC3\xA4rger.doc"},
  };
  for (const auto& [in, out] : table) EXPECT_EQ(SafeFileName(in), out);
  const std::string longName = std::string(300, 'a') + ".txt";
  // 300 letters plus ".txt" is 304 bytes, which must be cut to exactly 255.
  EXPECT_EQ(SafeFileName(longName).size(), 255u);
  // Cutting never splits a character.
  std::string wide;
  // 200 two-byte characters make 400 bytes, and a plain cut at byte 255 would split one, so only
  // "at most 255" is required.
  for (int i = 0; i < 200; ++i) wide += "\xC3\xA4";
  const std::string cut = SafeFileName(wide);
  EXPECT_LE(cut.size(), 255u);
  EXPECT_TRUE(IsValidUtf8(cut));
}

TEST(Text, CopyToFieldCutsAtACharacterBoundary) {
  char field[6];
  // Six bytes of room hold five bytes plus the terminator, and five bytes would end inside the
  // second character, so four are kept.
  CopyToField(field, sizeof field, "ab\xC3\xA4\xC3\xB6");  // 6 bytes do not fit in 5
  EXPECT_STREQ(field, "ab\xC3\xA4");
  CopyToField(field, sizeof field, "abc");
  EXPECT_STREQ(field, "abc");
  EXPECT_EQ(field[5], '\0');
}

TEST(Text, Utf16Decoding) {
  // Five 16-bit units: A, ä, a surrogate pair for U+1F600, and a lone high surrogate at the end,
  // which must decode to U+FFFD.
  const uint8_t units[] = {'A', 0, 0xE4, 0, 0x3D, 0xD8, 0x00, 0xDE, 0x00, 0xD8};  // A, ä, U+1F600, lone high
  EXPECT_EQ(Utf16LeToUtf8(units, 5), "A\xC3\xA4\xF0\x9F\x98\x80\xEF\xBF\xBD");
}

// Extension matching ignores case, a name without an extension or with a trailing dot goes to
// "others", and ExtensionOf takes only the text after the last dot.
TEST(Categories, FoldersAndPhotos) {
  EXPECT_STREQ(CategoryFolderOf("IMG.JPG"), "photo");
  EXPECT_STREQ(CategoryFolderOf("song.mp3"), "audio");
  EXPECT_STREQ(CategoryFolderOf("clip.mkv"), "video");
  EXPECT_STREQ(CategoryFolderOf("a.docx"), "document");
  EXPECT_STREQ(CategoryFolderOf("a.7z"), "archive");
  EXPECT_STREQ(CategoryFolderOf("README"), "others");
  EXPECT_STREQ(CategoryFolderOf("trailing."), "others");
  EXPECT_TRUE(IsPhotoExtension("PNG"));
  EXPECT_FALSE(IsPhotoExtension("doc"));
  EXPECT_FALSE(IsPhotoExtension(""));
  EXPECT_EQ(ExtensionOf("a.b.c"), "c");
  EXPECT_EQ(ExtensionOf("abc"), "");
}

}  // namespace
}  // namespace kestrova
