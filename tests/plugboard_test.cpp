#include "machine/plugboard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

#include "tests/test_support.h"

namespace {

using namespace test_support;

// What the two lookups give for one index 0 to 25 that is a key.
struct lookup {
  std::int64_t index;
  std::int64_t way_in;
  std::uint8_t way_out;
};

// Pairs in the order they are entered, then the map they leave, written
// key -> value, then the lookups of every key in 0 to 25. Every index
// 0 to 25 not listed under lookups must pass both ways unchanged.
struct board_case {
  std::string_view name;
  byte_pairs pairs;
  plugboard_map entries;
  std::vector<lookup> lookups;
};

void PrintTo(const board_case& c, std::ostream* os) { *os << c.name; }

const std::vector<board_case> board_cases = {
    {"no_pairs", {}, {}, {}},
    {"a_c", {{'a', 'c'}}, {{0, 2}, {2, 0}}, {{0, 2, 2}, {2, 0, 0}}},
    {"a_c_twice", {{'a', 'c'}, {'a', 'c'}}, {{0, 2}, {2, 0}}, {{0, 2, 2}, {2, 0, 0}}},
    {"a_c_then_c_a", {{'a', 'c'}, {'c', 'a'}}, {{0, 2}, {2, 0}}, {{0, 2, 2}, {2, 0, 0}}},
    {"b_b", {{'b', 'b'}}, {{1, 1}}, {{1, 1, 1}}},
    // a's new partner wins; b still leads to a.
    {"a_b_then_a_c", {{'a', 'b'}, {'a', 'c'}}, {{0, 2}, {1, 0}, {2, 0}}, {{0, 2, 2}, {1, 0, 0}, {2, 0, 0}}},
    {"a_b_then_b_c", {{'a', 'b'}, {'b', 'c'}}, {{0, 1}, {1, 2}, {2, 1}}, {{0, 1, 1}, {1, 2, 2}, {2, 1, 1}}},
    {"a_b_then_a_a", {{'a', 'b'}, {'a', 'a'}}, {{0, 0}, {1, 0}}, {{0, 0, 0}, {1, 0, 0}}},
    {"a_b_a_c_b_d",
     {{'a', 'b'}, {'a', 'c'}, {'b', 'd'}},
     {{0, 2}, {1, 3}, {2, 0}, {3, 1}},
     {{0, 2, 2}, {1, 3, 3}, {2, 0, 0}, {3, 1, 1}}},
    // '{' is 0x7B: index 26, never looked up as a key.
    {"a_left_brace", {{'a', '{'}}, {{0, 26}, {26, 0}}, {{0, 26, 26}}},
    // 'B' is index -31; its low 8 bits unsigned are 225 (0xE1).
    {"a_upper_b", {{'a', 'B'}}, {{-31, 0}, {0, -31}}, {{0, -31, 225}}},
    // 0x80 is -128 as a signed byte, so index -225: 31 as signed 8 bits,
    // 0x1F as unsigned 8 bits.
    {"a_byte_0x80", {{'a', 0x80}}, {{-225, 0}, {0, -225}}, {{0, 31, 0x1F}}},
    // 0xE1 is -31 as a signed byte, so index -128: fits signed 8 bits,
    // 0x80 as unsigned 8 bits.
    {"a_byte_0xE1", {{'a', 0xE1}}, {{-128, 0}, {0, -128}}, {{0, -128, 0x80}}},
};

class PlugboardTest : public testing::TestWithParam<board_case> {};

TEST_P(PlugboardTest, PairsLeaveExactlyTheseEntries) {
  const board_case& c = GetParam();
  plugboard_map board = plugboard_of(c.pairs);
  EXPECT_EQ(board, c.entries);
  for (const auto& [key, value] : c.entries) EXPECT_EQ(look_up_plug(board, key), value) << "key " << key;
}

TEST_P(PlugboardTest, LookupsNarrowTheValueEachWay) {
  const board_case& c = GetParam();
  plugboard_map board = plugboard_of(c.pairs);
  for (std::int64_t index = 0; index < 26; ++index) {
    SCOPED_TRACE(index);
    std::int64_t way_in = index;
    auto way_out = static_cast<std::uint8_t>(index);
    for (const lookup& l : c.lookups) {
      if (l.index == index) {
        way_in = l.way_in;
        way_out = l.way_out;
      }
    }
    EXPECT_EQ(plug_way_in(board, index), way_in);
    EXPECT_EQ(plug_way_out(board, index), way_out);
  }
}

TEST_P(PlugboardTest, KeysWithoutEntriesFindNothing) {
  const board_case& c = GetParam();
  const plugboard_map board = plugboard_of(c.pairs);
  for (const std::int64_t key : {kMin, std::int64_t{-226}, std::int64_t{-1}, std::int64_t{0}, std::int64_t{4},
                                 std::int64_t{25}, std::int64_t{31}, kMax}) {
    if (!c.entries.contains(key)) {
      EXPECT_EQ(look_up_plug(board, key), std::nullopt) << "key " << key;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(PairSequences, PlugboardTest, testing::ValuesIn(board_cases), case_name());

}  // namespace
