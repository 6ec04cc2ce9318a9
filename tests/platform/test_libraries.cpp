// Late binding of the outside libraries, and the DiskTool and CRC_DLL stand-ins.
#include <sys/statvfs.h>

#include <cstdint>
#include <cstring>

#include "platform/crc_dll/crc_dll.h"
#include "platform/disktool/disktool.h"
#include "platform/vb_error.h"
#include "platform/win_dll.h"
#include "platform/win_dosdev.h"
#include "platform/win_files.h"
#include "platform/win_paths.h"
#include "platform_test.h"

namespace {

using Libraries = PlatformTest;

// Binds functions of outside libraries by name at run time and checks both the binding and the
// results of the bound functions. Failed binds are compared by run-time error number, which tells
// a missing library from a missing entry. The checksum function is held against known values and
// against descriptors written by mkudffs; the free-space function is held against what statvfs
// reports for the same host folder. Small wrappers bind the function anew on each call, so the
// tests work with plain values.
int BindError(const char* library, const char* name) {
  try {
    win::BindProc(library, name);
  } catch (const vb::RuntimeError& e) {
    return e.Number();
  }
  return 0;
}

TEST_F(Libraries, DecoratedNamesMapToPlainExports) {
  struct Case {
    const char *decorated, *plain;
  } cases[] = {
      {"_Dt_GetNumOfLBOnDisk@4", "Dt_GetNumOfLBOnDisk"}, {"_GetCksum@8", "GetCksum"},
      {"_Halv_FileRead@4", "Halv_FileRead"},              {"_Halv_FileWrite@4", "Halv_FileWrite"},
      {"_Halv_SetVobFilePath@4", "Halv_SetVobFilePath"},  {"_Halv_SetVideoBitrate@4", "Halv_SetVideoBitrate"},
      {"_Halv_SetAudioFormat@4", "Halv_SetAudioFormat"},  {"_Halv_SetVideoPreference@4", "Halv_SetVideoPreference"},
      {"_Halv_SetDuration@12", "Halv_SetDuration"},       {"_kqchk_GetSerialNo@12", "kqchk_GetSerialNo"},
      {"fnGetNumRecorders", "fnGetNumRecorders"},
  };
  // The leading underscore and the @ with its number are dropped, so _GetCksum@8 becomes GetCksum;
  // a name without them comes back unchanged.
  for (const auto& c : cases) EXPECT_EQ(win::PlainExportName(c.decorated), c.plain);
}

TEST_F(Libraries, MissingLibraryOrEntryIsARunTimeError) {
  EXPECT_EQ(BindError("NoSuchLibrary", "_GetCksum@8"), vb::ErrDllNotFound);
  // A library name that contains a path is reported as not found, so binding cannot leave the
  // search folders.
  EXPECT_EQ(BindError("../CRC_DLL", "_GetCksum@8"), vb::ErrDllNotFound);
  EXPECT_EQ(BindError("CRC_DLL", "_NoSuchEntry@4"), vb::ErrEntryPointNotFound);
  // The entry exists in DiskTool, but only the named library is searched.
  EXPECT_EQ(BindError("CRC_DLL", "_Dt_GetNumOfLBOnDisk@4"), vb::ErrEntryPointNotFound);
  EXPECT_EQ(BindError("CRC_DLL.dll", "_GetCksum@8"), 0);
}

TEST_F(Libraries, LibraryFromTheTestFolderComesFirst) {
  // A copy of DiskTool under another name, found only through the test folder.
  std::filesystem::create_directories(Tmp() + "/libs");
  std::filesystem::copy_file(BinDir() + "/libDiskTool.so", Tmp() + "/libDiskCopy.so");
  // This failure must not be remembered, since the same name has to bind once the folder is set.
  EXPECT_EQ(BindError("DiskCopy", "_Dt_GetNumOfLBOnDisk@4"), vb::ErrDllNotFound);
  // The folder passed is the parent; the library itself lies in libs below it.
  win::SetLibrarySearchFolderForTests(Tmp());
  EXPECT_EQ(BindError("DiskCopy", "_Dt_GetNumOfLBOnDisk@4"), 0);
  win::SetLibrarySearchFolderForTests("");
}

// The length is passed as int16_t, so at most 32767 bytes fit; a larger size would turn into a
// different, often negative, number.
uint16_t Cksum(const std::vector<uint8_t>& bytes) {
  auto* fn = win::Bind<GetCksum_fn>("CRC_DLL", "_GetCksum@8");
  return fn(bytes.data(), int16_t(bytes.size()));
}

std::vector<uint8_t> Bytes(const char* text) { return {text, text + std::strlen(text)}; }

TEST_F(Libraries, CrcKnownValues) {
  // Anchor volume descriptor pointer body: main extent 32768 at 32, reserve
  // 32768 at 48, then zeros.
  std::vector<uint8_t> avdp(496, 0);
  uint32_t fields[] = {32768, 32, 32768, 48};
  // Writes each field with its low byte first: 32768 becomes 00 80 00 00.
  for (int i = 0; i < 4; ++i)
    for (int b = 0; b < 4; ++b) avdp[size_t(i * 4 + b)] = uint8_t(fields[i] >> (8 * b));
  EXPECT_EQ(Cksum(avdp), 0xD701);
  EXPECT_EQ(Cksum(Bytes("123456789")), 0x31C3);  // CRC-16/XMODEM check value
  EXPECT_EQ(Cksum(Bytes("A")), 0x58E5);
  EXPECT_EQ(Cksum({0x00}), 0x0000);
  auto* fn = win::Bind<GetCksum_fn>("CRC_DLL", "_GetCksum@8");
  EXPECT_EQ(fn(avdp.data(), 0), 0);
  // A negative length gives 0, just as an empty buffer does.
  EXPECT_EQ(fn(avdp.data(), -1), 0);
}

// Every tagged descriptor that mkudffs writes carries a CRC we must reproduce.
TEST_F(Libraries, CrcAgreesWithDescriptorsOfMkudffs) {
  std::string img = Tmp() + "/t.udf";
  // resize_file needs an existing file, so an empty one is made first and then grown to 8 MiB,
  // which is 4096 sectors.
  WriteHost(img, "");
  std::filesystem::resize_file(img, 8 << 20);
  std::string out;
  ASSERT_EQ(RunCommand("mkudffs --media-type=hd --blocksize=2048 --udfrev=0x0102 '" + img + "'", &out), 0) << out;
  std::string data = ReadHost(img);
  int checked = 0;
  for (size_t s = 0; s + 1 < data.size() / 2048; ++s) {
    const auto* t = reinterpret_cast<const uint8_t*>(data.data() + s * 2048);
    unsigned ident = t[0] | t[1] << 8, sum = 0;
    // Byte 4 holds the sum of the other 15 tag bytes modulo 256, so it is left out of its own sum.
    for (int i = 0; i < 16; ++i)
      if (i != 4) sum += t[i];
    unsigned len = t[10] | t[11] << 8;
    // Sectors that do not look like a tagged descriptor are skipped. The limit of 2032 is 2048
    // less the 16-byte tag, so the body stays inside the sector.
    if (ident == 0 || ident > 266 || (sum & 0xFF) != t[4] || len == 0 || len > 2032) continue;
    std::vector<uint8_t> body(t + 16, t + 16 + len);
    EXPECT_EQ(Cksum(body), unsigned(t[8] | t[9] << 8)) << "sector " << s << " tag " << ident;
    ++checked;
  }
  // Without this, an image in which every sector was skipped would pass.
  EXPECT_GE(checked, 8);
}

int32_t FreeBlocks(const char* drive) {
  return win::Bind<Dt_GetNumOfLBOnDisk_fn>("DiskTool", "_Dt_GetNumOfLBOnDisk@4")(drive);
}

// Turns the space open to ordinary users into 2048-byte blocks: 1000 fragments of 4096 bytes give
// 2000. The cap matches the 32-bit result of the bound function.
int64_t StatvfsBlocks(const std::string& host) {
  struct statvfs sv;
  EXPECT_EQ(statvfs(host.c_str(), &sv), 0);
  return std::min<int64_t>(int64_t(sv.f_bavail) * int64_t(sv.f_frsize) / 2048, 0x7FFFFFFF);
}

TEST_F(Libraries, FreeBlocksOfMappedDrives) {
  MapDrive('d', Tmp() + "/work");
  std::filesystem::create_directories(Tmp() + "/virtual");
  ASSERT_EQ(win::DefineDosDeviceA(0, "K:", win::FromHost(Tmp() + "/virtual").c_str()), 1);
  for (auto [drive, host] : {std::pair{"C:", Home() + "/drive_c"}, std::pair{"d:", Tmp() + "/work"},
                             std::pair{"K:", Tmp() + "/virtual"}, std::pair{"Z:", std::string("/")}}) {
    // Measured before and after the call, so the result only has to fall between the two, with 256
    // blocks or 512 KiB to spare.
    int64_t before = StatvfsBlocks(host);
    int64_t got = FreeBlocks(drive);
    int64_t after = StatvfsBlocks(host);
    // Other writers may change the free space between the readings.
    EXPECT_GE(got, std::min(before, after) - 256) << drive;
    EXPECT_LE(got, std::max(before, after) + 256) << drive;
    EXPECT_GT(got, 0) << drive;
  }
  // An unmapped letter, an empty name, a missing colon, a digit and two letters each give 0
  // instead of an error.
  for (const char* bad : {"Q:", "", "D", "1:", "DD"}) EXPECT_EQ(FreeBlocks(bad), 0) << bad;
  EXPECT_EQ(FreeBlocks(nullptr), 0);
}

}  // namespace

