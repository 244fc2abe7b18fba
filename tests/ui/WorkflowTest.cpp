// The results page's logic without windows: type keys, column texts, option
// names, list order and pages, and the filling of language texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/workflow/FileListOrder.h"
#include "ui/workflow/MessageFormat.h"
#include "ui/workflow/ResultTypes.h"

namespace kestrova::ui {
namespace {

FoundItemRecord Record(const std::string& name, uint64_t size = 0, uint64_t written = 0, uint64_t created = 0,
                       bool folder = false) {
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
  for (const auto& c : cases) EXPECT_EQ(TypeKeyOf(c.name), c.key) << c.name;

  const TypeMap map = BuildTypeMap({Record("1.jpeg"), Record("2.JPG"), Record("notes"), Record("x.pdf")});
  ASSERT_EQ(map.size(), 3u);
  EXPECT_EQ(map.at("jpg").size(), 2u);
  EXPECT_EQ(map.at("unknow").size(), 1u);
  EXPECT_EQ(map.at("pdf").size(), 1u);
}

TEST(Workflow, ColumnTextsForTypesAndTimes) {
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
  for (const auto& t : times) EXPECT_EQ(FileTimeText(t.fileTime), t.text) << t.fileTime;
}

TEST(Workflow, OptionNamesAndTheExtensionsTheyStandFor) {
  EXPECT_EQ(TrimOptionText("Bitmap (.bmp)"), "Bitmap");
  EXPECT_EQ(TrimOptionText("JPEG Image (.jpg) (x)"), "JPEG Image");
  EXPECT_EQ(TrimOptionText("Other Files"), "Other Files");
  EXPECT_EQ(TrimOptionText("(.bmp)"), "(.bmp)");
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
  std::vector<ListedFile> files = {{Record("b.TXT", 900, 30, 1), "/z/", true},
                                   {Record("a.jpg", 10000, 10, 3), "/A/", true},
                                   {Record("C.doc", 25, 20, 2), "/m/", true}};
  const struct {
    ListColumn column;
    std::vector<std::string> ascending;
  } cases[] = {{ListColumn::kFileName, {"a.jpg", "b.TXT", "C.doc"}},
               {ListColumn::kSize, {"C.doc", "b.TXT", "a.jpg"}},  // numbers, not "10000" < "25"
               {ListColumn::kModifiedTime, {"a.jpg", "C.doc", "b.TXT"}},
               {ListColumn::kCreatedTime, {"b.TXT", "C.doc", "a.jpg"}},
               {ListColumn::kPath, {"a.jpg", "C.doc", "b.TXT"}},
               {ListColumn::kType, {"C.doc", "a.jpg", "b.TXT"}}};
  for (const auto& c : cases) {
    SortListedFiles(files, c.column, true);
    EXPECT_EQ(NamesOf(files), c.ascending) << static_cast<int>(c.column);
    SortListedFiles(files, c.column, false);
    EXPECT_EQ(NamesOf(files), std::vector<std::string>(c.ascending.rbegin(), c.ascending.rend()));
  }
}

TEST(Workflow, PagesCoverTheListWithoutGapsOrOverlap) {
  EXPECT_EQ(PageCountOf(0), 1);
  EXPECT_EQ(PageCountOf(100), 1);
  EXPECT_EQ(PageCountOf(101), 2);
  const struct {
    size_t files;
    int page;
    size_t first, last;
  } cases[] = {{250, 1, 0, 100}, {250, 3, 200, 250}, {250, 4, 200, 250}, {250, 0, 0, 100}, {0, 1, 0, 0}};
  for (const auto& c : cases) {
    size_t first = 99, last = 99;
    PageRange(c.files, c.page, first, last);
    EXPECT_EQ(first, c.first) << c.files << " page " << c.page;
    EXPECT_EQ(last, c.last) << c.files << " page " << c.page;
  }
}

TEST(Workflow, LanguageTextsAreFilledWithoutPrintf) {
  EXPECT_EQ(FillIn("Selected: %s in %d files", {"9.21 MB", "3"}), "Selected: 9.21 MB in 3 files");
  EXPECT_EQ(FillIn("%s %I64u / %I64u", {"Sectors:", "1", "2"}), "Sectors: 1 / 2");
  EXPECT_EQ(FillIn("100%% of %s", {"x"}), "100% of x");
  // A translation with more placeholders than values, or an unknown one,
  // must not read anything that was not given.
  EXPECT_EQ(FillIn("%s %s %n %d", {"only"}), "only  %n ");
  EXPECT_EQ(FillIn("ends with %", {}), "ends with %");
}

}  // namespace
}  // namespace kestrova::ui
