/*
** rows.h: initialiser lists of consecutive table rows.
**
** A table that the configuration or the run time changes exists twice: a
** const original and a working copy.  Both must hold the built-in rows from
** the moment the module is loaded, before any code of ours has run, so the
** working copy cannot be filled by a loop.  Its initialiser therefore names
** every row of the original, and these macros write those names: f(b),
** f(b + 1), ... for ten or a hundred consecutive row numbers.  f is any
** function-like name: a macro that indexes the original, or a constexpr
** function that builds a row from its number.
**
** A table's list of row numbers is written once, as a macro of f, and
** checked with rowsInOrder(): expanded with TVX_ROW_NUMBER it must give
** exactly 0, 1, 2, ... up to the table's last row.  A list that skips,
** repeats or runs short would otherwise leave a working copy that differs
** from its original, or a zero row that ends every walk early.
*/
#pragma once
#include <cstddef>

#define TVX_ROWS10(f, b)                                                    \
  f((b)), f((b) + 1), f((b) + 2), f((b) + 3), f((b) + 4), f((b) + 5),       \
      f((b) + 6), f((b) + 7), f((b) + 8), f((b) + 9)

#define TVX_ROWS100(f, b)                                                   \
  TVX_ROWS10(f, (b)), TVX_ROWS10(f, (b) + 10), TVX_ROWS10(f, (b) + 20),     \
      TVX_ROWS10(f, (b) + 30), TVX_ROWS10(f, (b) + 40),                     \
      TVX_ROWS10(f, (b) + 50), TVX_ROWS10(f, (b) + 60),                     \
      TVX_ROWS10(f, (b) + 70), TVX_ROWS10(f, (b) + 80),                     \
      TVX_ROWS10(f, (b) + 90)

#define TVX_ROW_NUMBER(i) (i)

namespace tvx {

/* True when the N numbers are 0 .. N - 1 in order (a shorter list leaves
** zeros at its end and fails). */
template <std::size_t N>
constexpr bool rowsInOrder(const int (&rows)[N]) {
  for (std::size_t i = 0; i < N; i++)
    if (rows[i] != static_cast<int>(i)) return false;
  return true;
}

}  // namespace tvx
