// The image build driver: one complete UDF 1.02 / ISO 9660 bridge image of
// the VIDEO_TS folder named by Main_Menu.Drop_dir_name.
#pragma once
#include <optional>
#include <string>

#include "platform/win_files.h"

enum class ImageBuildOutcome {
  Built,    // the image is complete under its name
  NoSpace,  // the work drive lacks space (before or during the build); no image
  Stopped,  // a stop was asked for during the build; no image
  Failed,   // the folder was refused or the build failed; no image
  Busy,     // another build of this process, or of another on this image, is running; nothing was done
};

// Stage 3 of a job and the drop mode: names the image after ImageFileName in
// the work folder (ImageFileName and Main_Menu.Save_UDF_File_Name then hold its
// path), deletes an old image of that name, tests the free space, and builds.
ImageBuildOutcome CreateDiscImage();

// The build itself, also run by the image window's button once it has its
// path: takes a fresh snapshot of the folder, reads the clock once, writes
// every region with its descriptor CRCs and the file data, and reports
// failures in its one trap ("Interal error UDF-001.", JobAbortFlag -1).
ImageBuildOutcome BuildImageFromFolder(const std::string& imagePath);

// The lock on an image name that a build holds from before it deletes an old
// image until its own is named: nullopt, after the message, when another
// process builds that image (JobAbortFlag -1) or the lock cannot be made (the
// build's trap).
std::optional<win::NameLock> HoldImageName(const std::string& imagePath, ImageBuildOutcome* refusal = nullptr);

// True while a build runs (a second build, a drop or a close is refused).
bool ImageBuildRunning();

// Closing the image files under a running build ends that build without an
// image; outside a build there is nothing open.
void CloseImageFiles();

// The image path of a job: the first VOB's name with ".dvi" in the work folder.
std::string DiscImagePath(const std::string& vobName, const std::string& workFolder);
