/*
 * Renders PDF pages with poppler. OpenDocument silences the library's diagnostics and refuses
 * locked or pageless documents. RenderPage scales one page to fit kPdfPageMaxPixels and copies it
 * into a QImage. Convert writes the first page to the preview picture path, while LaterPages and
 * PageCount each open the document again.
 */
#include "ui/preview/CPDF.h"

#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/WorkingFolder.h"

namespace kestrova::ui {

namespace {

// Damaged documents are expected here; the library's complaints are not news.
void QuietPoppler(const std::string&, void*) {}

// Maps poppler's pixel layouts to the matching QImage formats. Any other layout becomes
// Format_Invalid, which RenderPage treats as no image.
QImage::Format QtFormatOf(poppler::image::format_enum format) {
  switch (format) {
    case poppler::image::format_mono: return QImage::Format_Mono;
    case poppler::image::format_rgb24: return QImage::Format_RGB888;
    case poppler::image::format_argb32: return QImage::Format_ARGB32;
    case poppler::image::format_gray8: return QImage::Format_Grayscale8;
    case poppler::image::format_bgr24: return QImage::Format_BGR888;
    default: return QImage::Format_Invalid;
  }
}

// Resolution that fits the page into kPdfPageMaxPixels, at most 96 dpi.
double ResolutionFor(const poppler::rectf& box) {
  const double longest = std::max(box.width(), box.height());
  // A zero, negative or non-finite size yields 0, which RenderPage turns into a null image.
  if (!std::isfinite(longest) || longest <= 0) return 0;
  // Page boxes are in points, 72 per inch, so 1600 * 72 / longest is the dpi at which the longest
  // side becomes 1600 pixels. An 842-point page would need about 137 dpi, so the cap of 96 applies
  // instead.
  return std::min(96.0, kPdfPageMaxPixels * 72.0 / longest);
}

}  // namespace

std::string CPDF::PageImagePath() { return WorkingFolder() + "tmp.jpg"; }

namespace {

std::unique_ptr<poppler::document> OpenDocument(const std::string& path) {
  poppler::set_debug_error_function(QuietPoppler, nullptr);
  std::unique_ptr<poppler::document> document(poppler::document::load_from_file(path));
  // Locked documents and documents without pages count as unreadable.
  if (!document || document->is_locked() || document->pages() < 1) return nullptr;
  return document;
}

// The page rendered into an image of its own; null when it does not render.
QImage RenderPage(poppler::document& document, int index) {
  std::unique_ptr<poppler::page> page(document.create_page(index));
  if (!page) return {};
  const double dpi = ResolutionFor(page->page_rect());
  if (dpi <= 0) return {};
  poppler::page_renderer renderer;
  renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
  renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
  const poppler::image rendered = renderer.render_page(page.get(), dpi, dpi);
  const QImage::Format format = QtFormatOf(rendered.format());
  if (!rendered.is_valid() || format == QImage::Format_Invalid) return {};
  // A copy: the rendered data goes with `rendered`.
  return QImage(reinterpret_cast<const uchar*>(rendered.const_data()), rendered.width(), rendered.height(),
                rendered.bytes_per_row(), format)
      .copy();
}

}  // namespace

int CPDF::Convert(const std::string& path, QString& text) {
  text.clear();
  std::unique_ptr<poppler::document> document = OpenDocument(path);
  if (!document) return 87;
  const QImage image = RenderPage(*document, 0);
  if (image.isNull()) return 87;
  // Written beside the picture first, then moved over it in one step.
  const std::string page1 = WorkingFolder() + "pdf-000001.png";
  if (!image.save(QString::fromStdString(page1), "PNG")) return 87;
  // If the move fails, the intermediate file is removed so no stray page stays in the working
  // folder.
  if (std::rename(page1.c_str(), PageImagePath().c_str()) != 0) {
    std::remove(page1.c_str());
    return 87;
  }
  return 0;
}

std::vector<QImage> CPDF::LaterPages(const std::string& path, int limit) {
  std::vector<QImage> pages;
  std::unique_ptr<poppler::document> document = OpenDocument(path);
  if (!document) return pages;
  const int last = std::min(document->pages(), limit);
  // Starts at index 1 because Convert already shows the first page. For example, limit 100 on a
  // 250-page document renders indices 1 to 99.
  for (int index = 1; index < last; ++index) pages.push_back(RenderPage(*document, index));
  return pages;
}

int CPDF::PageCount(const std::string& path) {
  std::unique_ptr<poppler::document> document = OpenDocument(path);
  return document ? document->pages() : 0;
}

}  // namespace kestrova::ui
