// The game page in Debian's headless Chromium in a laptop window and a small
// one: the picture large, crisp and whole, the keys listed, the page
// accessible, and Space that never scrolls it. Every wait counts game frames
// or waits on a condition.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { GAME_FILES } from '../files.mjs';
import { LAPTOP, noAxeViolations, openGame, pagesOfFile, using } from './pages.mjs';
import { frames, untilShown } from './play.mjs';

const pages = pagesOfFile(GAME_FILES);

const onLaptop = async (body) => using(await openGame(pages, { viewport: LAPTOP }), body);

test('a laptop window: the picture large and whole, the keys listed, the page accessible', () => onLaptop(async ({ page, problems }) => {
  const layout = await page.evaluate(() => {
    const box = canvas.getBoundingClientRect();
    return {
      focused: document.activeElement === canvas,
      width: box.width * devicePixelRatio,
      height: box.height * devicePixelRatio,
      bottom: box.bottom,
      touch: !document.getElementById('pad').hidden,
      keys: document.getElementById('keys').innerText,
      h1: document.querySelectorAll('h1').length,
    };
  });
  assert.ok(layout.focused, 'the canvas has the focus after loading');
  assert.ok(layout.width >= 896 && layout.height >= 672, `picture ${layout.width} x ${layout.height}`);
  assert.ok(layout.bottom <= LAPTOP.height, 'the whole picture is in the window');
  assert.equal(layout.touch, false, 'no touch controls without a touch screen');
  assert.match(layout.keys, /Esc/);
  assert.equal(layout.h1, 1);
  await noAxeViolations(page, 'the laptop layout');
  assert.deepEqual(problems, []);
}));

// In the page: the first row of the game's picture from y = 100 on that
// lies inside three equal source rows (so no vertical blending mixes in) and
// has 10 edges or more, and how many pixels of that row as shown (png, the
// canvas's screenshot) have a colour the source row does not have.
async function blendedPixels(page, png) {
  return page.evaluate(async (data) => {
    const source = Module.picture.getContext('2d').getImageData(0, 0, 640, 480).data;
    const rowOf = (y) => source.slice(y * 640 * 4, (y + 1) * 640 * 4).join();
    const edgesOf = (y) => {
      let edges = 0;
      for (let x = 1; x < 640; ++x) {
        const i = (y * 640 + x) * 4;
        edges += source[i] !== source[i - 4] || source[i + 1] !== source[i - 3] || source[i + 2] !== source[i - 2];
      }
      return edges;
    };
    let ys = 100;
    while (ys < 400 && !(rowOf(ys - 1) === rowOf(ys) && rowOf(ys) === rowOf(ys + 1) && edgesOf(ys) >= 10)) {
      ++ys;
    }
    const colours = new Set();
    for (let x = 0; x < 640; ++x) {
      const i = (ys * 640 + x) * 4;
      colours.add(`${source[i]},${source[i + 1]},${source[i + 2]}`);
    }
    const image = await createImageBitmap(new Blob([new Uint8Array(data)], { type: 'image/png' }));
    const shown = new OffscreenCanvas(image.width, image.height).getContext('2d');
    shown.drawImage(image, 0, 0);
    const y = Math.round(((ys + 0.5) * image.height) / 480 - 0.5);
    const px = shown.getImageData(0, y, image.width, 1).data;
    let blended = 0;
    for (let x = 0; x < image.width; ++x) {
      blended += !colours.has(`${px[x * 4]},${px[x * 4 + 1]},${px[x * 4 + 2]}`);
    }
    return { ys, edges: edgesOf(ys), blended };
  }, [...png]);
}

// Crisp: along a row of the shown picture, each edge between two source
// pixels blends at most one screen pixel (plain bilinear smears each edge
// over two or more).
test('a laptop window: the picture is crisp', () => onLaptop(async ({ page, problems }) => {
  const box = await page.locator('#canvas').boundingBox();
  const png = await page.screenshot({ clip: box, type: 'png' });
  const crisp = await blendedPixels(page, png);
  assert.ok(crisp.edges >= 10, `a source row with edges: ${JSON.stringify(crisp)}`);
  assert.ok(crisp.blended <= crisp.edges, `at most one blended pixel per edge: ${JSON.stringify(crisp)}`);
  assert.deepEqual(problems, []);
}));

test('a small window: the picture still fits it whole, the key list goes below, and Space does not scroll', () => onLaptop(async ({ page, problems }) => {
  await page.setViewportSize({ width: 700, height: 420 });
  await page.waitForFunction(() => canvas.getBoundingClientRect().height <= 420);
  const small = await page.evaluate(() => {
    const box = canvas.getBoundingClientRect();
    return { width: box.width, height: box.height, scrolls: document.documentElement.scrollHeight > innerHeight };
  });
  assert.deepEqual(small, { width: 560, height: 420, scrolls: true });
  await page.keyboard.press('Space');
  await untilShown(page, (await frames(page)) + 2);
  assert.equal(await page.evaluate(() => window.scrollY), 0, 'Space does not scroll the page');
  await page.setViewportSize(LAPTOP);
  await page.waitForFunction(() => canvas.getBoundingClientRect().height === 768);
  assert.deepEqual(problems, []);
}));
