/*
 * Builds a record's listing entry in one pass over its own attributes. The attribute list is
 * consulted only when the record lacks a readable $FILE_NAME or an unnamed $DATA. The first
 * unnamed $DATA in the record settles the question even when its size cannot be read, so a later
 * one is never tried.
 */
#include "engines/ntfs/NtfsListingEntry.h"

#include "engines/ntfs/NtfsRecord.h"

namespace kestrova {

namespace {

bool TakeDataSize(const NtfsAttribute& data, NtfsListingEntry& out) {
  out.dataSizeKnown = data.DataSize(out.dataSize);
  return out.dataSizeKnown;
}

}  // namespace

NtfsListingEntry ReadListingEntry(NtfsRecordReader& reader, std::span<const uint8_t> record) {
  NtfsListingEntry out;
  bool listSeen = false;
  bool dataSeen = false;
  AttributeWalk walk = AttributeWalk::Scan(record);
  NtfsAttribute attribute;
  NtfsFileName fileName;
  while (walk.Next(attribute)) {
    if (attribute.type == kAttrAttributeList) {
      listSeen = true;
    } else if (attribute.type == kAttrFileName && ReadFileName(attribute, fileName)) {
      out.names.Offer(fileName);
    } else if (attribute.type == kAttrData && !dataSeen && attribute.NameLength() == 0) {
      dataSeen = true;
      TakeDataSize(attribute, out);
    }
  }
  // Without an $ATTRIBUTE_LIST nothing can live in other records, so the in-record result stands.
  if (!listSeen) return out;
  if (!out.names.found) {
    reader.ForEachListedAttribute(record, kAttrFileName, [&](const NtfsAttribute& a) {
      if (ReadFileName(a, fileName)) out.names.Offer(fileName);
      return true;
    });
  }
  if (!dataSeen) {
    reader.ForEachListedAttribute(record, kAttrData, [&](const NtfsAttribute& a) {
      // True keeps walking. Named streams are skipped without touching the size, and an unnamed
      // one whose size cannot be read moves on to the next. The first unnamed $DATA with a
      // readable size ends the walk.
      return a.NameLength() != 0 || !TakeDataSize(a, out);
    });
  }
  return out;
}

}  // namespace kestrova
