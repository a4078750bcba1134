// Directory listings that file look-ups keep for one walk: each walk sees
// the directories as they are when it first looks, and no later walk sees
// an old listing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/doviriva.h"

namespace fs = std::filesystem;

namespace {

class WalkListings : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_EQ(dv_open(DOVIRIVA_LIBRARY), DV_OK) << dv_last_error(); }
  void SetUp() override {
    dv_reset();
    dir_ = fs::temp_directory_path() / ("doviriva_listings_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    dv_set_current_dir(dir_.c_str());
    dv_set_build_dir(dir_.c_str());
  }
  void TearDown() override { fs::remove_all(dir_); }

  // DiabLink looks the module up by its base name with any extension when
  // no source of a known suffix is there: a look-up by directory listing.
  dv_buffer Log(const std::string& text) {
    return dv_buffer_from_text("build.log", text.data(), text.size(), DV_SYSTEM);
  }
  void Touch(const std::string& name) { std::ofstream(dir_ / name) << "\n"; }

  fs::path dir_;
};

int CollectFile(const dv_record* r, void* user) {
  static_cast<std::vector<std::string>*>(user)->push_back(r->file ? r->file : "<none>");
  return 0;
}

TEST_F(WalkListings, ANewWalkSeesFilesMadeAfterTheLastOne) {
  dv_buffer out = Log("dld.exe: undefined symbol f in file mod1.o\n");
  std::vector<std::string> files;
  ASSERT_EQ(dv_walk("DiabLink", out, CollectFile, &files), DV_OK) << dv_last_error();
  Touch("mod1.s");
  ASSERT_EQ(dv_walk("DiabLink", out, CollectFile, &files), DV_OK) << dv_last_error();
  EXPECT_EQ(files, (std::vector<std::string>{"<none>", (dir_ / "mod1.s").string()}));
}

TEST_F(WalkListings, OneWalkKeepsWhatItListedFirst) {
  dv_buffer out = Log("dld.exe: undefined symbol f in file mod2.o\ndld.exe: undefined symbol g in file mod2.o\n");
  dv_record r;
  int result = 0;
  ASSERT_EQ(dv_begin(out), DV_OK);
  ASSERT_EQ(dv_next("DiabLink", &result), DV_OK);
  ASSERT_EQ(result, 2);
  dv_current(&r);
  EXPECT_EQ(r.file, nullptr);
  Touch("mod2.s");  // while the walk runs
  ASSERT_EQ(dv_next("DiabLink", &result), DV_OK);
  ASSERT_EQ(result, 2);
  dv_current(&r);
  EXPECT_EQ(r.file, nullptr);
  ASSERT_EQ(dv_next("DiabLink", &result), DV_OK);
  EXPECT_EQ(result, 0);

  // The next walk, step by step or whole, lists the directory again.
  ASSERT_EQ(dv_begin(out), DV_OK);
  ASSERT_EQ(dv_next("DiabLink", &result), DV_OK);
  dv_current(&r);
  ASSERT_NE(r.file, nullptr);
  EXPECT_EQ(std::string(r.file), (dir_ / "mod2.s").string());
}

}  // namespace
