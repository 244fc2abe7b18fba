#pragma once
// The skin package: the layouts, the style sheet and the images that the
// windows are built from, read out of one zip archive. The program's own
// package is embedded in the executable; tests open others.
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <cstdint>
#include <span>
#include <vector>

#include "ui/skin/ZipArchive.h"

namespace kestrova::ui {

class SkinPackage {
 public:
  // The package embedded in the executable, opened on first use.
  static SkinPackage& Embedded();

  SkinPackage() = default;
  // Opens `bytes` (kept as a copy); false with Error() set when it is no
  // readable zip archive.
  bool Open(std::vector<uint8_t> bytes);
  bool IsOpen() const { return open_; }
  QString Error() const { return error_; }

  // Names of every file in the package.
  QStringList FileNames() const;
  // The bytes of one file ("xml/skin.xml"; backslashes count as slashes).
  // False with `error` set when the file is missing or damaged.
  bool Read(const QString& name, QByteArray& out, QString& error) const;
  // A decoded image, cached; a null image when it is missing or damaged.
  QImage Image(const QString& name) const;
  bool LoadImage(const QString& name, QImage& out, QString& error) const;
  // Frame `index` of an image made of `count` equal frames side by side.
  QPixmap Frame(const QString& name, int count, int index) const;
  QPixmap Pixmap(const QString& name) const { return QPixmap::fromImage(Image(name)); }
  // The application style sheet ("style.qss").
  QString StyleSheet() const;

  // Drops the decoded images and the archive; the next use opens it again.
  void Release();

 private:
  static QString Normalise(const QString& name);

  std::vector<uint8_t> bytes_;
  ZipArchive zip_;
  bool open_ = false;
  QString error_;
  mutable QHash<QString, QImage> images_;
};

}  // namespace kestrova::ui
