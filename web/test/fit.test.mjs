// The game page's layout rule in node: the same table of cases as the
// window backend's picture_fit tests, and the page's choice of where the
// controls go.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';

import { fitPicture, pageLayout, pictureScale } from '../fit.mjs';
import { ROOT } from './vectors.mjs';

test('the picture_fit table: the largest 4:3 rectangle, centred, and its enlargement', () => {
  const lines = readFileSync(path.join(ROOT, 'tests', 'data', 'picture_fit_cases.txt'), 'utf8')
    .split('\n')
    .filter((line) => line.trim() !== '' && !line.startsWith('#'));
  assert.ok(lines.length > 10);
  for (const line of lines) {
    const [outW, outH, x, y, w, h, factor, whole] = line.trim().split(/\s+/).map(Number);
    assert.deepEqual(fitPicture(outW, outH), { x, y, w, h }, line);
    assert.deepEqual(pictureScale(w, h), { factor, whole: whole === 1 }, line);
  }
});

test('the page puts the controls where the picture is largest', () => {
  const desk = { side: 200, below: 0, touch: false };
  const touch = { side: 2 * 186, below: 200, touch: true };
  const cases = [
    // window, ratio, room -> beside, CSS size, factor, whole
    [{ width: 1366, height: 768, ratio: 1, ...desk }, true, 1024, 768, 2, false],
    [{ width: 1920, height: 1080, ratio: 1, ...desk }, true, 1440, 1080, 3, false],
    [{ width: 840, height: 480, ratio: 1, ...desk }, true, 640, 480, 1, true],
    [{ width: 800, height: 700, ratio: 1, ...desk }, false, 800, 600, 2, false],
    [{ width: 390, height: 844, ratio: 3, ...touch }, false, 390, 292.3333333333333, 2, false],
    [{ width: 844, height: 390, ratio: 3, ...touch }, true, 472, 354, 3, false],
    [{ width: 1280, height: 960, ratio: 2, ...desk }, false, 1280, 960, 4, true],
    // Never below a quarter of the picture's size.
    [{ width: 100, height: 50, ratio: 1, ...desk }, false, 160, 120, 1, false],
  ];
  for (const [window, beside, cssWidth, cssHeight, factor, whole] of cases) {
    assert.deepEqual(pageLayout(window), { beside, cssWidth, cssHeight, factor, whole }, JSON.stringify(window));
  }
});
