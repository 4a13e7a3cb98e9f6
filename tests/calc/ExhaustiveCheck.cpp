// Proves the breakdown of every 32-bit amount: each one is compared, field by
// field, with its right breakdown, worked out another way and held to the
// invariants of every breakdown (BreakdownCheck.h). A field that differs
// fails the run, naming the amount and the field. Under Wine it runs the
// calculator exactly as kinshu.exe has it.
//
// Built with KINSHU_EXHAUSTIVE_STRIDE (97, under UBSan), it checks the
// amounts where undefined arithmetic could arise, and a spread, instead of
// all of them. The calculator only divides by constants (10, 100, 1,000,
// 10,000, 5 and 2), takes remainders by them, and subtracts 10 * q from the
// amount or from a quotient of it, where |10 * q| never exceeds that
// dividend: no operation has a variable divisor, an index or a shift, and
// the magnitude of every intermediate grows with the amount's. So an
// overflow could arise first at the ends of the range. The sample holds
// every amount within a million of zero and of each end of the range (both
// signs), and in every other block of ten thousand one amount in 97, offset
// by the block, so that every remainder below 10,000 is met.
#include "calc/BreakdownCheck.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

std::atomic<long long> g_failures(0);

// Counts a failure; only the first ones are printed, so that a calculator
// wrong for millions of amounts still ends the run in its usual time.
bool CountFailure() { return g_failures.fetch_add(1) < 20; }

void Report(int amount, const char* what) {
  if (CountFailure())
    std::printf("FAIL amount %d: %s\n", amount, what);
}

// Reports the first field in which c differs from the right breakdown;
// whether one does.
bool ReportDifference(int amount, const DenominationCalculator& c,
                      const check::Fields& right) {
  const check::Fields got = check::FieldsOf(c);
  const int i = check::FirstDifference(got, right);
  if (i >= 0 && CountFailure())
    std::printf("FAIL amount %d: %s is %d, the right breakdown has %d\n",
                amount, check::FieldName(i).c_str(), got.f[i], right.f[i]);
  return i >= 0;
}

// The right breakdowns of the remainders 0 to 9,999, each held to the
// invariants. An amount a = hi * 10,000 + lo (lo below 10,000) has lo's right
// breakdown with hi in its ten-thousands and its 10,000-yen count: paying a
// largest first takes hi 10,000-yen pieces and leaves lo, and a's places
// below the ten-thousands are lo's.
std::vector<check::Fields> g_below(10000);

// Whether got is the right breakdown of hi * 10,000 + lo and negated its
// negation: the usual case, in a few instructions.
bool Matches(const check::Fields& got, const check::Fields& negated, int hi,
             int lo) {
  unsigned differs = 0;
  for (int i = 0; i < check::kFields; ++i) {
    const int want = i == 4 || i == 14 ? hi : g_below[lo].f[i];
    differs |= static_cast<unsigned>(got.f[i] ^ want) |
               static_cast<unsigned>(negated.f[i] + want);
  }
  return differs == 0;
}

// The check must be able to fail: it must take the right breakdown of 12,345
// and its negation, refuse them with any one field changed, and its
// invariants must refuse any one count changed.
bool CheckCanFail() {
  const check::Fields right = check::Reference(12345);
  const check::Fields negated = check::Reference(-12345);
  bool ok = Matches(right, negated, 1, 2345);
  for (int i = 0; i < check::kFields; ++i) {
    check::Fields wrong = right, wrongNegated = negated;
    ++wrong.f[i];
    ++wrongNegated.f[i];
    ok &= !Matches(wrong, negated, 1, 2345) &&
          !Matches(right, wrongNegated, 1, 2345) &&
          (i < 5 || check::BrokenInvariant(12345, wrong) != 0);
  }
  return ok;
}

#ifndef KINSHU_EXHAUSTIVE_STRIDE
#define KINSHU_EXHAUSTIVE_STRIDE 1
#endif
const int kTops = INT_MAX / 10000 + 1; // hi from 0 to 214,748

// Checks the amounts hi * 10,000 + lo for hi from first to last (every lo,
// up to INT_MAX, or the sample's), and their negations.
void CheckRange(int first, int last, std::atomic<long long>* checked) {
  long long done = 0;
  DenominationCalculator pos, neg;
  for (int hi = first; hi <= last; ++hi) {
    const int top = hi == INT_MAX / 10000 ? INT_MAX % 10000 : 9999;
    const int step =
        hi < 100 || hi >= kTops - 100 ? 1 : KINSHU_EXHAUSTIVE_STRIDE;
    for (int lo = step == 1 ? hi == 0 : hi % step; lo <= top;
         lo += step, done += 2) {
      const int a = hi * 10000 + lo;
      if (pos.Run(a) != 1 || neg.Run(-a) != 1) {
        Report(a, "Run refused a nonzero amount");
        continue;
      }
      // Where both breakdowns equal the reference, the table of remainders
      // is what disagrees: the amount is not proven either way.
      if (!Matches(check::FieldsOf(pos), check::FieldsOf(neg), hi, lo) &&
          !ReportDifference(a, pos, check::Reference(a)) &&
          !ReportDifference(-a, neg, check::Reference(-a)))
        Report(a, "the table of remainders and the reference disagree");
    }
  }
  checked->fetch_add(done);
}

} // namespace

int main() {
  const auto start = std::chrono::steady_clock::now();
  std::atomic<long long> checked(2); // 0 and INT_MIN, just below
  for (int lo = 1; lo < 10000; ++lo) {
    g_below[lo] = check::Reference(lo);
    if (const char* broken = check::BrokenInvariant(lo, g_below[lo]))
      Report(lo, broken);
  }
  DenominationCalculator zero, lowest;
  if (zero.Run(0) != 0 ||
      check::FirstDifference(check::FieldsOf(zero), check::Fields{}) >= 0)
    Report(0, "amount 0 was accepted or changed a field");
  if (lowest.Run(INT_MIN) != 1)
    Report(INT_MIN, "Run refused the lowest amount");
  const check::Fields lowestRight = check::Reference(INT_MIN);
  ReportDifference(INT_MIN, lowest, lowestRight);
  if (const char* broken = check::BrokenInvariant(INT_MIN, lowestRight))
    Report(INT_MIN, broken);
  if (!CheckCanFail())
    Report(12345, "the check itself takes a wrong breakdown for a right one");

  unsigned workers = std::thread::hardware_concurrency();
  workers = workers == 0 ? 2 : workers;
  std::vector<std::thread> threads;
  for (unsigned w = 0; w < workers; ++w)
    threads.emplace_back(CheckRange, static_cast<int>(w * kTops / workers),
                         static_cast<int>((w + 1) * kTops / workers) - 1,
                         &checked);
  for (std::thread& t : threads)
    t.join();

  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  const bool sample = KINSHU_EXHAUSTIVE_STRIDE != 1;
  std::printf("exhaustive: checked %lld amounts%s on %u threads in %.1f s, "
              "%lld failures\n",
              checked.load(), sample ? " (the sample)" : "", workers, seconds,
              g_failures.load());
  // The sample: 1,993,647 amounts at the ends and 22,118,452 in between,
  // each with its negation, and 0 and INT_MIN.
  const long long expected = sample ? 48224200LL : 4294967296LL;
  const bool complete = checked.load() == expected;
  if (!complete)
    std::printf("FAIL: expected to check %lld amounts\n", expected);
  return g_failures.load() == 0 && complete ? EXIT_SUCCESS : EXIT_FAILURE;
}
