#include "engines/ntfs/NtfsFileName.h"

#include "core/Text.h"
#include "engines/ntfs/NtfsRecord.h"

namespace kestrova {

namespace {
constexpr uint64_t kValueOffset = 0x18;
constexpr uint64_t kNameOffset = 0x42;
}  // namespace

bool ReadFileName(const NtfsAttribute& attribute, NtfsFileName& out) {
  const ByteReader& a = attribute.bytes;
  if (attribute.NonResident() || !a.Has(kValueOffset, kNameOffset)) return false;
  const uint8_t nameLength = a.u8(kValueOffset + 0x40);
  if (!a.Has(kValueOffset + kNameOffset, uint64_t{nameLength} * 2)) return false;
  out.parent = a.u32le(kValueOffset + 0x00);
  out.creationTime = a.u64le(kValueOffset + 0x08);
  out.writeTime = a.u64le(kValueOffset + 0x10);
  out.accessTime = a.u64le(kValueOffset + 0x20);
  out.dataSize = a.u64le(kValueOffset + 0x30);
  out.nameSpace = a.u8(kValueOffset + 0x41);
  out.nameUtf16 = a.Slice(kValueOffset + kNameOffset, uint64_t{nameLength} * 2);
  return true;
}

namespace {
std::string NameOf(const NtfsFileName& f) {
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
