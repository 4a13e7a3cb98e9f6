// A long session in one (hidden) window: thousands of Inputs of random
// typed, pasted and bad texts, interleaved with Totals until the sums pass 64
// bits. Every row is then checked against a model, and no window may have
// leaked; nor a GDI or USER object or a kernel handle, where the system
// counts them. Windows counts them, and there the soak runs at full length
// (5,000 Inputs, a Total every 25); Wine does not, and there a tenth of it
// shows in a few seconds what Wine can show: the rows, the sums, the boxes.
// The report line says which counts were compared.
#include "app/MainWindowFixture.h"
#include "calc/BreakdownCheck.h"
#include "controls/DecimalText.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

struct ModelRow {
  bool sum;
  long long amount;
  long long counts[10]; // 1 yen .. 10,000 yen
};

// The right breakdown of a numbered row's amount.
ModelRow Numbered(int amount) {
  const check::Fields right = check::Reference(amount);
  ModelRow r = {false, amount, {}};
  for (int i = 0; i < 10; ++i)
    r.counts[i] = right.f[5 + i];
  return r;
}

// The SUM row of every row so far; false when a sum leaves 64 bits.
bool Sums(const std::vector<ModelRow>& rows, ModelRow* out) {
  *out = ModelRow{true, 0, {}};
  for (const ModelRow& r : rows) {
    if (!decimal::AddChecked(&out->amount, r.amount))
      return false;
    for (int k = 0; k < 10; ++k)
      if (!decimal::AddChecked(&out->counts[k], r.counts[k]))
        return false;
  }
  return true;
}

struct Session {
  std::mt19937 random{20261209};
  int Uniform(int lo, int hi) {
    return std::uniform_int_distribution<int>(lo, hi)(random);
  }
};

// What the process holds: the windows of this thread with all their
// children, and GDI objects, USER objects and kernel handles where the system
// counts them (Windows does; Wine answers 0 for all three, and there they are
// not compared).
struct Holdings {
  DWORD gdi, user, handles, windows;
};

BOOL CALLBACK CountWindow(HWND hwnd, LPARAM count) {
  ++*reinterpret_cast<DWORD*>(count);
  EnumChildWindows(hwnd, CountWindow, count);
  return TRUE;
}

Holdings Held() {
  Holdings h = {GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS),
                GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS), 0, 0};
  GetProcessHandleCount(GetCurrentProcess(), &h.handles);
  EnumThreadWindows(GetCurrentThreadId(), CountWindow,
                    reinterpret_cast<LPARAM>(&h.windows));
  return h;
}

