// menugen: writes the MENU_VOB template tree that ships with the station: the
// video manager's menu VOB and tables at its top, the logo sample of slot 1 in
// Sample1, and the empty slots Sample2 to Sample10.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "menu_tables.h"
#include "vobmux.h"

namespace fs = std::filesystem;
using namespace menugen;

namespace {

void writeFile(const fs::path& path, const Bytes& b) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
  if (!out.flush()) throw MenuGenError("cannot write " + path.string());
}

// Muxes one clip as a single-cell VOB of VOB id 1 into `target`.
void muxMenuVob(const fs::path& video, const fs::path& ac3, const fs::path& target) {
  fs::path scratch = target.parent_path() / (".menugen-" + target.filename().string());
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  vobmux::Options opts;
  opts.baseName = "menu";
  vobmux::MuxResult r = vobmux::MuxFiles(video.string(), ac3.string(),
                                         ac3.empty() ? vobmux::AudioKind::None : vobmux::AudioKind::Ac3,
                                         scratch.string(), opts);
  if (r.files.size() != 1) throw MenuGenError("menu VOB split into several files");
  fs::rename(r.files.front(), target);
  fs::remove_all(scratch);
}

void usage() { std::fprintf(stderr, "usage: menugen --source REPO_DIR [--out MENU_VOB_DIR]\n"); }

}  // namespace

int main(int argc, char** argv) {
  fs::path source, out;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string a = argv[i];
    if (a == "--source") source = argv[i + 1];
    else if (a == "--out") out = argv[i + 1];
    else { usage(); return 2; }
  }
  if (source.empty() || argc % 2 == 0) { usage(); return 2; }
  if (out.empty()) out = source / "templates" / "MENU_VOB";
  const fs::path clips = source / "tools" / "menugen" / "clips";
  const fs::path tone = source / "tools" / "clips" / "tone.ac3";
  try {
    fs::create_directories(out / "Sample1");
    for (int n = 2; n <= 10; ++n) {
      fs::path slot = out / ("Sample" + std::to_string(n));
      fs::create_directories(slot);
      std::ofstream(slot / ".keep");  // git keeps the empty slot
    }

    // Video manager menu: the title menu plays the menu clip, then title 1.
    muxMenuVob(clips / "menu.m2v", {}, out / "VIDEO_TS.VOB");
    VobLayout vmgm = ScanMenuVob((out / "VIDEO_TS.VOB").string());
    MenuPgc titleMenu;
    titleMenu.withCell = true;
    titleMenu.vob = vmgm;
    titleMenu.post = {JumpTT(1)};
    writeFile(out / "VMGM_PGC.ifo", PGCI_UT(0x82, PGC(titleMenu)));
    writeFile(out / "VMGM_VOBU.ifo", C_ADT_and_VOBU_ADMAP(vmgm));
    // Without the menu VOB the title menu only starts title 1.
    MenuPgc noMenu;
    noMenu.pre = {JumpTT(1)};
    writeFile(out / "VMGM_PGC3.ifo", PGCI_UT(0x82, PGC(noMenu)));
    writeFile(out / "VTS_TMAPT.ifo", VTS_TMAPTI());

    // Logo slot 1: the root menu plays the logo with its sound, then title 1.
    muxMenuVob(clips / "logo.m2v", tone, out / "Sample1" / "VTS_01_0.VOB");
    VobLayout logo = ScanMenuVob((out / "Sample1" / "VTS_01_0.VOB").string());
    MenuPgc rootMenu;
    rootMenu.withCell = true;
    rootMenu.vob = logo;
    rootMenu.audioStream0 = true;
    rootMenu.post = {JumpVTS_TT(1)};
    writeFile(out / "Sample1" / "VTSM_PGC.IFO", PGCI_UT(0x83, PGC(rootMenu)));
    writeFile(out / "Sample1" / "VTSM_VOBU.IFO", C_ADT_and_VOBU_ADMAP(logo));

    std::printf("VIDEO_TS.VOB: %zu VOBUs, %u sectors, %lld frames\n", vmgm.vobuSectors.size(),
                vmgm.lastSector + 1, (long long)vmgm.frames);
    std::printf("Sample1/VTS_01_0.VOB: %zu VOBUs, %u sectors, %lld frames\n", logo.vobuSectors.size(),
                logo.lastSector + 1, (long long)logo.frames);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "menugen: %s\n", e.what());
    return 1;
  }
  return 0;
}
