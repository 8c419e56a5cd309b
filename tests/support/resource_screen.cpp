#include "support/resource_screen.h"

#include "support/ui_harness.h"
#include "ui/graphics_startup.h"
#include "ui/piece_set.h"
#include "ui/resources.h"
#include "ui/screen.h"

void ResourceScreenSuite::SetUpTestSuite() {
  StartBoardScreen();
  SelectViewPalette();
  FadeIn();
  ASSERT_EQ(load_resources("DATAFILE\\eng.rsc"), 0);
}

void ResourceScreenSuite::TearDownTestSuite() {
  unload_resources();
  FreeAllImages();
  FreeMonoImages();
}
