// The workshop's pure parts in node: shapes and their edges, flood fill at
// the grid's borders, new levels, and the history's limit.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { History } from '../history.mjs';
import { floodFill, lineCells, newLevel, rectCells } from '../shapes.mjs';

test('lines and rectangles cover the cells between their ends, both ends included', () => {
  const cases = [
    [[0, 0, 0, 0], [[0, 0]]],
    [[0, 0, 3, 0], [[0, 0], [1, 0], [2, 0], [3, 0]]],
    [[2, 2, 0, 0], [[2, 2], [1, 1], [0, 0]]],
    [[0, 0, 1, 3], [[0, 0], [0, 1], [1, 2], [1, 3]]],
  ];
  for (const [ends, cells] of cases) {
    assert.deepEqual(lineCells(...ends), cells, ends.join());
  }
  assert.equal(rectCells([3, 3], [0, 0], false).length, 12, 'an outline of 4 x 4');
  assert.equal(rectCells([0, 0], [3, 3], true).length, 16);
});

test('a flood fill stays in its region, wraps no row and stops at the borders', () => {
  // 4 x 3: a wall column at x = 2 splits the floor.
  const grid = Int32Array.from([1, 1, 8, 1, 1, 1, 8, 1, 1, 1, 8, 1]);
  assert.equal(floodFill(grid, 4, 3, 0, 0, 4), true);
  assert.deepEqual(Array.from(grid), [4, 4, 8, 1, 4, 4, 8, 1, 4, 4, 8, 1]);
  assert.equal(floodFill(grid, 4, 3, 1, 1, 4), false, 'the same value changes nothing');
  const walled = newLevel(5, 4, 1, 8);
  assert.deepEqual(Array.from(walled), [8, 8, 8, 8, 8, 8, 1, 1, 1, 8, 8, 1, 1, 1, 8, 8, 8, 8, 8, 8]);
  assert.ok(newLevel(5, 4, 1, null).every((v) => v === 1));
});

test('the history undoes and redoes whole steps and forgets the oldest past its limit', () => {
  const history = new History(2);
  history.record('a');
  history.record('b');
  history.record('c');
  assert.equal(history.undo('d'), 'c');
  assert.equal(history.undo('c'), 'b');
  assert.equal(history.undo('b'), null, 'a was forgotten');
  assert.equal(history.redo('b'), 'c');
  history.record('x');
  assert.equal(history.canRedo, false, 'a new step drops what could be redone');
});
