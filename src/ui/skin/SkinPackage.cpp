/*
 * Gives the windows the files of one zip skin package. Open() keeps the archive's bytes in bytes_
 * and points zip_ at them. Read() and LoadImage() extract entries by a normalised name, and
 * decoded images are cached in images_ until Release(). Embedded() opens the copy compiled into
 * the program on first use.
 */
#include "ui/skin/SkinPackage.h"

#include <QDebug>

#include "ui/skin/ImageDecoder.h"

namespace kestrova::ui {

extern const uint8_t kSkinZip[];
extern const size_t kSkinZipSize;

SkinPackage& SkinPackage::Embedded() {
  static SkinPackage package;
  // An Open() that fails leaves Error() set, so later calls do not retry and keep returning the
  // closed package; after Release() clears the error, the next call opens it again.
  if (!package.IsOpen() && package.Error().isEmpty()) {
    if (!package.Open(std::vector<uint8_t>(kSkinZip, kSkinZip + kSkinZipSize))) {
      qCritical().noquote() << "The embedded skin package cannot be read:" << package.Error();
    }
  }
  return package;
}

bool SkinPackage::Open(std::vector<uint8_t> bytes) {
  // Release() runs before the move because zip_ holds a span into bytes_; the old archive must be
  // dropped before its bytes are replaced.
  Release();
  bytes_ = std::move(bytes);
  const ZipStatus status = zip_.Open(bytes_);
  open_ = status == ZipStatus::kOk;
  error_ = open_ ? QString() : QString::fromUtf8(ZipStatusText(status));
  return open_;
}

void SkinPackage::Release() {
  images_.clear();
  // The archive is reset before bytes_ is freed, so zip_ never briefly points at released memory.
  zip_ = ZipArchive();
  bytes_.clear();
  bytes_.shrink_to_fit();
  open_ = false;
  error_.clear();
}

// Backslashes become slashes and every leading slash is dropped, so "\\xml\\skin.xml" and
// "/xml/skin.xml" both give "xml/skin.xml", the form the archive's entries are looked up by.
QString SkinPackage::Normalise(const QString& name) {
  QString n = name;
  n.replace(QLatin1Char('\\'), QLatin1Char('/'));
  while (n.startsWith(QLatin1Char('/'))) n.remove(0, 1);
  return n;
}

QStringList SkinPackage::FileNames() const {
  QStringList names;
  for (const auto& entry : zip_.Entries()) names << QString::fromStdString(entry.name);
  return names;
}

bool SkinPackage::Read(const QString& name, QByteArray& out, QString& error) const {
  out.clear();
  if (!open_) {
    error = QStringLiteral("skin package not open");
    return false;
  }
  std::vector<uint8_t> bytes;
  const ZipStatus status = zip_.Extract(Normalise(name).toStdString(), bytes);
  if (status != ZipStatus::kOk) {
    error = QStringLiteral("%1: %2").arg(name, QString::fromUtf8(ZipStatusText(status)));
    return false;
  }
  out = QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  return true;
}

bool SkinPackage::LoadImage(const QString& name, QImage& out, QString& error) const {
  out = QImage();
  const QString key = Normalise(name);
  // The cache is keyed by the normalised name, so different spellings of one path share an entry;
  // failures are not cached, so a missing image is read and warned about again on each request.
  if (auto it = images_.constFind(key); it != images_.constEnd()) {
    out = *it;
    return true;
  }
  QByteArray bytes;
  if (!Read(key, bytes, error)) return false;
  DecodedImage decoded;
  std::string why;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
  if (!DecodeImage({data, static_cast<size_t>(bytes.size())}, decoded, why)) {
    error = QStringLiteral("%1: %2").arg(name, QString::fromStdString(why));
    return false;
  }
  // The view only wraps decoded's pixels, four bytes per pixel per row. The conversion to another
  // format produces an image with its own pixels, so the cached copy does not depend on `decoded`.
  QImage view(decoded.rgba.data(), decoded.width, decoded.height, decoded.width * 4, QImage::Format_RGBA8888);
  out = view.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  images_.insert(key, out);
  return true;
}

QImage SkinPackage::Image(const QString& name) const {
  QImage image;
  QString error;
  if (!LoadImage(name, image, error)) qWarning().noquote() << "Skin image unavailable:" << error;
  return image;
}

QPixmap SkinPackage::Frame(const QString& name, int count, int index) const {
  const QImage image = Image(name);
  if (image.isNull() || count <= 0 || index < 0 || index >= count) return {};
  // Integer division drops any remainder: a 122-pixel strip of 4 frames gives 30-pixel frames, and
  // frame 2 starts at x = 60.
  const int width = image.width() / count;
  return QPixmap::fromImage(image.copy(width * index, 0, width, image.height()));
}

QString SkinPackage::StyleSheet() const {
  QByteArray bytes;
  QString error;
  // A missing or damaged style.qss gives an empty style sheet without any message.
  if (!Read(QStringLiteral("style.qss"), bytes, error)) return {};
  return QString::fromUtf8(bytes);
}

}  // namespace kestrova::ui
