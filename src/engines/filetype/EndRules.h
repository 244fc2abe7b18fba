#pragma once
// The end rule of every carved type (see EndRule.h). Each takes the
// identified sector's data and length and returns the file's size in bytes;
// the signature table names one per row.
#include <cstdint>

namespace kestrova {

// Sizes read from the header.
uint64_t EndRiff(const uint8_t* data, uint32_t length);  // wav, avi
uint64_t EndBmp(const uint8_t* data, uint32_t length);
uint64_t EndSwf(const uint8_t* data, uint32_t length);
uint64_t EndCabinet(const uint8_t* data, uint32_t length);
uint64_t EndAsf(const uint8_t* data, uint32_t length);
uint64_t EndTrueType(const uint8_t* data, uint32_t length);
uint64_t EndIcon(const uint8_t* data, uint32_t length);
uint64_t EndCompoundFile(const uint8_t* data, uint32_t length);

// Walks that stop at a footer of the format.
uint64_t EndJpeg(const uint8_t* data, uint32_t length);
uint64_t EndGif(const uint8_t* data, uint32_t length);
uint64_t EndPng(const uint8_t* data, uint32_t length);
uint64_t EndMpeg(const uint8_t* data, uint32_t length);
uint64_t EndRealMedia(const uint8_t* data, uint32_t length);
uint64_t EndMp4(const uint8_t* data, uint32_t length);
uint64_t EndMp3(const uint8_t* data, uint32_t length);
uint64_t EndMidi(const uint8_t* data, uint32_t length);
uint64_t EndApe(const uint8_t* data, uint32_t length);
uint64_t EndPdf(const uint8_t* data, uint32_t length);
uint64_t EndOfficeArchive(const uint8_t* data, uint32_t length);
uint64_t EndZip(const uint8_t* data, uint32_t length);
uint64_t EndRar(const uint8_t* data, uint32_t length);
uint64_t End7z(const uint8_t* data, uint32_t length);
uint64_t EndTransportStream(const uint8_t* data, uint32_t length);

// Walks with no footer: the file ends at the next boundary or the cap.
uint64_t EndPsd(const uint8_t* data, uint32_t length);
uint64_t EndTiff(const uint8_t* data, uint32_t length);
uint64_t EndMp2(const uint8_t* data, uint32_t length);
uint64_t EndMmf(const uint8_t* data, uint32_t length);
uint64_t EndFla(const uint8_t* data, uint32_t length);
uint64_t End3gp(const uint8_t* data, uint32_t length);
uint64_t EndQuickTime(const uint8_t* data, uint32_t length);
uint64_t EndFlv(const uint8_t* data, uint32_t length);
uint64_t EndGzip(const uint8_t* data, uint32_t length);
uint64_t EndM2ts(const uint8_t* data, uint32_t length);
uint64_t EndMxf(const uint8_t* data, uint32_t length);
uint64_t EndMatroska(const uint8_t* data, uint32_t length);
uint64_t EndPst(const uint8_t* data, uint32_t length);
uint64_t EndDbx(const uint8_t* data, uint32_t length);
uint64_t EndSqlite(const uint8_t* data, uint32_t length);

}  // namespace kestrova
