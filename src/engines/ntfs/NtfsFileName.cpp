/*
 * Decodes resident $FILE_NAME attributes and picks the name a record is listed under. ReadFileName
 * checks the attribute and value bounds before copying any field. ChooseFileName walks the record
 * with AttributeWalk::Scan and hands each readable $FILE_NAME to Offer. The first name offered
 * fixes the parent, times and size; later Win32 names change only the text.
 */
#include "engines/ntfs/NtfsFileName.h"

#include "core/Text.h"
#include "engines/ntfs/NtfsRecord.h"

namespace kestrova {

bool ReadFileName(const NtfsAttribute& attribute, NtfsFileName& out) {
  const NtfsAttributeHeaderView header = attribute.Header();
  if (header.NonResident() || !header.ValueFits()) return false;
  const NtfsFileNameView value(header.Value());
  if (!value.Fits()) return false;
  out.parent = value.ParentRecord();
  out.creationTime = value.CreationTime();
  out.writeTime = value.WriteTime();
  out.accessTime = value.AccessTime();
  out.dataSize = value.DataSize();
  out.nameSpace = value.NameSpace();
  out.nameUtf16 = value.NameUtf16();
  return true;
}

namespace {
std::string NameOf(const NtfsFileName& f) {
  // The byte span is halved into UTF-16 code units, so an odd trailing byte is dropped: 11 bytes
  // give 5 units.
  return Utf16LeToUtf8(f.nameUtf16.data(), f.nameUtf16.size() / 2);
}
}  // namespace

bool ChosenFileName::Offer(const NtfsFileName& next) {
  if (!found) {
    found = true;
    entry = next;
    entry.nameUtf16 = {};
    name = NameOf(next);
    return true;
  }
  // A later DOS or POSIX name is ignored. With several Win32 names the last one met wins, since
  // each replaces the text.
  if (next.nameSpace == kNamespaceWin32) name = NameOf(next);
  return false;
}

ChosenFileName ChooseFileName(std::span<const uint8_t> record) {
  ChosenFileName chosen;
  AttributeWalk walk = AttributeWalk::Scan(record);
  NtfsAttribute attribute;
  NtfsFileName name;
  while (walk.Next(attribute)) {
    if (attribute.type == kAttrFileName && ReadFileName(attribute, name)) chosen.Offer(name);
  }
  return chosen;
}

}  // namespace kestrova
