// The lock on stage 2's output folder, taken as an image name is: held from
// before the writers put anything there until the image of that folder is
// built, so a second station on a shared work folder is refused before it
// writes and the first job's files stay whole.
#pragma once
#include <string>

// The refusal, after the folder's name.
inline constexpr char kOutputFolderBusy[] = " is being used by another job, please try again later!";

// The name whose lock (win::NameLock) stands for the folder: its first
// navigation file, inside it, so every path that leads to the folder meets
// the same lock.
std::string OutputFolderLockName(const std::string& folder);
// Takes the lock of `folder` for the running job; a lock this process already
// holds is taken again. False when another process holds it; throws
// vb::RuntimeError when the lock file cannot be made.
bool HoldOutputFolder(const std::string& folder);
// Lets every lock the job took go (after its image, or when stage 2 ends
// without its files).
void ReleaseOutputFolder();
// Whether another process's job holds the folder at this moment.
bool OutputFolderHeldElsewhere(const std::string& folder);
