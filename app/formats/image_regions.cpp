/*
 * Fills the 288 sectors in front of the file data with the ISO 9660 and UDF structures of a disc
 * image, and makes the closing anchor separately. The builders write into one zeroed buffer; a UDF
 * descriptor gets a tag without a CRC and a list entry that says where the tag is and how many
 * bytes its CRC covers. StampDescriptorCrcs later walks that list and completes the tags with the
 * CRC function it is given, so it needs the list from the same BuildHeadArea call. Sizes, sectors
 * and times all come from one ImagePlan, which keeps the two file systems in agreement.
 */
#include "formats/image_regions.h"

#include <cmath>
#include <cstring>

#include "formats/descriptor_fields.h"

namespace image {
namespace {

// Address of a byte in the head area, counted from image sector 0. There is no bounds check, so
// the sector has to be below 288.
uint8_t* At(HeadArea& head, int64_t sector, int64_t offset = 0) {
  return head.data() + sector * kSectorSize + offset;
}

// Drops the high half for a 32-bit field. File sizes lose nothing by it, because MakeImagePlan
// refuses 2^30 bytes or more.
uint32_t U32(int64_t v) { return static_cast<uint32_t>(v); }

// --- ISO 9660 ----------------------------------------------------------------

// A directory record; returns its length. Every record carries six zero
// bytes of System Use after the identifier.
int PutIsoRecord(uint8_t* p, uint32_t extent, uint32_t length, bool directory, std::string_view id,
                 const BuildInstant& t) {
  int idLen = static_cast<int>(id.size());
  // The identifier starts at offset 33, so an even length needs a pad byte to keep the record
  // length even: "VIDEO_TS" gives 33 + 8 + 1 + 6 = 48, a one-byte name 33 + 1 + 0 + 6 = 40.
  int pad = (idLen % 2 == 0) ? 1 : 0;
  int recLen = 33 + idLen + pad + 6;
  std::memset(p, 0, recLen);
  p[0] = static_cast<uint8_t>(recLen);
  PutBothEndian32(p + 2, extent);
  PutBothEndian32(p + 10, length);
  PutIsoRecordDate(p + 18, t);
  p[25] = directory ? 0x02 : 0x00;
  PutBothEndian16(p + 28, 1);
  p[32] = static_cast<uint8_t>(idLen);
  PutText(p + 33, id);
  return recLen;
}

// The explicit length matters: taken as a plain C string, "\0" would be empty and the record would
// get an identifier length of 0.
const std::string_view kDot{"\0", 1};
const std::string_view kDotDot{"\1", 1};

// --- UDF ---------------------------------------------------------------------

// Tag identifiers (ECMA-167 3/7.2.1, 4/7.2.1).
enum TagId : uint16_t {
  kPrimaryVolumeTag = 1,
  kAnchorTag = 2,
  kImplementationUseVolumeTag = 4,
  kPartitionTag = 5,
  kLogicalVolumeTag = 6,
  kUnallocatedSpaceTag = 7,
  kTerminatingTag = 8,
  kIntegrityTag = 9,
  kFileSetTag = 256,
  kFileIdentifierTag = 257,
  kFileEntryTag = 261,
  kExtendedAttributeHeaderTag = 262,
};

// Field offsets of each descriptor, from its first byte (its tag).
namespace pvd {  // Primary Volume Descriptor, ECMA-167 3/10.1
// These lists start at 16 or later because the bytes before that belong to the tag, which PutTag
// and StampTag write.
constexpr int kSequenceNumber = 16, kNumber = 20, kVolumeId = 24, kVolumeSequenceNumber = 56,
              kMaxVolumeSequenceNumber = 58, kInterchangeLevel = 60, kMaxInterchangeLevel = 62,
              kCharacterSetList = 64, kMaxCharacterSetList = 68, kVolumeSetId = 72, kDescriptorCharset = 200,
              kExplanatoryCharset = 264, kRecordingTime = 376, kImplementationId = 388;
// The CRC covers what follows the 16-byte tag, so a full 512-byte descriptor gives 512 - 16 = 496.
constexpr int16_t kCrcLength = 496;
}  // namespace pvd
namespace iuvd {  // Implementation Use Volume Descriptor, ECMA-167 3/10.4 with UDF 2.2.7
constexpr int kSequenceNumber = 16, kImplementationId = 20, kCharset = 52, kLogicalVolumeId = 116,
              kLvImplementationId = 352;
constexpr int16_t kCrcLength = 496;
}  // namespace iuvd
namespace pd {  // Partition Descriptor, ECMA-167 3/10.5
constexpr int kSequenceNumber = 16, kFlags = 20, kNumber = 22, kContents = 24, kAccessType = 184,
              kStartingLocation = 188, kLength = 192, kImplementationId = 196;
constexpr int16_t kCrcLength = 496;
}  // namespace pd
namespace lvd {  // Logical Volume Descriptor, ECMA-167 3/10.6, one type 1 partition map
constexpr int kSequenceNumber = 16, kCharset = 20, kLogicalVolumeId = 84, kBlockSize = 212, kDomainId = 216,
              kFileSetExtentLength = 248, kMapTableLength = 264, kPartitionMaps = 268, kImplementationId = 272,
              kIntegrityExtentLength = 432, kIntegrityExtentLocation = 436, kMapType = 440, kMapLength = 441,
              kMapVolumeSequenceNumber = 442, kMapPartitionNumber = 444;
// 440 bytes before the partition map plus its 6, less the tag: 446 - 16.
constexpr int16_t kCrcLength = 430;
}  // namespace lvd
namespace usd {  // Unallocated Space Descriptor, ECMA-167 3/10.8
constexpr int kSequenceNumber = 16, kAllocationDescriptors = 20;
// Ends after the count of allocation descriptors: 24 - 16.
constexpr int16_t kCrcLength = 8;
}  // namespace usd
namespace td {  // Terminating Descriptor, ECMA-167 3/10.9
constexpr int16_t kCrcLength = 496;
}  // namespace td
namespace lvid {  // Logical Volume Integrity Descriptor, ECMA-167 3/10.10 with UDF 2.2.6
constexpr int kRecordingTime = 16, kIntegrityType = 28, kNextUniqueId = 40, kPartitions = 72,
              kImplementationUseLength = 76, kFreeSpaceTable = 80, kSizeTable = 84, kImplementationId = 88,
              kFiles = 120, kDirectories = 124, kMinReadRevision = 128, kMinWriteRevision = 130,
              kMaxWriteRevision = 132;
// 88 bytes before the implementation use plus its 46, less the tag: 134 - 16.
constexpr int16_t kCrcLength = 118;
}  // namespace lvid
namespace avdp {  // Anchor Volume Descriptor Pointer, ECMA-167 3/10.2
constexpr int kMainLength = 16, kMainLocation = 20, kReserveLength = 24, kReserveLocation = 28;
constexpr int16_t kCrcLength = 496;
}  // namespace avdp
namespace fsd {  // File Set Descriptor, ECMA-167 4/14.1
constexpr int kRecordingTime = 16, kInterchangeLevel = 28, kMaxInterchangeLevel = 30, kCharacterSetList = 32,
              kMaxCharacterSetList = 36, kLogicalVolumeIdCharset = 48, kLogicalVolumeId = 112,
              kFileSetCharset = 240, kFileSetId = 304, kCopyrightFileId = 336, kAbstractFileId = 368,
              kRootIcbLength = 400, kRootIcbBlock = 404, kDomainId = 416;
constexpr int16_t kCrcLength = 496;
}  // namespace fsd
namespace fe {  // File Entry, ECMA-167 4/14.9, with its extended attributes (4/14.10)
constexpr int kStrategyType = 20, kMaxEntries = 24, kFileType = 27, kIcbFlags = 34, kUid = 36, kGid = 40,
              kPermissions = 44, kLinkCount = 48, kInformationLength = 56, kBlocksRecorded = 64,
              kAccessTime = 72, kModificationTime = 84, kAttributeTime = 96, kCheckpoint = 108,
              kImplementationId = 128, kUniqueId = 160, kEaLength = 168, kAdLength = 172;
// The extended attribute header descriptor and the two implementation-use attributes.
constexpr int kEaHeader = 176, kEaImplementationLocation = 192, kEaApplicationLocation = 196;
// The attributes lie back to back after the 24-byte header: 176 + 24 = 200, then 200 + 52 = 252
// for the next one, and 252 + 56 = 308 for the short_ad.
constexpr int kFreeSpaceType = 200, kFreeSpaceSubtype = 204, kFreeSpaceLength = 208, kFreeSpaceIuLength = 212,
              kFreeSpaceId = 216, kFreeSpaceChecksum = 248;
constexpr int kCgmsType = 252, kCgmsSubtype = 256, kCgmsLength = 260, kCgmsIuLength = 264, kCgmsId = 268,
              kCgmsChecksum = 300;
// The one short_ad after the attributes.
constexpr int kExtentLength = 308, kExtentBlock = 312;
// Reaches to the end of the short_ad: 176 + 132 + 8 = 316, less the tag's 16.
constexpr int16_t kCrcLength = 300;
constexpr int16_t kEaHeaderCrcLength = 8;
}  // namespace fe
namespace fid {  // File Identifier Descriptor, ECMA-167 4/14.4
constexpr int kVersion = 16, kCharacteristics = 18, kIdLength = 19, kIcbLength = 20, kIcbBlock = 24,
              kCompressionId = 38, kName = 39;
// Bytes in front of the compression id; the parent entry, which has no name, is this long before
// padding.
constexpr int kFixedLength = 38;
}  // namespace fid

// Writes a tag at `pos` of the head area and lists it for the CRC pass.
void Tag(HeadArea& head, TagList& tags, int64_t pos, uint16_t id, uint16_t serial, uint32_t location,
         int16_t crcLength, bool zeroSerial = false) {
  // PutTag leaves the CRC and its length at zero. The list entry is what makes StampDescriptorCrcs
  // finish the tag; without it the CRC would stay 0.
  PutTag(head.data() + pos, id, serial, location);
  tags.push_back({.position = pos, .crcLength = crcLength, .zeroSerial = zeroSerial});
}

// Byte position for the tag list. Unlike a pointer, it stays valid when the head area is returned
// or copied.
int64_t Pos(int64_t sector, int64_t offset = 0) { return sector * kSectorSize + offset; }

// The volume descriptor sequence at `first` (32 or 48): PVD, IUVD, PD, LVD, USD, TD.
TagList BuildVolumeSequence(const ImagePlan& plan, HeadArea& head, int64_t first) {
  // The main and the reserve sequence differ in their tag locations only, since label, time and
  // lengths come from the same plan.
  const std::string label = VolumeLabel(plan.instant);
  const uint32_t loc = U32(first);
  TagList tags;

  uint8_t* d = At(head, first);
  // The sequence numbers run from 0 to 4 through the five descriptors; the terminator has none.
  PutLE32(d + pvd::kSequenceNumber, 0);
  PutLE32(d + pvd::kNumber, 0);
  PutDstring(d + pvd::kVolumeId, 32, label);
  PutLE16(d + pvd::kVolumeSequenceNumber, 1);
  PutLE16(d + pvd::kMaxVolumeSequenceNumber, 1);
  PutLE16(d + pvd::kInterchangeLevel, 2);
  PutLE16(d + pvd::kMaxInterchangeLevel, 2);
  // Bit 0 stands for character set CS0, the one the charspecs below name.
  PutLE32(d + pvd::kCharacterSetList, 1);
  PutLE32(d + pvd::kMaxCharacterSetList, 1);
  PutDstring(d + pvd::kVolumeSetId, 128, "2850419A4_Quorm_Quorm_Quorm");
  PutCharspec(d + pvd::kDescriptorCharset);
  PutCharspec(d + pvd::kExplanatoryCharset);
  PutUdfTimestamp(d + pvd::kRecordingTime, plan.instant);
  PutImplementationId(d + pvd::kImplementationId);
  // Volume structures give their image sector as tag location, unlike the descriptors inside the
  // partition, which give logical blocks.
  Tag(head, tags, Pos(first), kPrimaryVolumeTag, 1, loc, pvd::kCrcLength);

  d = At(head, first + 1);
  PutLE32(d + iuvd::kSequenceNumber, 1);
  PutRegid(d + iuvd::kImplementationId, 0x00, "*UDF LV Info", kUdf102Suffix);
  PutCharspec(d + iuvd::kCharset);
  PutDstring(d + iuvd::kLogicalVolumeId, 128, label);
  PutImplementationId(d + iuvd::kLvImplementationId);
  Tag(head, tags, Pos(first + 1), kImplementationUseVolumeTag, 1, loc + 1, iuvd::kCrcLength);

  d = At(head, first + 2);
  PutLE32(d + pd::kSequenceNumber, 2);
  PutLE16(d + pd::kFlags, 1);
  PutLE16(d + pd::kNumber, 0);
  PutRegid(d + pd::kContents, 0x02, "+NSR02");
  PutLE32(d + pd::kAccessType, 1);
  // Logical block b is therefore image sector 261 + b. The length stops just short of the closing
  // anchor, which lies outside the partition.
  PutLE32(d + pd::kStartingLocation, U32(kPartitionStart));
  PutLE32(d + pd::kLength, U32(plan.PartitionLength()));
  PutImplementationId(d + pd::kImplementationId);
  Tag(head, tags, Pos(first + 2), kPartitionTag, 1, loc + 2, pd::kCrcLength);

  d = At(head, first + 3);
  PutLE32(d + lvd::kSequenceNumber, 3);
  PutCharspec(d + lvd::kCharset);
  PutDstring(d + lvd::kLogicalVolumeId, 128, label);
  PutLE32(d + lvd::kBlockSize, U32(kSectorSize));
  PutRegid(d + lvd::kDomainId, 0x00, "*OSTA UDF Compliant", std::string_view("\x02\x01\x03", 3));
  // Two blocks: the File Set Descriptor and its terminator. The location fields after this length
  // are left as the zeros the head area began with.
  PutLE32(d + lvd::kFileSetExtentLength, 4096);  // file set descriptor extent: block 0 of partition 0
  // One map of 6 bytes: the table length, the map count and the map length below have to change
  // together.
  PutLE32(d + lvd::kMapTableLength, 6);
  PutLE32(d + lvd::kPartitionMaps, 1);
  PutImplementationId(d + lvd::kImplementationId);
  // Two sectors: the integrity descriptor at 64 and its terminator at 65.
  PutLE32(d + lvd::kIntegrityExtentLength, 4096);
  PutLE32(d + lvd::kIntegrityExtentLocation, U32(kIntegritySector));
  d[lvd::kMapType] = 1;
  d[lvd::kMapLength] = 6;
  PutLE16(d + lvd::kMapVolumeSequenceNumber, 1);
  PutLE16(d + lvd::kMapPartitionNumber, 0);
  Tag(head, tags, Pos(first + 3), kLogicalVolumeTag, 1, loc + 3, lvd::kCrcLength);

  d = At(head, first + 4);
  PutLE32(d + usd::kSequenceNumber, 4);
  PutLE32(d + usd::kAllocationDescriptors, 0);
  Tag(head, tags, Pos(first + 4), kUnallocatedSpaceTag, 1, loc + 4, usd::kCrcLength);

  // The tag is all that is written; the rest is already zero, and the CRC runs over those zeros.
  Tag(head, tags, Pos(first + 5), kTerminatingTag, 0, loc + 5, td::kCrcLength);
  return tags;
}

// The fields every File Entry of the image shares (root, VIDEO_TS, files).
struct EntryFields {
  uint32_t block;          // tag location
  uint8_t fileType;        // 4 directory, 5 file
  uint32_t permissions;
  uint16_t linkCount;
  // Content size in bytes. It also becomes the length of the single extent.
  uint64_t length;
  uint64_t blocksRecorded;
  uint64_t uniqueId;
  // Serial of the extended attribute header's tag; the entry's own tag takes 0.
  uint16_t eaSerial;
  // Where the content starts, as a logical block.
  uint32_t extentBlock;
  bool zeroSerials = false;   // the CRC pass sets both tags' serial to 0
};

// Writes one File Entry with its attributes and a single extent. Nothing is cleared first, so the
// block has to be zero beforehand.
void PutFileEntry(HeadArea& head, TagList& tags, int64_t pos, const EntryFields& e, const BuildInstant& t) {
  uint8_t* d = head.data() + pos;
  PutLE16(d + fe::kStrategyType, 4);
  PutLE16(d + fe::kMaxEntries, 1);
  d[fe::kFileType] = e.fileType;
  PutLE16(d + fe::kIcbFlags, 0x0230);  // short_ad, non-relocatable, archive, contiguous
  // All ones means that no owner or group is specified.
  PutLE32(d + fe::kUid, 0xFFFFFFFF);
  PutLE32(d + fe::kGid, 0xFFFFFFFF);
  PutLE32(d + fe::kPermissions, e.permissions);
  PutLE16(d + fe::kLinkCount, e.linkCount);
  PutLE64(d + fe::kInformationLength, e.length);
  PutLE64(d + fe::kBlocksRecorded, e.blocksRecorded);
  PutUdfTimestamp(d + fe::kAccessTime, t);
  PutUdfTimestamp(d + fe::kModificationTime, t);
  PutUdfTimestamp(d + fe::kAttributeTime, t);
  PutLE32(d + fe::kCheckpoint, 1);
  PutImplementationId(d + fe::kImplementationId);
  PutLE64(d + fe::kUniqueId, e.uniqueId);
  // 24 for the header plus 52 and 56 for the two attributes make 132. With the 8 bytes of one
  // short_ad the entry ends at byte 316.
  PutLE32(d + fe::kEaLength, 132);
  PutLE32(d + fe::kAdLength, 8);
  // Extended attributes: header, then "*UDF FreeEASpace" and "*UDF DVD CGMS Info".
  PutLE32(d + fe::kEaImplementationLocation, 24);
  // Equal to the total attribute length, so no application attributes follow.
  PutLE32(d + fe::kEaApplicationLocation, 132);
  PutLE32(d + fe::kFreeSpaceType, 2048);
  d[fe::kFreeSpaceSubtype] = 1;
  PutLE32(d + fe::kFreeSpaceLength, 52);
  PutLE32(d + fe::kFreeSpaceIuLength, 4);
  PutRegid(d + fe::kFreeSpaceId, 0x00, "*UDF FreeEASpace", kUdf102Suffix);
  // Precomputed sum of the attribute's first 48 bytes: 65 for type, subtype and lengths, 1309 for
  // the name and 3 for the suffix make 1377, or 0x0561. A change to one of these fields calls for
  // a new constant.
  PutLE16(d + fe::kFreeSpaceChecksum, 0x0561);
  PutLE32(d + fe::kCgmsType, 2048);
  d[fe::kCgmsSubtype] = 1;
  PutLE32(d + fe::kCgmsLength, 56);
  PutLE32(d + fe::kCgmsIuLength, 8);
  PutRegid(d + fe::kCgmsId, 0x00, "*UDF DVD CGMS Info", kUdf102Suffix);
  // The same sum for this attribute: 73 + 1277 + 3 = 1353, or 0x0549.
  PutLE16(d + fe::kCgmsChecksum, 0x0549);
  // The top two bits of this field are the extent type. A length below 2^30 leaves them 0, which
  // means recorded and allocated.
  PutLE32(d + fe::kExtentLength, static_cast<uint32_t>(e.length));
  PutLE32(d + fe::kExtentBlock, e.extentBlock);
  // The header first: the entry's CRC covers it.
  Tag(head, tags, pos + fe::kEaHeader, kExtendedAttributeHeaderTag, e.eaSerial, e.block, fe::kEaHeaderCrcLength,
      e.zeroSerials);
  // Both tags carry the same block, since the header lies inside the entry.
  Tag(head, tags, pos, kFileEntryTag, 0, e.block, fe::kCrcLength, e.zeroSerials);
}

// The fields of one File Identifier Descriptor.
struct IdentifierFields {
  uint16_t serial;
  uint32_t dirBlock;          // tag location: the directory's block
  uint8_t characteristics;    // 0x02 directory, 0x08 parent
  uint32_t icbBlock;          // the File Entry it names
  std::string_view name;      // empty for the parent entry
  bool zeroSerial = false;
};

// Returns the descriptor's padded length.
int PutFileIdentifier(HeadArea& head, TagList& tags, int64_t pos, const IdentifierFields& f) {
  uint8_t* d = head.data() + pos;
  // A name has its compression id in front, so the stored length is one more than the characters.
  // The parent entry gets 0, without even that byte.
  int idLen = f.name.empty() ? 0 : static_cast<int>(f.name.size()) + 1;
  // Rounds up to a multiple of 4: the parent entry takes (38 + 0 + 3) / 4 * 4 = 40, "VIDEO_TS" (38
  // + 9 + 3) / 4 * 4 = 48, and a 12-character file name (38 + 13 + 3) / 4 * 4 = 52. The directory
  // lengths in BuildFileSystem rest on these results.
  int len = (fid::kFixedLength + idLen + 3) / 4 * 4;
  std::memset(d, 0, len);
  PutLE16(d + fid::kVersion, 1);
  d[fid::kCharacteristics] = f.characteristics;
  d[fid::kIdLength] = static_cast<uint8_t>(idLen);
  PutLE32(d + fid::kIcbLength, 2048);
  PutLE32(d + fid::kIcbBlock, f.icbBlock);
  if (idLen) {
    d[fid::kCompressionId] = 0x08;
    PutText(d + fid::kName, f.name);
  }
  // The padding bytes count toward the CRC too.
  Tag(head, tags, pos, kFileIdentifierTag, f.serial, f.dirBlock, static_cast<int16_t>(len - 16), f.zeroSerial);
  return len;
}

// File k's unique id: the decimal digits of 10 + k read as hexadecimal digits.
uint64_t FileUniqueId(int k) { return std::stoull(std::to_string(10 + k), nullptr, 16); }

// Completes one tag in place. The checksum covers the CRC, its length and the serial, so it has to
// come after all three.
void StampTag(HeadArea& head, const DescriptorTag& t, const CrcFunction& crc) {
  uint8_t* tag = head.data() + t.position;
  uint16_t c = crc(tag + 16, t.crcLength);
  PutLE16(tag + 8, c);
  PutLE16(tag + 10, static_cast<uint16_t>(t.crcLength));
  // Clearing the low byte is enough, because the tags marked this way are written with serial 0 or
  // 1.
  if (t.zeroSerial) tag[6] = 0;
  tag[4] = TagChecksum(tag);
}

// Keeps the order within each list, on which the CRC of a File Entry depends.
void Append(TagList& to, TagList more) { to.insert(to.end(), more.begin(), more.end()); }

}  // namespace

// Name, first sector and sector count of each region. The last one ends at 261 + 6 + n, so 21
// files bring it to 288, exactly where the data begins. Sectors between the regions, such as 21 to
// 31, stay zero.
std::vector<Region> HeadRegions(const ImagePlan& plan) {
  return {
      {"UDF_Bridge.udi", kBridgeSector, 5},
      {"Main_Volume.udi", kMainSequenceSector, 6},
      {"Reserve_Volume.udi", kReserveSequenceSector, 6},
      {"Logical_Volume.udi", kIntegritySector, 2},
      {"First_Anchor.udi", kFirstAnchorSector, 1},
      {"ISO9660_UDF.udi", kIsoPathTableLSector, 4},
      {"UDF_102.udi", kPartitionStart, 6 + plan.FileCount()},
  };
}

TagList BuildBridgeDescriptors(const ImagePlan& plan, HeadArea& head) {
  const BuildInstant& t = plan.instant;
  uint8_t* pvd = At(head, kBridgeSector);
  // Text fields of this descriptor are padded with blanks, so bytes 0 to 882 start as spaces.
  // Numeric and reserved fields have to be set or zeroed afterwards, or they would hold 0x20
  // bytes.
  std::memset(pvd, ' ', 883);
  pvd[0] = 0x01;
  PutText(pvd + 1, "CD001");
  pvd[6] = 0x01;
  pvd[7] = 0x00;
  PutText(pvd + 40, VolumeLabel(t));
  std::memset(pvd + 72, 0, 8);
  PutBothEndian32(pvd + 80, U32(plan.totalSectors));
  std::memset(pvd + 88, 0, 32);
  PutBothEndian16(pvd + 120, 1);
  PutBothEndian16(pvd + 124, 1);
  PutBothEndian16(pvd + 128, 2048);
  // Path table size: 10 bytes for the root and 16 for VIDEO_TS, the 26 that BuildIsoDirectories
  // copies.
  PutBothEndian32(pvd + 132, 26);
  PutLE32(pvd + 140, U32(kIsoPathTableLSector));
  // There is no optional second table; without these zeros the blanks would read as a sector
  // number.
  std::memset(pvd + 144, 0, 4);
  PutBE32(pvd + 148, U32(kIsoPathTableMSector));
  std::memset(pvd + 152, 0, 4);
  // Writes 40 bytes, 156 to 195, of which the last six are System Use.
  PutIsoRecord(pvd + 156, U32(kIsoRootSector), 2048, true, kDot, t);
  pvd[156] = 34;  // the root record of the volume descriptor has no System Use
  // Has to follow the root record, whose six surplus bytes at 190 to 195 it overwrites.
  PutText(pvd + 190, "UNTITLED");
  PutIsoVolumeDate(pvd + 813, t);
  PutIsoVolumeDate(pvd + 830, t);
  PutIsoVolumeDate(pvd + 847, t);
  PutIsoVolumeDate(pvd + 864, t);
  pvd[881] = 0x01;
  pvd[882] = 0x00;
  PutText(pvd + 883, "TESSID.1.0");

  uint8_t* term = At(head, kBridgeSector + 1);
  // Type 255 closes the set of ISO volume descriptors.
  term[0] = 0xFF;
  PutText(term + 1, "CD001");
  term[6] = 0x01;
  const char* const kVrs[] = {"BEA01", "NSR02", "TEA01"};
  // A UDF reader looks for these three, in this order, directly after the ISO descriptors: sectors
  // 18, 19 and 20.
  for (int i = 0; i < 3; ++i) {
    uint8_t* d = At(head, kBridgeSector + 2 + i);
    d[0] = 0x00;
    PutText(d + 1, kVrs[i]);
    d[6] = 0x01;
  }
  return {};  // ISO 9660 and volume recognition: no tags
}

TagList BuildMainVolumeSequence(const ImagePlan& plan, HeadArea& head) {
  return BuildVolumeSequence(plan, head, kMainSequenceSector);
}

// The same descriptors again at sector 48, for a reader that cannot read the main sequence.
TagList BuildReserveVolumeSequence(const ImagePlan& plan, HeadArea& head) {
  return BuildVolumeSequence(plan, head, kReserveSequenceSector);
}

TagList BuildIntegritySequence(const ImagePlan& plan, HeadArea& head) {
  TagList tags;
  uint8_t* d = At(head, kIntegritySector);
  PutUdfTimestamp(d + lvid::kRecordingTime, plan.instant);
  PutLE32(d + lvid::kIntegrityType, 1);      // Close Integrity Descriptor
  // Above the ids given out in BuildFileSystem, which reach 0x31 even with 21 files.
  PutLE64(d + lvid::kNextUniqueId, 0x1000);
  PutLE32(d + lvid::kPartitions, 1);
  // 32 bytes of implementation id, two 4-byte counts and three 2-byte revisions: 32 + 8 + 6 = 46.
  PutLE32(d + lvid::kImplementationUseLength, 46);
  // With one partition each table holds a single value: no free blocks here, the partition's full
  // length next.
  PutLE32(d + lvid::kFreeSpaceTable, 0);
  PutLE32(d + lvid::kSizeTable, U32(plan.PartitionLength()));
  PutImplementationId(d + lvid::kImplementationId);
  PutLE32(d + lvid::kFiles, U32(plan.FileCount()));
  // The root and VIDEO_TS.
  PutLE32(d + lvid::kDirectories, 2);
  PutLE16(d + lvid::kMinReadRevision, 0x0102);
  PutLE16(d + lvid::kMinWriteRevision, 0x0102);
  PutLE16(d + lvid::kMaxWriteRevision, 0x0102);
  Tag(head, tags, Pos(kIntegritySector), kIntegrityTag, 0, U32(kIntegritySector), lvid::kCrcLength);
  Tag(head, tags, Pos(kIntegritySector + 1), kTerminatingTag, 0, U32(kIntegritySector + 1), td::kCrcLength);
  return tags;
}

namespace {
// Body shared by the first and the closing anchor. BuildClosingAnchor stores a constant CRC for
// it, so a change here needs a new constant there.
void PutAnchorBody(uint8_t* d) {
  // 32768 bytes are 16 sectors for each sequence, of which BuildVolumeSequence fills the first 6.
  PutLE32(d + avdp::kMainLength, 32768);
  PutLE32(d + avdp::kMainLocation, U32(kMainSequenceSector));
  PutLE32(d + avdp::kReserveLength, 32768);
  PutLE32(d + avdp::kReserveLocation, U32(kReserveSequenceSector));
}
}  // namespace

// The plan goes unused; the parameter gives this builder the signature that the loop in
// BuildHeadArea calls.
TagList BuildFirstAnchor(const ImagePlan&, HeadArea& head) {
  TagList tags;
  PutAnchorBody(At(head, kFirstAnchorSector));
  Tag(head, tags, Pos(kFirstAnchorSector), kAnchorTag, 0, U32(kFirstAnchorSector), avdp::kCrcLength);
  return tags;
}

// A sector of its own, because it lies after the file data and so outside the head area. It never
// enters the tag list and has to leave here with CRC and checksum complete.
Sector BuildClosingAnchor(const ImagePlan& plan) {
  Sector s{};
  PutAnchorBody(s.data());
  PutTag(s.data(), kAnchorTag, 0, U32(plan.ClosingAnchorSector()));
  // The body is the same in every image, so its CRC is a constant.
  PutLE16(s.data() + 8, 0xD701);
  PutLE16(s.data() + 10, static_cast<uint16_t>(avdp::kCrcLength));
  // Taken again, because PutTag computed its checksum while the CRC fields were still zero.
  s[4] = TagChecksum(s.data());
  return s;
}

TagList BuildIsoDirectories(const ImagePlan& plan, HeadArea& head) {
  const BuildInstant& t = plan.instant;
  // The extents are literals: 0x0103 is 259, the root, and 0x0104 is 260, VIDEO_TS. Moving
  // kIsoRootSector or kIsoVideoTsSector means changing both tables.
  static const uint8_t kPathL[26] = {0x01, 0x00, 0x03, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                                     0x08, 0x00, 0x04, 0x01, 0x00, 0x00, 0x01, 0x00,
                                     'V', 'I', 'D', 'E', 'O', '_', 'T', 'S'};
  // The same two records with extent and parent number in big-endian order.
  static const uint8_t kPathM[26] = {0x01, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00, 0x01, 0x00, 0x00,
                                     0x08, 0x00, 0x00, 0x00, 0x01, 0x04, 0x00, 0x01,
                                     'V', 'I', 'D', 'E', 'O', '_', 'T', 'S'};
  std::memcpy(At(head, kIsoPathTableLSector), kPathL, sizeof kPathL);
  std::memcpy(At(head, kIsoPathTableMSector), kPathM, sizeof kPathM);

  uint8_t* root = At(head, kIsoRootSector);
  int o = PutIsoRecord(root, U32(kIsoRootSector), 2048, true, kDot, t);
  // The root has no parent, so its second record points back to the root itself.
  o += PutIsoRecord(root + o, U32(kIsoRootSector), 2048, true, kDotDot, t);
  PutIsoRecord(root + o, U32(kIsoVideoTsSector), 2048, true, "VIDEO_TS", t);

  uint8_t* dir = At(head, kIsoVideoTsSector);
  o = PutIsoRecord(dir, U32(kIsoVideoTsSector), 2048, true, kDot, t);
  o += PutIsoRecord(dir + o, U32(kIsoRootSector), 2048, true, kDotDot, t);
  // A 12-character name with ";1" makes a 54-byte record, so even 21 files need 80 + 21 * 54 =
  // 1214 of the sector's 2048 bytes.
  for (const DvdFile* f : plan.NameOrder())
    o += PutIsoRecord(dir + o, U32(f->startSector), U32(f->size), false, f->dvdName + ";1", t);
  dir[o] = 0;  // end of the records
  return {};
}

TagList BuildFileSystem(const ImagePlan& plan, HeadArea& head) {
  const BuildInstant& t = plan.instant;
  const std::string label = VolumeLabel(t);
  const int n = plan.FileCount();
  TagList tags;

  // From here on tag locations and ICB addresses are logical blocks, while Pos still takes image
  // sectors: block 2 is sector 263.
  uint8_t* d = At(head, kPartitionStart);
  PutUdfTimestamp(d + fsd::kRecordingTime, t);
  PutLE16(d + fsd::kInterchangeLevel, 3);
  PutLE16(d + fsd::kMaxInterchangeLevel, 3);
  PutLE32(d + fsd::kCharacterSetList, 1);
  PutLE32(d + fsd::kMaxCharacterSetList, 1);
  PutCharspec(d + fsd::kLogicalVolumeIdCharset);
  PutDstring(d + fsd::kLogicalVolumeId, 128, label);
  PutCharspec(d + fsd::kFileSetCharset);
  PutDstring(d + fsd::kFileSetId, 32, label);
  PutDstring(d + fsd::kCopyrightFileId, 32, "");
  PutDstring(d + fsd::kAbstractFileId, 32, "");
  PutLE32(d + fsd::kRootIcbLength, 2048);
  PutLE32(d + fsd::kRootIcbBlock, 2);  // root directory File Entry
  PutRegid(d + fsd::kDomainId, 0x00, "*OSTA UDF Compliant", std::string_view("\x02\x01\x03", 3));
  Tag(head, tags, Pos(kPartitionStart), kFileSetTag, 0, 0, fsd::kCrcLength);
  Tag(head, tags, Pos(kPartitionStart + 1), kTerminatingTag, 0, 1, td::kCrcLength);

  // Logical blocks 2-5: the root directory's entry and identifiers, then VIDEO_TS's.
  PutFileEntry(head, tags, Pos(kPartitionStart + 2),
               {.block = 2, .fileType = 4, .permissions = 0x14A5, .linkCount = 3, .length = 88,
                .blocksRecorded = 1, .uniqueId = 0, .eaSerial = 0, .extentBlock = 3},
               t);
  // The parent entry's 40 bytes and the 48 of "VIDEO_TS" make up the length of 88 given above.
  int64_t rootDir = Pos(kPartitionStart + 3);
  int o = PutFileIdentifier(head, tags, rootDir,
                            {.serial = 0, .dirBlock = 3, .characteristics = 0x0A, .icbBlock = 2, .name = ""});
  PutFileIdentifier(head, tags, rootDir + o,
                    {.serial = 0, .dirBlock = 3, .characteristics = 0x02, .icbBlock = 4, .name = "VIDEO_TS"});

  // 40 for the parent entry and 52 for each file, which holds for names of 10 to 13 characters.
  // With 21 files it is 40 + 52 * 21 = 1132, still within the one recorded block.
  const uint64_t dirLength = 40 + 52 * static_cast<uint64_t>(n);
  // Permissions are three 5-bit groups for other, group and owner: 0x14A5 is 5 in each, read and
  // execute, and the files' 0x1084 is 4 in each, read only.
  PutFileEntry(head, tags, Pos(kPartitionStart + 4),
               {.block = 4, .fileType = 4, .permissions = 0x14A5, .linkCount = 1, .length = dirLength,
                .blocksRecorded = 1, .uniqueId = 0x10, .eaSerial = 1, .extentBlock = 5},
               t);
  int64_t dir = Pos(kPartitionStart + 5);
  o = PutFileIdentifier(head, tags, dir,
                        {.serial = 0, .dirBlock = 5, .characteristics = 0x0A, .icbBlock = 2, .name = ""});
  for (int k = 1; k <= n; ++k)
    o += PutFileIdentifier(head, tags, dir + o,
                           {.serial = 1, .dirBlock = 5, .characteristics = 0x00,
                            .icbBlock = U32(kFirstFileEntryBlock + k - 1), .name = plan.files[k - 1].dvdName,
                            .zeroSerial = true});

  // File k gets block 5 + k: file 1 is in sector 267 and file 21 in 287, the last before the data.
  // The unique ids start at 0x11 and go from 0x19 to 0x20 at file 10, so they stay above the 0x10
  // of VIDEO_TS and do not repeat.
  for (int k = 1; k <= n; ++k) {
    const DvdFile& f = plan.files[k - 1];
    uint32_t block = U32(kFirstFileEntryBlock + k - 1);
    // The extent is relative to the partition: data at sector 288 becomes block 288 - 261 = 27.
    PutFileEntry(head, tags, Pos(kPartitionStart + block),
                 {.block = block, .fileType = 5, .permissions = 0x1084, .linkCount = 1,
                  .length = static_cast<uint64_t>(f.size), .blocksRecorded = static_cast<uint64_t>(f.size / kSectorSize),
                  .uniqueId = FileUniqueId(k), .eaSerial = 1, .extentBlock = U32(f.startSector - kPartitionStart),
                  .zeroSerials = true},
                 t);
  }
  return tags;
}

// Replaces whatever the tag list held. The tags in the result have no CRC until
// StampDescriptorCrcs has run over this list.
HeadArea BuildHeadArea(const ImagePlan& plan, TagList& tags) {
  // 288 * 2048 = 589,824 zero bytes. The builders count on them and leave unused fields untouched.
  HeadArea head(kHeadSectors * kSectorSize, 0);
  tags.clear();
  // The regions do not overlap, so the builders do not depend on each other's output.
  for (auto* build : {BuildBridgeDescriptors, BuildMainVolumeSequence, BuildReserveVolumeSequence,
                      BuildIntegritySequence, BuildFirstAnchor, BuildIsoDirectories, BuildFileSystem})
    Append(tags, build(plan, head));
  return head;
}

// Drops the tag list, so the CRC fields of this result stay 0.
HeadArea BuildHeadArea(const ImagePlan& plan) {
  TagList tags;
  return BuildHeadArea(plan, tags);
}

// Goes from front to back, so that an attribute header is complete before the CRC of the File
// Entry around it is taken.
void StampDescriptorCrcs(const TagList& tags, HeadArea& head, const CrcFunction& crc) {
  for (const DescriptorTag& t : tags) StampTag(head, t, crc);
}

// Estimates one minute for each 100 MB, less one: 2,000,000 sectors are 4096 MB, which gives
// 40.96, then 40, then 39 minutes.
std::string RemainingTimeCaption(int64_t totalSectors, int32_t* minutes) {
  double megabytes = std::floor(static_cast<double>(totalSectors) * 2048.0 / 1000000.0);
  double r = megabytes * 10.0 / 1000.0;
  r = (r < 1) ? std::floor(r * 10.0) : std::floor(r);
  r = std::fabs(r - 1);
  *minutes = static_cast<int32_t>(r);
  // A result of 0 is shown as 1 minute, while the caller's value stays 0: 150 MB gives 1.5, then
  // 1, then 0.
  if (*minutes == 0) return "Time remaining:   1 Min";
  return "Time remaining: " + std::to_string(*minutes) + "  Min";
}

}  // namespace image
