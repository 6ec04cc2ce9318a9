// halvgen OUT: writes the default encoder project file "HvVencCtrl.halv" that
// ships in the encoder software's folder: the default job of the station (two
// hours, PCM, the shipped work folder's recording path) in a valid file.
#include <cstdio>
#include <fstream>

#include "formats/halv_project.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: halvgen OUT\n");
    return 2;
  }
  halv::Image image{};
  for (size_t i = 0; i < halv::kMagic.size(); ++i) image[halv::Offset::Magic + i] = uint8_t(halv::kMagic[i]);
  for (size_t i = 0; i < halv::kVersion.size(); ++i) image[halv::Offset::Version + i] = uint8_t(halv::kVersion[i]);
  halv::WriteU32(image, halv::Offset::Length, halv::kChecksummedLength);
  halv::SetVobFilePath(image, "C:\\User\\VIDEO_TS\\DVD_kel.vob");
  halv::SetDuration(image, 2, 0, 0);
  halv::SetVideoPreference(image, 4);
  halv::SetVideoBitrate(image, 3036448);  // the default job's rate with PCM audio
  halv::SetAudioFormat(image, 0);
  halv::StoreChecksum(image);

  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "halvgen: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
