// The results page's logic without windows: type keys, column texts, option
// names, list order and pages, and the filling of language texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/FileTime.h"
#include "core/Text.h"
#include "ui/workflow/FileListOrder.h"
#include "ui/workflow/ImageName.h"
#include "ui/workflow/ListFilter.h"
#include "ui/workflow/MessageFormat.h"
#include "ui/workflow/ResultTypes.h"

namespace kestrova::ui {
namespace {

FoundItemRecord Record(const std::string& name, uint64_t size = 0, uint64_t written = 0, uint64_t created = 0,
                       bool folder = false) {
  // The fixed name buffer is filled with snprintf, so a long name is cut short and the buffer
  // always ends with a terminator.
  FoundItemRecord r = EmptyRecord();
  std::snprintf(r.name, sizeof r.name, "%s", name.c_str());
  r.fileSize = size;
  r.writeTime = written;
  r.creationTime = created;
  r.isFolder = folder ? 1 : 0;
  return r;
}

TEST(Workflow, TypeKeysFoldSpellingsAndNameFilesWithoutExtension) {
  const struct {
    const char* name;
    const char* key;
  } cases[] = {{"a.JPEG", "jpg"},       {"b.jpg", "jpg"},    {"c.TIFF", "tif"},    {"d.scr", "pcx"},
               {"e.midi", "mid"},       {"f.m4p", "m4a"},    {"g.docx", "doc"},    {"h.xlsx", "xls"},
               {"i.pptx", "ppt"},       {"j.htm", "html"},   {"README", "unknow"}, {"k.tar.GZ", "gz"},
               {"trailing.", "unknow"}, {"!hoto.jpg", "jpg"}};
  // Only the last extension counts and case does not matter: "k.tar.GZ" gives "gz". No extension,
  // or an empty one after a trailing dot, gives "unknow".
  for (const auto& c : cases) EXPECT_EQ(TypeKeyOf(c.name), c.key) << c.name;

  // Four records fall under three keys, because "1.jpeg" and "2.JPG" both fold to "jpg".
  const TypeMap map = BuildTypeMap({Record("1.jpeg"), Record("2.JPG"), Record("notes"), Record("x.pdf")});
  ASSERT_EQ(map.size(), 3u);
  EXPECT_EQ(map.at("jpg").size(), 2u);
  EXPECT_EQ(map.at("unknow").size(), 1u);
  EXPECT_EQ(map.at("pdf").size(), 1u);
}

TEST(Workflow, ColumnTextsForTypesAndTimes) {
  // The type column keeps the extension as written. A file without one reads "file", and a folder
  // reads "folder" even when its name holds a dot.
  EXPECT_EQ(TypeColumnText(Record("Photo.JPG")), "JPG");
  EXPECT_EQ(TypeColumnText(Record("Makefile")), "file");
  EXPECT_EQ(TypeColumnText(Record("DCIM", 0, 0, 0, true)), "folder");
  EXPECT_EQ(TypeColumnText(Record("v1.2", 0, 0, 0, true)), "folder");

  const struct {
    uint64_t fileTime;
    const char* text;
  } times[] = {{0, "    ----    "},
               {133338325250000000ull, "2023-7-14 18:22:05"},
               {133537247990000000ull, "2024-2-29 23:59:59"},
               {125911584000000000ull, "2000-1-1 00:00:00"},
               {10000000ull, "1601-1-1 00:00:01"}};
  // Times are counted in 100 ns ticks since 1601, as the 10000000 case at one second shows. Zero
  // prints as a dashed placeholder, and month and day have no leading zero.
  for (const auto& t : times) EXPECT_EQ(FileTimeText(t.fileTime), t.text) << t.fileTime;
}

TEST(Workflow, OptionNamesAndTheExtensionsTheyStandFor) {
  // The text is cut before its first " (" group, but a text that starts with "(" is kept whole.
  EXPECT_EQ(TrimOptionText("Bitmap (.bmp)"), "Bitmap");
  EXPECT_EQ(TrimOptionText("JPEG Image (.jpg) (x)"), "JPEG Image");
  EXPECT_EQ(TrimOptionText("Other Files"), "Other Files");
  EXPECT_EQ(TrimOptionText("(.bmp)"), "(.bmp)");
  // The option is a "|"-separated list, matched whole and without regard to case.
  EXPECT_TRUE(OptionStandsFor("jpg|jpeg", "jpeg"));
  EXPECT_TRUE(OptionStandsFor("jpg|jpeg", "JPG"));
  EXPECT_FALSE(OptionStandsFor("rmvb", "rm")) << "a part of an extension is another type";
  EXPECT_FALSE(OptionStandsFor("", "jpg"));
}

std::vector<std::string> NamesOf(const std::vector<ListedFile>& files) {
  std::vector<std::string> names;
  for (const ListedFile& f : files) names.emplace_back(f.record.Name());
  return names;
}

TEST(Workflow, ListSortsByEveryColumnBothWays) {
  // The names, sizes and times are set so that each column gives a different order of the three
  // files.
  std::vector<ListedFile> files = {{Record("b.TXT", 900, 30, 1), "/z/", true},
                                   {Record("a.jpg", 10000, 10, 3), "/A/", true},
                                   {Record("C.doc", 25, 20, 2), "/m/", true}};
  files[0].record.engineKind = static_cast<int32_t>(EngineKind::FastFat);
  files[1].record.engineKind = static_cast<int32_t>(EngineKind::ProfessionalNtfs);
  files[2].record.engineKind = static_cast<int32_t>(EngineKind::FileType);
  const struct {
    ListColumn column;
    std::vector<std::string> ascending;
  } cases[] = {{ListColumn::kFileName, {"a.jpg", "b.TXT", "C.doc"}},
               {ListColumn::kState, {"b.TXT", "a.jpg", "C.doc"}},  // deleted, formatted, found by content
               {ListColumn::kSize, {"C.doc", "b.TXT", "a.jpg"}},   // numbers, not "10000" < "25"
               {ListColumn::kModifiedTime, {"a.jpg", "C.doc", "b.TXT"}},
               {ListColumn::kCreatedTime, {"b.TXT", "C.doc", "a.jpg"}},
               {ListColumn::kPath, {"a.jpg", "C.doc", "b.TXT"}},
               {ListColumn::kType, {"C.doc", "a.jpg", "b.TXT"}}};
  // Each pass sorts the order the previous column left. Descending must be the exact reverse of
  // ascending.
  for (const auto& c : cases) {
    SortListedFiles(files, c.column, true);
    EXPECT_EQ(NamesOf(files), c.ascending) << static_cast<int>(c.column);
    SortListedFiles(files, c.column, false);
    EXPECT_EQ(NamesOf(files), std::vector<std::string>(c.ascending.rbegin(), c.ascending.rend()));
  }
}

// Digits compare by value, whatever their length or leading zeros; the
// rest without case; names equal in value still have an order.
TEST(Workflow, NaturalOrderComparesRunsOfDigitsByValue) {
  // Each case is checked both ways, so the comparison must be antisymmetric. "file" after "File"
  // and "n007" before "n7" are tie-breaks for names equal ignoring case or digit value, and the
  // 21-digit runs are longer than a 64-bit value can hold.
  const struct {
    const char* a;
    const char* b;
    int order;
  } cases[] = {{"note_2", "note_10", -1},
               {"note_10", "note_100", -1},
               {"note_11", "note_100", -1},
               {"IMG_0099", "img_100", -1},
               {"a99999999999999999999", "a100000000000000000000", -1},
               {"x", "x1", -1},
               {"file", "File", 1},
               {"b1", "a2", 1},
               {"n007", "n7", -1},
               {"same", "same", 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(CompareNatural(c.a, c.b), c.order) << c.a << " vs " << c.b;
    EXPECT_EQ(CompareNatural(c.b, c.a), -c.order) << c.b << " vs " << c.a;
  }
}

TEST(Workflow, FilterTextsAreReadOrRefused) {
  const struct {
    const char* text;
    bool ok;
    std::optional<uint64_t> bytes;
  } sizes[] = {{"", true, std::nullopt},       {" 500 ", true, 500},
               {"100 KB", true, 102400},       {"1.5 mb", true, 1572864},
               {"1,5 MB", true, 1572864},      {"2g", true, 2147483648u},
               {"lots", false, std::nullopt},  {"5 parsecs", false, std::nullopt},
               {"1.2.3", false, std::nullopt}, {"99999999 TB", false, std::nullopt}};
  for (const auto& c : sizes) {
    // Bytes starts at 7 so the test shows that a refused text and an empty one both clear it to
    // nullopt. Units are powers of 1024: "1.5 mb" is 1.5 × 1048576 = 1572864, and a comma also
    // works as the decimal point.
    std::optional<uint64_t> bytes = 7;
    EXPECT_EQ(ParseSizeText(c.text, bytes), c.ok) << c.text;
    EXPECT_EQ(bytes, c.bytes) << c.text;
  }
  std::optional<uint64_t> from, to;
  ASSERT_TRUE(ParseDateText("2026-12-13", false, from));
  // With the end flag set, the time is the day's last tick: 86400 s × 10^7 ticks − 1 =
  // 864000000000 − 1 after its start.
  ASSERT_TRUE(ParseDateText("2026.12.13", true, to));
  EXPECT_EQ(*from, CalendarToFileTime({2026, 12, 13, 0, 0, 0, 0}));
  EXPECT_EQ(*to - *from, 864000000000u - 1) << "the whole day, to its last tick";
  for (const char* bad : {"2026-02-30", "13.12.2026x", "yesterday", "2026-12"}) {
    // Because from still holds a date here, the has_value check shows that a failed parse clears
    // it.
    EXPECT_FALSE(ParseDateText(bad, false, from)) << bad;
    EXPECT_FALSE(from.has_value());
  }

  ListFilter filter;
  filter.name = "NOTE";
  filter.minBytes = 100;
  filter.fromTime = *from;
  filter.toTime = *to;
  // Half a day of ticks, so noon on the chosen day.
  const uint64_t noon = *from + 432000000000u;
  // The name matches as a substring without regard to case, and minBytes is inclusive: 100 passes,
  // 99 fails.
  EXPECT_TRUE(filter.Matches(Record("my note.txt", 100, noon)));
  EXPECT_FALSE(filter.Matches(Record("my note.txt", 99, noon)));
  EXPECT_FALSE(filter.Matches(Record("my memo.txt", 100, noon)));
  EXPECT_FALSE(filter.Matches(Record("my note.txt", 100, *to + 1)));
  EXPECT_FALSE(filter.Matches(Record("my note.txt", 100, 0))) << "no time: not in the range";
  EXPECT_FALSE(filter.Matches(Record("notes", 0, noon, 0, true))) << "a size range lists files only";
}

TEST(Workflow, SuggestedImageNamesSayWhatWasCopied) {
  // The name is the device's last path part, the file system, the size and the date. An empty file
  // system name is left out together with its hyphen.
  EXPECT_EQ(SuggestedImageName("/dev/sdb1", "FAT32", 100LL << 20, "2026-12-13"),
            "sdb1-FAT32-100MB-2026-12-13.img");
  // 31914983424 bytes is about 29.7 × 2^30, shown rounded as 30GB.
  EXPECT_EQ(SuggestedImageName("/dev/sdb", "", 31914983424LL, "2026-12-13"), "sdb-30GB-2026-12-13.img");
  EXPECT_EQ(SuggestedImageName("/dev/loop0p1", "../x", 4096, "2026-12-13").find('/'), std::string::npos)
      << "a file system name from the medium never adds a folder";
}

TEST(Workflow, PagesCoverTheListWithoutGapsOrOverlap) {
  // A page holds 100 files, and an empty list still has one page.
  EXPECT_EQ(PageCountOf(0), 1);
  EXPECT_EQ(PageCountOf(100), 1);
  EXPECT_EQ(PageCountOf(101), 2);
  const struct {
    size_t files;
    int page;
    size_t first, last;
  } cases[] = {{250, 1, 0, 100}, {250, 3, 200, 250}, {250, 4, 200, 250}, {250, 0, 0, 100}, {0, 1, 0, 0}};
  for (const auto& c : cases) {
    // The value 99 shows that PageRange writes both outputs in every case, including the empty
    // list.
    size_t first = 99, last = 99;
    PageRange(c.files, c.page, first, last);
    EXPECT_EQ(first, c.first) << c.files << " page " << c.page;
    EXPECT_EQ(last, c.last) << c.files << " page " << c.page;
  }
}

TEST(Workflow, LanguageTextsAreFilledWithoutPrintf) {
  EXPECT_EQ(FillIn("Selected: %s in %d files", {"9.21 MB", "3"}), "Selected: 9.21 MB in 3 files");
  // Placeholders take the values in order, whatever their printf type or width, "%I64u" included.
  EXPECT_EQ(FillIn("%s %I64u / %I64u", {"Sectors:", "1", "2"}), "Sectors: 1 / 2");
  EXPECT_EQ(FillIn("100%% of %s", {"x"}), "100% of x");
  // A translation with more placeholders than values, or an unknown one,
  // must not read anything that was not given.
  EXPECT_EQ(FillIn("%s %s %n %d", {"only"}), "only  %n ");
  EXPECT_EQ(FillIn("ends with %", {}), "ends with %");
}

}  // namespace
}  // namespace kestrova::ui