TEST(Soak, ThousandsOfInputsAndTotalsPastSixtyFourBits) {
  const auto started = std::chrono::steady_clock::now();
  const auto seconds = [&started] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() -
                                         started)
        .count();
  };
  win32test::MessageBoxCatcher catcher;
  MainWindowFixture w;
  // The window stays hidden: under Wine a visible list view costs about
  // 25 ms more for every row inserted, and the soak is about what the rows
  // and the boxes hold, not how they are painted (the other tests show it).
  Session s;
  std::vector<ModelRow> model;
  int typed = 0, pasted = 0, bad = 0, totals = 0, failedTotals = 0;
  Holdings afterFirst = {0, 0, 0, 0};
  size_t boxes = 0;
  // Whether the system counts GDI and USER objects and handles at all.
  const Holdings atStart = Held();
  const bool counted =
      atStart.gdi != 0 || atStart.user != 0 || atStart.handles != 0;
  const int inputs = counted ? 5000 : 500, totalEvery = counted ? 25 : 10;

  for (int input = 1; input <= inputs; ++input) {
    int expected = 0; // 0: the Input must fail
    const int kind = s.Uniform(0, 99);
    if (kind < 40) {
      // Typed: digits only reach the box, at most 10 of them.
      std::string digits;
      const int length = s.Uniform(1, 10);
      for (int i = 0; i < length; ++i)
        digits += static_cast<char>('0' + s.Uniform(0, 9));
      w.Paste("");
      w.Type(digits + "x-");
      const long long value = std::stoll(digits);
      expected = value <= INT_MAX ? static_cast<int>(value) : 0;
      ++typed;
    } else if (kind < 75) {
      // Pasted: a sign, white space before and letters after, as people
      // paste from other programs.
      const int value = s.Uniform(-999999999, INT_MAX);
      const char* before[] = {"", " ", "\t", "+", ""};
      const char* after[] = {"", "yen", " 1", ".50", ""};
      std::string text = std::to_string(value);
      if (value > 0)
        text = before[s.Uniform(0, 4)] + text;
      text += after[s.Uniform(0, 4)];
      w.Paste(text);
      expected = value;
      ++pasted;
    } else {
      const char* texts[] = {"",
                             "abc",
                             "-",
                             "+",
                             "   ",
                             "0",
                             "000",
                             "2147483648",
                             "-2147483649",
                             "\x82\x50",
                             "99999999999999999999"};
      w.Paste(texts[s.Uniform(0, 10)]);
      ++bad;
    }
    w.Command(IDC_INPUT);
    if (expected != 0) {
      model.push_back(Numbered(expected));
      ASSERT_EQ(boxes, catcher.boxes.size())
          << "Input " << input << ", a box: " << catcher.boxes.back().text;
    } else {
      ASSERT_EQ(++boxes, catcher.boxes.size()) << "Input " << input;
      EXPECT_EQ("Error", catcher.boxes.back().text);
    }
    ASSERT_EQ(static_cast<int>(model.size()), w.Rows()) << "Input " << input;
    if (model.size() == 1 && afterFirst.windows == 0)
      afterFirst = Held();
    if (input % 1000 == 0) {
      std::printf(
          "soak progress: %d Inputs, %zu rows, %zu error boxes, %.1f s\n",
          input, model.size(), boxes, seconds());
      std::fflush(stdout);
    }

    if (input % totalEvery == 0) {
      ModelRow sums;
      const bool fits = Sums(model, &sums);
      w.Command(IDC_TOTAL);
      ++totals;
      if (fits) {
        model.push_back(sums);
        ASSERT_EQ(boxes, catcher.boxes.size())
            << "Total " << totals << ", a box: " << catcher.boxes.back().text;
      } else {
        ++failedTotals;
        ASSERT_EQ(++boxes, catcher.boxes.size()) << "Total " << totals;
        EXPECT_EQ("Calculation", catcher.boxes.back().caption);
      }
      ASSERT_EQ(static_cast<int>(model.size()), w.Rows()) << "Total " << totals;
    }
  }

  // Every row as the model has it.
  int numbered = 0;
  for (size_t r = 0; r < model.size(); ++r) {
    const std::vector<std::string> got = w.Row(static_cast<int>(r));
    const ModelRow& m = model[r];
    std::vector<std::string> want = {m.sum ? "SUM" : std::to_string(r + 1),
                                     std::to_string(m.amount)};
    for (int k = 9; k >= 0; --k)
      want.push_back(std::to_string(m.counts[k]));
    ASSERT_EQ(want, got) << "row " << r;
    numbered += m.sum ? 0 : 1;
  }

  const Holdings atEnd = Held();
  EXPECT_GT(atEnd.windows, 0u) << "the windows were not counted";
  EXPECT_EQ(afterFirst.windows, atEnd.windows) << "windows leaked";
  if (counted) {
    EXPECT_EQ(afterFirst.gdi, atEnd.gdi) << "GDI objects leaked";
    EXPECT_EQ(afterFirst.user, atEnd.user) << "USER objects leaked";
    EXPECT_EQ(afterFirst.handles, atEnd.handles) << "kernel handles leaked";
  }
  EXPECT_GT(failedTotals, 0) << "the sums should have passed 64 bits";

  PostMessageA(w.hwnd, WM_COMMAND, IDC_CLOSE, 0);
  EXPECT_EQ(0, RunLoopWithSafetyTimer());

  std::printf("soak: %d Inputs (%d typed, %d pasted, %d bad), %d Totals "
              "(%d refused past 64 bits), %d numbered rows, %zu rows in all, "
              "the same before and after: windows %lu, %s, in %.1f s\n",
              inputs, typed, pasted, bad, totals, failedTotals, numbered,
              model.size(), static_cast<unsigned long>(atEnd.windows),
              counted ? ("GDI " + std::to_string(atEnd.gdi) + ", USER " +
                         std::to_string(atEnd.user) + ", handles " +
                         std::to_string(atEnd.handles))
                            .c_str()
                      : "GDI and USER objects and handles not counted here",
              seconds());
}

} // namespace