namespace {

TEST_F(Libraries, FreeBlocksOfAFolderAreThoseOfTheDiskThatHoldsIt) {
  MapDrive('d', Tmp() + "/work");
  SmallDisk small(Tmp() + "/work/Small", 4 << 20);
  if (!small.Mounted()) GTEST_SKIP() << "mounting a small disk needs root";
  std::filesystem::create_directories(Tmp() + "/work/Small/Deeper");
  // 4 MiB is 2048 blocks, and the new disk is expected to report all of them as free.
  const int32_t smallBlocks = (4 << 20) / 2048;
  // Below the drive's root, in any letter case, down to the deepest folder that exists.
  for (const char* folder : {"D:\\Small", "d:\\small\\", "D:\\SMALL\\deeper\\VIDEO_TS\\", "D:\\Small\\..\\Small\\x"})
    EXPECT_EQ(FreeBlocks(folder), smallBlocks) << folder;
  // Holds only while the disk behind D: has more than 4 MiB free.
  EXPECT_GT(FreeBlocks("D:"), smallBlocks);
  EXPECT_GT(FreeBlocks("D:\\"), smallBlocks);
  // The .. is resolved before the disk is chosen, so this path means the root of D: and not the
  // small disk.
  EXPECT_GT(FreeBlocks("D:\\Small\\..\\"), smallBlocks);
}

}  // namespace
