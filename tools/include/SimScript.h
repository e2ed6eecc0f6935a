#pragma once
// Input scripts of the headless game: which keys are held on which ticks.
//
// A script is text, one entry a line: "FIRST[-LAST] KEY..." holds the named keys on ticks FIRST
// to LAST (ticks count from 1); lines starting with # are comments, blank lines are skipped.
// Keys: z x c a s d 0-9 space escape up down left right numpad1-numpad9.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <istream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/DirectInput.h"

namespace sim {

// The keyboard code of a key name; none for an unknown name.
inline std::optional<std::uint8_t> KeyCode(std::string_view name) {
  struct TKeyName {
    std::string_view Name;
    std::uint8_t Code;
  };
  static constexpr TKeyName keys[] = {
      {"z", DIK_Z},
      {"x", DIK_X},
      {"c", DIK_C},
      {"a", DIK_A},
      {"s", DIK_S},
      {"d", DIK_D},
      {"0", DIK_0},
      {"1", DIK_1},
      {"2", DIK_2},
      {"3", DIK_3},
      {"4", DIK_4},
      {"5", DIK_5},
      {"6", DIK_6},
      {"7", DIK_7},
      {"8", DIK_8},
      {"9", DIK_9},
      {"space", DIK_SPACE},
      {"escape", DIK_ESCAPE},
      {"up", DIK_UP},
      {"down", DIK_DOWN},
      {"left", DIK_LEFT},
      {"right", DIK_RIGHT},
      {"numpad1", DIK_NUMPAD1},
      {"numpad2", DIK_NUMPAD2},
      {"numpad3", DIK_NUMPAD3},
      {"numpad4", DIK_NUMPAD4},
      {"numpad5", DIK_NUMPAD5},
      {"numpad6", DIK_NUMPAD6},
      {"numpad7", DIK_NUMPAD7},
      {"numpad8", DIK_NUMPAD8},
      {"numpad9", DIK_NUMPAD9},
  };
  for (const TKeyName& key : keys) {
    if (key.Name == name) return key.Code;
  }
  return std::nullopt;
}

// Text from a script or the command line as an error message shows it: printable ASCII as it
// stands, a backslash as \\ and any other byte as \xNN (so a NUL or a stray byte neither cuts
// the line short nor reaches the terminal raw), and no more than `limit` bytes of the text,
// "..." marking the cut.
inline std::string Escaped(std::string_view text, std::size_t limit = 40) {
  std::string shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == limit) return shown + "...";
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\\') {
      shown += "\\\\";
    } else if (c >= 0x20 && c < 0x7F) {
      shown += static_cast<char>(c);
    } else {
      static constexpr char digits[] = "0123456789abcdef";
      shown += "\\x";
      shown += digits[c >> 4];
      shown += digits[c & 15];
    }
  }
  return shown;
}

// A script line that cannot be read; Line counts from 1.
class TScriptError : public std::runtime_error {
 public:
  TScriptError(int line, const std::string& message)
      : std::runtime_error("line " + std::to_string(line) + ": " + message), Line(line) {}
  int Line;
};

struct TScriptEntry {
  std::int64_t First = 0;
  std::int64_t Last = 0;
  std::vector<std::uint8_t> Keys;
};

class TInputScript {
 public:
  std::vector<TScriptEntry> Entries;

  // Every key held on the tick (keys of overlapping entries add up), each once, in code order.
  // Found among the ticks on which the held keys change, so that a script of many lines costs
  // a game no more per tick than a short one.
  std::vector<std::uint8_t> KeysAt(std::int64_t tick) const {
    if (FIndexed != Entries.size()) Index();
    // The last change at or before the tick.
    const auto after = std::upper_bound(
        FChanges.begin(), FChanges.end(), tick,
        [](std::int64_t t, const TChange& change) { return t < change.Tick; });
    if (after == FChanges.begin()) return {};
    return std::prev(after)->Keys;
  }

 private:
  struct TChange {
    std::int64_t Tick;
    std::vector<std::uint8_t> Keys;  // held from Tick on, until the next change
  };

  // One sweep over the ticks where entries start and end, counting how many entries hold each
  // key.
  void Index() const {
    std::vector<std::pair<std::int64_t, int>> edges;  // tick, +1 start or -1 end, per entry
    for (std::size_t i = 0; i < Entries.size(); ++i) {
      edges.emplace_back(Entries[i].First, static_cast<int>(i) + 1);
      edges.emplace_back(Entries[i].Last + 1, -static_cast<int>(i) - 1);
    }
    std::sort(edges.begin(), edges.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> holding(256, 0);
    FChanges.clear();
    for (std::size_t i = 0; i < edges.size();) {
      const std::int64_t tick = edges[i].first;
      for (; i < edges.size() && edges[i].first == tick; ++i) {
        const int entry = edges[i].second;
        const TScriptEntry& e = Entries[static_cast<std::size_t>(std::abs(entry) - 1)];
        // A key named twice on one line counts once for it.
        std::vector<std::uint8_t> keys = e.Keys;
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        for (std::uint8_t key : keys) holding[key] += entry > 0 ? 1 : -1;
      }
      TChange change{tick, {}};
      for (int key = 0; key < 256; ++key)
        if (holding[static_cast<std::size_t>(key)] > 0)
          change.Keys.push_back(static_cast<std::uint8_t>(key));
      FChanges.push_back(std::move(change));
    }
    FIndexed = Entries.size();
  }

  mutable std::vector<TChange> FChanges;
  mutable std::size_t FIndexed = 0;
};

// A whole number of at least 1 in plain decimal; none for anything else.
inline std::optional<std::int64_t> ParseTick(std::string_view text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1) return std::nullopt;
  return value;
}

// Reads a whole script; raises TScriptError for the first bad line.
inline TInputScript ParseInputScript(std::istream& in) {
  TInputScript script;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line.front() == '#') continue;
    std::istringstream words(line);
    std::string range;
    if (!(words >> range)) continue;
    TScriptEntry entry;
    const std::size_t dash = range.find('-');
    const auto first = ParseTick(std::string_view(range).substr(0, dash));
    const auto last =
        dash == std::string::npos ? first : ParseTick(std::string_view(range).substr(dash + 1));
    if (!first || !last) {
      throw TScriptError(number, "bad tick range '" + Escaped(range) +
                                     "' (expected FIRST or FIRST-LAST, "
                                     "ticks from 1)");
    }
    if (*last < *first)
      throw TScriptError(number, "tick range '" + Escaped(range) + "' ends before it starts");
    entry.First = *first;
    entry.Last = *last;
    std::string name;
    while (words >> name) {
      const auto code = KeyCode(name);
      if (!code) throw TScriptError(number, "unknown key '" + Escaped(name) + "'");
      entry.Keys.push_back(*code);
    }
    if (entry.Keys.empty()) {
      throw TScriptError(number, "no key after tick range '" + Escaped(range) + "'");
    }
    script.Entries.push_back(std::move(entry));
  }
  return script;
}

}  // namespace sim
