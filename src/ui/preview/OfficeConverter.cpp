/*
 * Runs an installed office suite headless to convert a file, then reads the result back as bytes
 * or text. Each conversion makes a PrivateFolder under TMPDIR (or /tmp) that holds the suite's own
 * profile and an output folder. The converted file is taken from the output folder, and the whole
 * folder is removed when the PrivateFolder goes out of scope, so the result must be read before
 * then. A test override of the converter program is shared under a mutex.
 */
#include "ui/preview/OfficeConverter.h"

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "platform/HelperPrograms.h"
#include "ui/preview/OfficeOpenXml.h"
#include "ui/preview/PreviewText.h"

namespace kestrova::ui {

namespace {

std::mutex& ConverterLock() {
  static std::mutex lock;
  return lock;
}

std::string& ConverterForTesting() {
  static std::string program;
  return program;
}

// A folder only this conversion uses, removed with everything in it.
class PrivateFolder {
 public:
  PrivateFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kestrova-convert-XXXXXX";
    // mkdtemp creates the folder with a unique name; when it fails the path stays empty and the
    // conversion is skipped.
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~PrivateFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The one file the converter wrote into `folder`, or "".
std::string ConvertedFile(const std::string& folder) {
  std::error_code error;
  // The first regular file found is taken; the profile lives beside the output folder, so its
  // files never count.
  for (const auto& entry : std::filesystem::directory_iterator(folder, error))
    if (entry.is_regular_file(error)) return entry.path().string();
  return {};
}

bool ReadBounded(const std::string& path, size_t limit, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.resize(limit);
  in.read(bytes.data(), static_cast<std::streamsize>(limit));
  // A file longer than `limit` is cut without error.
  bytes.resize(static_cast<size_t>(in.gcount()));
  return true;
}

}  // namespace

std::string OfficeConverterProgram() {
  {
    std::lock_guard guard(ConverterLock());
    // An override that cannot be found means no converter; there is no fallback to the installed
    // suites.
    if (!ConverterForTesting().empty()) return platform::FindProgram(ConverterForTesting());
  }
  // The same holds for the environment variable: when set but not found, no suite on PATH is
  // tried.
  if (const char* chosen = std::getenv("KESTROVA_OFFICE_CONVERTER"); chosen && *chosen)
    return platform::FindProgram(chosen);
  for (const char* name : {"soffice", "libreoffice"})
    if (std::string found = platform::FindProgram(name); !found.empty()) return found;
  return {};
}

void SetOfficeConverterForTesting(const std::string& program) {
  std::lock_guard guard(ConverterLock());
  ConverterForTesting() = program;
}

namespace {

// Runs the converter into `folder`; the path of the converted file, or "".
std::string ConvertInto(const PrivateFolder& folder, const std::string& path, const std::string& format) {
  const std::string program = OfficeConverterProgram();
  if (program.empty() || folder.Path().empty()) return {};
  const std::string output = folder.Path() + "/out";
  std::error_code error;
  std::filesystem::create_directory(output, error);
  // A profile of its own, so a suite the user has open neither blocks nor
  // takes over the conversion.
  const std::vector<std::string> argv = {program,
                                         "--headless",
                                         "--norestore",
                                         "-env:UserInstallation=file://" + folder.Path() + "/profile",
                                         "--convert-to",
                                         format,
                                         "--outdir",
                                         output,
                                         path};
  const platform::ProgramOutcome outcome = platform::RunProgram(argv, kConverterTimeout);
  // The exit status is not looked at: the conversion counts as done when a file appears in the
  // output folder.
  if (!outcome.started || outcome.timedOut) return {};
  return ConvertedFile(output);
}

}  // namespace

int ConvertOfficeFile(const std::string& path, const std::string& format, std::string& bytes, size_t limit) {
  PrivateFolder folder;
  const std::string converted = ConvertInto(folder, path, format);
  if (converted.empty() || !ReadBounded(converted, limit, bytes)) return 87;
  return 0;
}

int ConvertOfficeFileToText(const std::string& path, const std::string& format, QString& text) {
  if (format == "pptx") {
    // The folder must outlive the read, so the pptx is read inside this scope.
    PrivateFolder folder;
    const std::string converted = ConvertInto(folder, path, format);
    return !converted.empty() && ReadPresentationText(converted, text) ? 0 : 87;
  }
  std::string bytes;
  if (const int result = ConvertOfficeFile(path, format, bytes); result != 0) return result;
  // Text formats are decoded from at most 1 MiB, the default limit of ConvertOfficeFile.
  text = DecodePreviewText(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return 0;
}

}  // namespace kestrova::ui
