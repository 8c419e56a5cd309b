// The English resource file as the build makes it (build/home/DATAFILE/eng.rsc): every form,
// object id and message that the program refers to is there, and every message used as a
// format keeps the conversions of its catalogue entry.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "games/message_formats.h"
#include "ui/resources.h"

namespace {

std::vector<uint8_t> built_file() {
  std::ifstream in(std::string(CHESS_HOME_DIR) + "/DATAFILE/eng.rsc", std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct FormIds {
  int form;
  std::vector<int> ids;
};

std::vector<int> range(int first, int last) {
  std::vector<int> out;
  for (int i = first; i <= last; ++i) out.push_back(i);
  return out;
}
std::vector<int> join(std::vector<std::vector<int>> parts) {
  std::vector<int> out;
  for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The forms and object ids that the program's dialogs use.
const std::vector<FormIds>& referenced_forms() {
  static const std::vector<FormIds> table = {
      {1, range(1, 36)},  // test results: lines, ratings, next page, OK
      {3, {2, 3}},        // yes / no
      {5, range(1, 4)},   // promotion piece
      {6, range(1, 5)},   // clocks
      {7, {1}},
      {8, {1, 2, 3}},     // hint
      {9, {1, 2, 3, 6, 7, 8, 9, 10, 11, 12, 13}},  // book settings
      {10, {1, 2}},       // quit
      {11, {1, 2, 3}},    // about
      {12, range(1, 19)},  // system information
      {14, {2, 3}},       // side to move in set-up
      {15, range(1, 6)},  // set-up errors
      {17, range(1, 4)},  // test position number
      {19, range(1, 8)},  // collection information
      {20, range(5, 13)},  // game header
      {21, {1, 2}},       // collection format
      {22, range(1, 9)},  // print destination
      {25, join({range(1, 20), {39, 40, 41, 42, 44, 45}})},  // search
      {26, range(1, 4)},
      {27, range(1, 3)},
      {28, range(1, 8)},  // sort
      {29, {1, 2}},       // draw claim
      {30, range(1, 3)},
      {31, range(1, 3)},
      {32, range(1, 3)},
      {33, {1, 2}},
      {34, range(1, 3)},  // link directory
      {35, range(1, 3)},  // link chat
      {36, range(1, 3)},
      {37, range(1, 3)},
      {38, range(1, 3)},
      {39, range(1, 8)},  // tournament time
      {40, join({range(1, 7), range(11, 22), range(36, 52), range(71, 76), {83}})},  // style
      {41, range(1, 7)},
      {42, range(1, 4)},
      {44, range(1, 3)},
      {45, range(1, 3)},
      {46, {1, 2}},
      {47, range(1, 3)},
      {48, range(1, 4)},
      {49, {1, 2}},
      {50, range(1, 3)},
      {51, {1, 2}},       // resignation
      {52, join({range(1, 37), {39, 41, 42}})},  // file selector
      {53, {1, 2}},
      {54, range(1, 3)},  // mate search depth
      {55, range(1, 3)},  // mate search results
      {56, range(1, 11)},  // hash size
      {57, range(1, 13)},  // pawn hash size
      {58, range(1, 3)},   // split
      {59, {1, 2}},
      {60, range(1, 26)},  // engine option pages
      {61, range(1, 30)},
      {62, range(1, 23)},
      {63, range(1, 23)},
      {64, range(1, 20)},
      {65, {1, 2, 3, 4, 8, 9}},  // book entry
      {66, range(1, 4)},   // palette
      {68, range(1, 10)},  // profile
      {69, {1, 2}},
      {70, range(1, 3)},
      {71, {1, 2}},
      {72, {1, 2, 3, 4, 5, 6, 8, 9, 10}},  // strength
      {73, range(1, 5)},   // odds
      {74, range(1, 3)},   // new game with unsaved changes
      {75, range(1, 6)},   // clock option
      {76, range(1, 3)},   // rating to strength
      {77, range(1, 4)},   // threat warning
  };
  return table;
}

// Objects whose type the dialogs rely on.
struct TypedObject {
  int form, id;
  FormObjectType type;
};
const TypedObject kTypedObjects[] = {
    {1, 35, FormObjectType::Button},   {6, 1, FormObjectType::Edit},
    {9, 6, FormObjectType::Slider},    {9, 9, FormObjectType::PickList},
    {20, 8, FormObjectType::Radio},    {27, 1, FormObjectType::TextArea},
    {35, 1, FormObjectType::TextArea}, {40, 11, FormObjectType::Slider},
    {40, 1, FormObjectType::Slider},   {52, 7, FormObjectType::Radio},
    {52, 32, FormObjectType::Radio},   {52, 33, FormObjectType::Icon},
    {52, 35, FormObjectType::Check},   {52, 36, FormObjectType::PickList},
    {52, 37, FormObjectType::PickList}, {52, 39, FormObjectType::PickList},
    {52, 3, FormObjectType::Edit},     {55, 1, FormObjectType::PickList},
    {66, 1, FormObjectType::Slider},   {66, 2, FormObjectType::Slider},
    {72, 5, FormObjectType::Edit},     {72, 8, FormObjectType::Check},
    {76, 1, FormObjectType::TextArea}, {77, 1, FormObjectType::Label},
};

// The messages the program's texts come from.
std::set<int> referenced_messages() {
  std::set<int> out;
  for (int n : join({range(0, 23), range(26, 47), range(49, 76), range(78, 121), range(123, 142),
                     range(144, 167), range(169, 182), {184, 186, 187}, range(189, 194), {197},
                     range(198, 205), range(210, 233), range(236, 242), range(244, 246),
                     range(251, 255)}))
    out.insert(n);
  return out;
}

// Message numbers named in the sources: message_text(N), ui_fatal_message(N) and the named
// message constants (kMsg... = N, kMessage... = N).
std::set<int> messages_in_sources() {
  std::set<int> out;
  const std::regex use(R"((?:message_text|ui_fatal_message|format_message)\((\d+)[,)])");
  const std::regex constant(R"(constexpr int k(?:Msg|Message)\w* = (\d+);)");
  for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(CHESS_SOURCE_DIR) + "/src")) {
    if (!entry.is_regular_file() || entry.path().extension() != ".cpp") continue;
    std::ifstream in(entry.path());
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    for (const std::regex* re : {&use, &constant})
      for (auto it = std::sregex_iterator(text.begin(), text.end(), *re); it != std::sregex_iterator(); ++it)
        out.insert(std::stoi((*it)[1]));
  }
  return out;
}

class EnglishResources : public testing::Test {
 protected:
  void SetUp() override {
    const std::vector<uint8_t> bytes = built_file();
    std::string error;
    ASSERT_EQ(load_resources_from_memory(bytes.data(), bytes.size(), &error), 0) << error;
  }
  void TearDown() override { unload_resources(); }
};

TEST_F(EnglishResources, EveryFormIsThereWithinTheScreen) {
  ASSERT_EQ(form_count(), 78);
  for (int form = 0; form < form_count(); ++form) {
    SCOPED_TRACE(form);
    const FormObject* box = form_first_object(form);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->type, FormObjectType::Box);
    EXPECT_GE(box->x, 0);
    EXPECT_GE(box->y, 0);
    EXPECT_LE(box->x + box->box.width, 640);
    EXPECT_LE(box->y + box->box.height, 480);
    bool has_exit = false;
    for (const FormObject* o = box->next; o; o = o->next) {
      if (o->type == FormObjectType::Button) has_exit = true;
      if (o->type == FormObjectType::PickList) {
        EXPECT_LE(o->list.last_visible + 1, kMaxPickListVisible);
      }
    }
    EXPECT_TRUE(has_exit) << "every form can be left";
  }
}

TEST_F(EnglishResources, EveryObjectTheDialogsUseIsInItsForm) {
  for (const FormIds& f : referenced_forms()) {
    for (int id : f.ids) {
      bool found = false;
      for (const FormObject* o = form_first_object(f.form); o && !found; o = o->next) found = o->id == id;
      EXPECT_TRUE(found) << "form " << f.form << " lacks id " << id;
    }
  }
  for (const TypedObject& t : kTypedObjects)
    EXPECT_EQ(getobj(t.form, t.id)->type, t.type) << "form " << t.form << " id " << t.id;
  EXPECT_EQ(getobj(1, 35)->flags & button_flags::kGreyed, 0);
}

TEST_F(EnglishResources, EveryMessageTheProgramUsesHasItsText) {
  std::set<int> wanted = referenced_messages();
  for (int n : messages_in_sources()) wanted.insert(n);
  for (const MessageFormat& f : message_formats()) wanted.insert(f.message);
  for (int n : wanted) EXPECT_STRNE(get_message(n), "") << "message " << n;
}

TEST_F(EnglishResources, FormatMessagesKeepTheirCataloguedConversions) {
  for (const MessageFormat& f : message_formats()) {
    EXPECT_TRUE(message_text_matches(get_message(f.message), f))
        << "message " << f.message << " \"" << get_message(f.message) << "\" takes " << f.args;
  }
  EXPECT_EQ(format_message(156, {"knight", "e5"}), "Your knight on e5 is threatened.");
}

}  // namespace
