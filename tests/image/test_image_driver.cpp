// The image driver's helpers: the image's name in the work folder and the
// first remaining-time caption.
#include <gtest/gtest.h>

#include <string>

#include "formats/image_regions.h"
#include "image/UDF_Start.h"

using namespace image;

TEST(ImageDriverTest, ImageNameAndRemainingTime) {
  struct Name {
    const char* vob;
    const char* folder;
    const char* image;
  };
  for (const Name& c : {Name{"x.vob", "D:\\Work", "D:\\Work\\x.dvi"}, Name{"DVD_kel.vob", "D:\\W\\", "D:\\W\\DVD_kel.dvi"},
                        Name{"abcd", "D:\\Work", "D:\\Work\\advi.dvi"},
                        // Nothing of the VOB's own path leads the image out of the work folder.
                        Name{"sub\\x.vob", "D:\\Work", "D:\\Work\\x.dvi"},
                        Name{"..\\..\\x.vob", "D:\\Work", "D:\\Work\\x.dvi"},
                        Name{"a/b.vob", "D:\\Work", "D:\\Work\\b.dvi"}}) {
    EXPECT_EQ(DiscImagePath(c.vob, c.folder), c.image) << c.vob;
  }
  EXPECT_ANY_THROW(DiscImagePath("ab", "D:\\Work"));

  struct Time {
    int64_t dataBytes;
    int32_t minutes;
    const char* caption;
  };
  for (const Time& c : {Time{0, 1, "Time remaining: 1  Min"}, Time{29999104, 2, "Time remaining: 2  Min"},
                        Time{150000128, 0, "Time remaining:   1 Min"}, Time{4000002048, 39, "Time remaining: 39  Min"}}) {
    int32_t m = -1;
    EXPECT_EQ(RemainingTimeCaption(c.dataBytes / 2048 + 289, &m), c.caption) << c.dataBytes;
    EXPECT_EQ(m, c.minutes);
  }
}
