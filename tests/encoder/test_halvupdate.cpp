// The encoder project-file library: its exports, result codes and file
// handling, the default project file that ships, and random damage.
#include <dlfcn.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <random>

#include "encoder_test.h"
#include "formats/halv_project.h"
#include "libs/halvupdate/halvupdate.h"
#include "platform/win_dll.h"

namespace fs = std::filesystem;

namespace {

// Each test loads a private copy of the library, so its one image starts
// all zero whatever other tests did in this process.
class HalvLibrary : public EncoderTest {
protected:
  // A failed ASSERT_NE here ends SetUp and makes GoogleTest skip the test body, so no test runs
  // with unset function pointers. The loader tells libraries apart by their file, which is why the
  // copy under Tmp() gets static data of its own even if another copy is loaded in this process.
  void SetUp() override {
    EncoderTest::SetUp();
    fs::create_directories(Tmp() + "/lib");
    fs::copy_file(BinDir() + "/libHalvUpdate.so", Tmp() + "/lib/libHalvUpdate.so");
    handle_ = dlopen((Tmp() + "/lib/libHalvUpdate.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    Read = Proc<Halv_Path_fn>("_Halv_FileRead@4");
    Write = Proc<Halv_Path_fn>("_Halv_FileWrite@4");
    SetVobFilePath = Proc<Halv_Path_fn>("_Halv_SetVobFilePath@4");
    SetVideoBitrate = Proc<Halv_Value_fn>("_Halv_SetVideoBitrate@4");
    SetAudioFormat = Proc<Halv_Value_fn>("_Halv_SetAudioFormat@4");
    SetVideoPreference = Proc<Halv_Value_fn>("_Halv_SetVideoPreference@4");
    SetDuration = Proc<Halv_SetDuration_fn>("_Halv_SetDuration@12");
  }
  // TearDown also runs after a SetUp that failed, when the handle can still be null.
  void TearDown() override {
    if (handle_) dlclose(handle_);
    EncoderTest::TearDown();
  }
  // Looks up an export by its stdcall-decorated name, in which the number after @ counts the
  // argument bytes: three 32-bit values make 12 for SetDuration. PlainExportName turns that into
  // the name dlsym is asked for. EXPECT is used because ASSERT works only in functions that return
  // void.
  template <class Fn>
  Fn* Proc(const char* decorated) {
    void* p = dlsym(handle_, std::string(win::PlainExportName(decorated)).c_str());
    EXPECT_NE(p, nullptr) << decorated;
    return reinterpret_cast<Fn*>(p);
  }
  // The image the library holds, as its next write stores it.
  std::string Held() {
    // Each call leaves held.halv in Dir(), so tests that count or list that folder's files must
    // read their output directly instead of calling this.
    std::string path = Win(Dir() + "/held.halv");
    EXPECT_EQ(Write(path.c_str()), 0);
    return ReadHost(Dir() + "/held.halv");
  }

  Halv_Path_fn *Read = nullptr, *Write = nullptr, *SetVobFilePath = nullptr;
  Halv_Value_fn *SetVideoBitrate = nullptr, *SetAudioFormat = nullptr, *SetVideoPreference = nullptr;
  Halv_SetDuration_fn* SetDuration = nullptr;

private:
  void* handle_ = nullptr;
};

// The summed body is bytes 40 to 2815, 2776 in all, each taken as a signed char and added to the
// unsigned 16-bit seed. With seed 258 and a single 0xFF in the body the sum is 258 - 1 = 257; the
// three 0x7F bytes lie just outside the range and would show up if a bound were off by one.
TEST(HalvFormat, ChecksumSeedPlusSignedBodyBytes) {
  halv::Image image{};
  halv::WriteU16(image, halv::Offset::ChecksumSeed, 258);
  image[40] = 0xFF;
  image[2816] = 0x7F;  // the checksum itself and the bytes around the body stay out
  image[39] = 0x7F;
  image[2820] = 0x7F;
  EXPECT_EQ(halv::ComputeChecksum(image), 257);
  // The fill also overwrites the seed, so the seed has to be written after it. The sum is then 0 -
  // 128 * 2776 = -355328, which needs a signed 32-bit result.
  image.fill(0x80);  // the smallest sum
  halv::WriteU16(image, halv::Offset::ChecksumSeed, 0);
  EXPECT_EQ(halv::ComputeChecksum(image), -128 * 2776);
  image.fill(0xFF);
  // The seed is read as unsigned: 65535 - 2776 = 62759. Read as signed it would count as -1.
  halv::WriteU16(image, halv::Offset::ChecksumSeed, 0xFFFF);
  EXPECT_EQ(halv::ComputeChecksum(image), 65535 - 2776);
}

// The whole file can be compared here, checksum included, because a zero seed and a zero body add
// up to a zero sum.
TEST_F(HalvLibrary, SettersBeforeAnyReadAreRefused) {
  EXPECT_EQ(SetVobFilePath("C:\\a.vob"), halv::NotLoaded);
  EXPECT_EQ(SetVideoBitrate(5000000), halv::NotLoaded);
  EXPECT_EQ(SetAudioFormat(1), halv::NotLoaded);
  EXPECT_EQ(SetVideoPreference(4), halv::NotLoaded);
  EXPECT_EQ(SetDuration(1, 2, 3), halv::NotLoaded);
  // The write does not look at the loaded state: the untouched image, zeros.
  EXPECT_EQ(Held(), std::string(halv::kFileSize, '\0'));
}

// Each case first loads a marked image and then reads the case file over it. One setter call then
// shows whether the library still counts as loaded, and a write shows whose bytes it holds. A file
// of the wrong size leaves the marker image in place, while a file of the right size replaces it
// even when a later check fails.
TEST_F(HalvLibrary, ReadResultsAndWhatEachLeavesLoaded) {
  const std::string valid = DefaultProject();
  struct Case {
    const char* what;
    std::string bytes;
    int32_t result;
    bool imageTaken;  // the file's bytes are now the library's image
    bool loaded;      // the setters work afterwards (each case follows a valid read)
  };
  // Builds a damaged copy of the default file. The sum is normally made right again so that the
  // checksum cannot be the reason for a refusal; passing false leaves it as it was. The case with
  // both length and magic wrong expects WrongLength, which pins the length check ahead of the
  // magic check.
  auto with = [&](size_t at, std::string_view part, bool fixSum = true) {
    std::string b = valid;
    b.replace(at, part.size(), part);
    return fixSum ? Resummed(b) : b;
  };
  std::string sumOff = valid;
  // Only the lowest byte of the little-endian stored sum changes; the body stays valid.
  sumOff[2816] = char(sumOff[2816] + 1);
  const Case cases[] = {
      {"valid", valid, 0, true, true},
      {"one byte more", valid + "x", halv::WrongSize, false, true},
      {"one byte less", valid.substr(1), halv::WrongSize, false, true},
      {"empty: no longer loaded", "", halv::WrongSize, false, false},
      {"length field 2777", with(28, std::string("\xd9\x0a\0\0", 4)), halv::WrongLength, true, true},
      {"wrong length and magic", with(0, "XQ200", false).replace(28, 1, "\x01"), halv::WrongLength, true, true},
      {"magic", with(0, "KQ200/300 Project-File \t"), halv::WrongMagic, true, true},
      {"version", with(24, "351"), halv::WrongVersion, true, true},
      {"checksum one off", sumOff, halv::WrongChecksum, true, true},
  };
  // The path in this image differs from the default file's, so a kept image can be told from a
  // newly taken one.
  const std::string marker = with(324, std::string("C:\\marker.vob\0", 14));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Read(Put("marker.halv", marker).c_str()), 0);
    EXPECT_EQ(Read(Put("case.halv", c.bytes).c_str()), c.result);
    EXPECT_EQ(SetAudioFormat(1), c.loaded ? 0 : halv::NotLoaded);
    std::string held = Held();
    std::string expected = c.imageTaken ? c.bytes : marker;
    // A setter that was accepted has put format 1 into the 16-bit little-endian field at 868,
    // whichever image is held. After the empty file the setter is refused, so the marker must come
    // back unchanged.
    if (c.loaded) expected[868] = 1, expected[869] = 0;
    // The comparison stops at 2816, where the checksum field starts, because the write stores a
    // sum of its own there.
    EXPECT_EQ(held.substr(0, 2816), expected.substr(0, 2816));
  }
}

// Failures to open a file come back as positive Windows error codes, apart from the library's own
// negative read results. A valid file is read first so that the test can also show that the loaded
// state survives each failure.
TEST_F(HalvLibrary, FilesThatCannotBeOpenedGiveTheSystemCode) {
  ASSERT_EQ(Read(Put("ok.halv", DefaultProject()).c_str()), 0);
  fs::create_directories(Dir() + "/folder.halv");
  struct Case {
    std::string path;
    int32_t code;
  } cases[] = {
      {Win(Dir()) + "\\missing.halv", 2},       // file not found
      {Win(Dir()) + "\\none\\missing.halv", 3},  // path not found
      {"Q:\\Encoder.halv", 3},                   // unmapped drive
      {"", 3},
      {Win(Dir()) + "\\folder.halv", 5},         // access denied
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.path.c_str()), c.code) << c.path;
  // None of them changed the loaded state or the image.
  EXPECT_EQ(SetVideoPreference(4), 0);
  // Preference 4 was set just before, so this match also relies on the default file already
  // holding 4 in both preference fields.
  EXPECT_EQ(Held().substr(0, 2816), DefaultProject().substr(0, 2816));
  EXPECT_EQ(Write((Win(Dir()) + "\\none\\out.halv").c_str()), 3);
  EXPECT_EQ(Write("Q:\\out.halv"), 3);
}

