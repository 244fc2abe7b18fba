#pragma once
// The start tests of every file type. Each looks at one sector's data
// (`length` bytes, possibly fewer than a sector) and answers the type that
// starts there or kTypeNone. All but three decide from the bytes given; the
// transport-stream, compound-document and office-archive recognizers read
// further sectors through the process-wide CarveContext.
#include <cstdint>

#include "engines/filetype/FileTypeCode.h"

namespace kestrova {

using Recognizer = FileTypeCode (*)(const uint8_t* data, uint32_t length);

// Video
FileTypeCode RecognizeMpeg(const uint8_t* data, uint32_t length);
FileTypeCode RecognizeMp4(const uint8_t* data, uint32_t length);
FileTypeCode RecognizeRealMedia(const uint8_t* data, uint32_t length);
FileTypeCode RecognizeAsf(const uint8_t* data, uint32_t length);
FileTypeCode RecognizeSwf(const uint8_t* data, uint32_t length);
FileTypeCode RecognizeAvi(const uint8_t* data, uint32_t length);
FileTypeCode RecognizeFlv(const uint8_t* data, uint32_t length);
FileTypeCode Recognize3gp(const uint8_t* data, uint32_t length);
FileTypeCode RecognizeMatroska(const uint8_t* data, uint32_t length);
FileTypeCode RecognizeQuickTime(const uint8_t* data, uint32_t length);
FileTypeCode RecognizeMxf(const uint8_t* data, uint32_t length);
FileTypeCode RecognizeTransportStream(const uint8_t* data, uint32_t length);
FileTypeCode RecognizeM2ts(const uint8_t* data, uint32_t length);

// Audio
FileTypeCode RecognizeMp3(const uint8_t* data, uint32_t length);
FileTypeCode RecognizeMidi(const uint8_t* data, uint32_t length);
FileTypeCode RecognizeApe(const uint8_t* data, uint32_t length);
FileTypeCode RecognizeWav(const uint8_t* data, uint32_t length);
FileTypeCode RecognizeMp2(const uint8_t* data, uint32_t length);
FileTypeCode RecognizeMmf(const uint8_t* data, uint32_t length);

// Images
FileTypeCode RecognizeGif(const uint8_t* data, uint32_t length);
FileTypeCode RecognizeBmp(const uint8_t* data, uint32_t length);
FileTypeCode RecognizeJpeg(const uint8_t* data, uint32_t length);
FileTypeCode RecognizePng(const uint8_t* data, uint32_t length);
FileTypeCode RecognizePsd(const uint8_t* data, uint32_t length);
FileTypeCode RecognizeTiff(const uint8_t* data, uint32_t length);
FileTypeCode RecognizeIcon(const uint8_t* data, uint32_t length);

// Office documents: compound files and office archives (zip packages).
FileTypeCode RecognizeCompoundDocument(const uint8_t* data, uint32_t length);
FileTypeCode RecognizeFla(const uint8_t* data, uint32_t length);
FileTypeCode RecognizeOfficeArchive(const uint8_t* data, uint32_t length);
FileTypeCode RecognizePdf(const uint8_t* data, uint32_t length);

// Archives and backups
FileTypeCode RecognizeGzip(const uint8_t* data, uint32_t length);
FileTypeCode Recognize7z(const uint8_t* data, uint32_t length);
FileTypeCode RecognizeZip(const uint8_t* data, uint32_t length);
FileTypeCode RecognizeRar(const uint8_t* data, uint32_t length);
FileTypeCode RecognizeCabinet(const uint8_t* data, uint32_t length);
FileTypeCode RecognizeDiskImageBackup(const uint8_t* data, uint32_t length);

// Mail stores and databases
FileTypeCode RecognizeSqlite(const uint8_t* data, uint32_t length);
FileTypeCode RecognizeDbx(const uint8_t* data, uint32_t length);
FileTypeCode RecognizePst(const uint8_t* data, uint32_t length);

// Programs and fonts
FileTypeCode RecognizePortableExecutable(const uint8_t* data, uint32_t length);
FileTypeCode RecognizeTrueType(const uint8_t* data, uint32_t length);

}  // namespace kestrova