// The cases run in order on one image and their changes add up, so each is compared with a
// snapshot taken just before its call. Starting from that snapshot and replacing only the listed
// fields also catches a setter that touches any other byte before the checksum.
TEST_F(HalvLibrary, EachSetterWritesItsFieldsOnly) {
  ASSERT_EQ(Read(Put("p.halv", DefaultProject()).c_str()), 0);
  struct Case {
    const char* what;
    std::function<int32_t()> call;
    std::vector<std::pair<size_t, std::string>> fields;  // offset, bytes
  };
  auto le32 = [](int32_t v) {
    std::string s(4, '\0');
    // The shift is done on the unsigned value so that negative numbers give their two's complement
    // bytes: -1 becomes four 0xFF bytes.
    for (int i = 0; i < 4; ++i) s[size_t(i)] = char(uint32_t(v) >> (8 * i));
    return s;
  };
  // The bit rate is stored twice: at 864 in units of 100,000 and at 1264 as that unit count times
  // 100,000. So 7,250,000 gives 72 and 7,200,000, and 99,999 gives zero in both. For the duration,
  // the first argument 0x102 keeps only its low byte 2 at 852, followed by 59 and 30 as 0x3b and
  // 0x1e.
  const Case cases[] = {
      {"7,250,000 bit/s", [&] { return SetVideoBitrate(7250000); }, {{864, le32(72)}, {1264, le32(7200000)}}},
      {"99,999 bit/s", [&] { return SetVideoBitrate(99999); }, {{864, le32(0)}, {1264, le32(0)}}},
      {"-150,000 bit/s toward zero", [&] { return SetVideoBitrate(-150000); }, {{864, le32(-1)}, {1264, le32(-100000)}}},
      {"AC-3", [&] { return SetAudioFormat(1); }, {{868, std::string("\x01\0", 2)}}},
      {"audio low 16 bits", [&] { return SetAudioFormat(0x12340000); }, {{868, std::string("\0\0", 2)}}},
      {"preference in both copies", [&] { return SetVideoPreference(0x10005); },
       {{858, std::string("\x05\0", 2)}, {1260, std::string("\x05\0", 2)}}},
      {"duration", [&] { return SetDuration(0x102, 59, 30); },
       {{844, std::string("\x01\0", 2)}, {850, std::string("\x01\0", 2)}, {852, std::string("\x02\x3b\x1e\0\x02\0", 6)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string before = Held();
    EXPECT_EQ(c.call(), 0);
    std::string after = Held(), expected = before;
    for (const auto& [at, bytes] : c.fields) expected.replace(at, bytes.size(), bytes);
    EXPECT_EQ(after.substr(0, 2816), expected.substr(0, 2816));
  }
}

// The path field is 260 bytes at 324, so the longest path is 259 bytes plus its terminator. A path
// one byte longer must be refused without changing any of the field, not cut to fit.
TEST_F(HalvLibrary, VobPathUpTo259BytesKeepsTheFieldsTail) {
  ASSERT_EQ(Read(Put("p.halv", DefaultProject()).c_str()), 0);
  std::string longest = "C:\\" + std::string(252, 'a') + ".vob";  // 259 bytes
  ASSERT_EQ(longest.size(), 259u);
  EXPECT_EQ(SetVobFilePath(longest.c_str()), 0);
  EXPECT_EQ(Held().substr(324, 260), longest + '\0');
  EXPECT_EQ(SetVobFilePath((longest + "x").c_str()), halv::PathTooLong);
  EXPECT_EQ(Held().substr(324, 260), longest + '\0');
  // A shorter path over it: terminator, then the old path's bytes.
  EXPECT_EQ(SetVobFilePath("D:\\b.vob"), 0);
  std::string field = Held().substr(324, 260);
  EXPECT_EQ(field.substr(0, 9), std::string("D:\\b.vob\0", 9));
  // The new path and its terminator take 9 bytes. The other 251 still hold the last 250 characters
  // of the long path and its terminator, so readers of the field must stop at the first zero.
  EXPECT_EQ(field.substr(9), longest.substr(9) + '\0');
  EXPECT_EQ(SetVobFilePath(""), 0);
  EXPECT_EQ(Held()[324], '\0');
}

// The hard link shows how the file is replaced: it must still show the old contents after the
// write, so the new bytes have to go into a new file that takes over the name.
TEST_F(HalvLibrary, WriteStoresTheSumAndReplacesTheFileWhole) {
  std::string path = Put("Encoder.halv", DefaultProject());
  ASSERT_EQ(Read(path.c_str()), 0);
  // A second name for the old file: an in-place rewrite would change it too.
  fs::create_hard_link(Dir() + "/Encoder.halv", Dir() + "/old.halv");
  ASSERT_EQ(SetVideoBitrate(6000000), 0);
  ASSERT_EQ(Write(path.c_str()), 0);
  std::string written = ReadHost(Dir() + "/Encoder.halv");
  EXPECT_EQ(ReadHost(Dir() + "/old.halv"), DefaultProject());
  ASSERT_EQ(written.size(), halv::kFileSize);
  halv::Image image = ImageOf(written);
  EXPECT_EQ(halv::ReadS32(image, halv::Offset::Checksum), halv::ComputeChecksum(image));
  EXPECT_EQ(halv::ReadS32(image, halv::Offset::VideoBitrate), 6000000);
  EXPECT_EQ(Read(path.c_str()), 0);
  // Case is ignored and the stored name kept; nothing but the file is left.
  EXPECT_EQ(Write((Win(Dir()) + "\\ENCODER.HALV").c_str()), 0);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(Dir())) names.push_back(e.path().filename().string());
  // directory_iterator gives entries in no fixed order, so the names are sorted before they are
  // compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Encoder.halv", "old.halv"}));
}

TEST_F(HalvLibrary, ShortWriteLeavesTheOldFile) {
  std::string path = Put("Encoder.halv", DefaultProject());
  ASSERT_EQ(Read(path.c_str()), 0);
  ASSERT_EQ(SetAudioFormat(1), 0);
  // A file-size limit makes the write stop part-way, as a full disk would.
  struct rlimit old;
  getrlimit(RLIMIT_FSIZE, &old);
  // Going over the limit raises SIGXFSZ, which ends the process by default. When it is ignored,
  // the write call fails instead and the library can report it.
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered. Keeping the hard limit lets an unprivileged process raise the
  // soft one again afterwards.
  struct rlimit small = {1000, old.rlim_max};
  setrlimit(RLIMIT_FSIZE, &small);
  int32_t rc = Write(path.c_str());
  // The limit applies to the whole process, so it and the signal handler are restored before any
  // check that could write output or leave the test.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(rc, halv::ShortWrite);
  EXPECT_EQ(ReadHost(Dir() + "/Encoder.halv"), DefaultProject());
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(Dir())) ++entries;
  EXPECT_EQ(entries, 1u);  // no temporary left beside it
}

// The shipped file must equal halvgen's output byte for byte, so a change to the generator or to
// the template needs the matching change in the other.
TEST_F(HalvLibrary, ShippedDefaultProjectIsValidAndRegenerates) {
  std::string shipped = SourceDir() + "/templates/drive_c/Quorm/KQ-200/HvVencCtrl.halv";
  std::string out;
  ASSERT_EQ(RunCommand(BinDir() + "/halvgen " + Tmp() + "/regen.halv", &out), 0) << out;
  EXPECT_EQ(ReadHost(Tmp() + "/regen.halv"), ReadHost(shipped));
  ASSERT_EQ(Read(Win(shipped).c_str()), 0);
  halv::Image image = ImageOf(ReadHost(shipped));
  EXPECT_EQ(halv::VobFilePath(image), "C:\\User\\VIDEO_TS\\DVD_kel.vob");
  EXPECT_EQ(halv::ReadU16(image, halv::Offset::AudioFormat), 0);
  EXPECT_EQ(halv::ReadS32(image, halv::Offset::VideoBitrate), 3000000);
  EXPECT_EQ(image[halv::Offset::DurationHours], 2);
}

// The fixed seed makes a failing round repeatable. Adding, removing or reordering a draw changes
// every later round, and so which results turn up.
TEST_F(HalvLibrary, RandomDamageGivesOnlyTheReadResults) {
  const std::string valid = DefaultProject();
  std::mt19937 rng(20240611);
  std::string path = Win(Dir() + "/fuzz.halv");
  std::map<int32_t, int> seen;
  for (int round = 0; round < 1000; ++round) {
    std::string b = valid;
    switch (rng() % 5) {
      case 0:  // a few random bytes anywhere
        for (int k = 1 + int(rng() % 4); k > 0; --k) b[rng() % b.size()] = char(rng());
        break;
      case 1:  // a few bytes in the header
        for (int k = 1 + int(rng() % 3); k > 0; --k) b[rng() % 40] = char(rng());
        break;
      case 2:  // body bytes with the sum kept right
        for (int k = 1 + int(rng() % 8); k > 0; --k) b[40 + rng() % 2776] = char(rng());
        b = Resummed(b);
        break;
      case 3:  // cut or grown
        // The new length runs from 0 to one less than twice the file's size, so empty files are
        // covered as well.
        b.resize(rng() % (2 * b.size()), char(rng()));
        break;
      case 4:  // bit flips
        for (int k = 1 + int(rng() % 6); k > 0; --k) b[rng() % b.size()] ^= char(1 << (rng() % 8));
        break;
    }
    WriteHost(Dir() + "/fuzz.halv", b);
    int32_t rc = Read(path.c_str());
    // This relies on WrongChecksum being the lowest read result and on the read results running
    // without a gap up to 0. A positive system code fails too, since the file is there in every
    // round.
    ASSERT_TRUE(rc >= halv::WrongChecksum && rc <= 0) << "round " << round << " gave " << rc;
    ++seen[rc];
    if (rc == 0) {  // whatever reads as valid writes back as valid
      ASSERT_EQ(Write(path.c_str()), 0);
      ASSERT_EQ(Read(path.c_str()), 0);
    }
  }
  // Each read result must turn up at least once, so that the test cannot pass while the damage
  // misses a check. Fewer rounds or another mix of damage may leave one unseen.
  for (int32_t rc = halv::WrongChecksum; rc <= 0; ++rc) EXPECT_GT(seen[rc], 0) << "no round gave " << rc;
}

}  // namespace
