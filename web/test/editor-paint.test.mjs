// The level workshop in Debian's headless Chromium, as a level maker paints:
// a wall painted across the car's way with the mouse, played in the game
// page at once and driven into, and painting by finger and pen on a phone.
// Waits in the game count frames.
//
// What it relies on in the shipped level: the car starts at cell (1, 1)
// facing west, and columns 1 to 12 of rows 1 to 5 are floor.
//
// CARBLAST_WORKSHOP_PNG names a file for the README's picture of the
// workshop, taken on the way.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { colourAt, drag, gameCells, sessionOfFile } from './editing.mjs';
import { gridPoint, openWorkshop, workshopCells } from './pages.mjs';
import { CAR_SIZE, FLOOR, MAP_H as H, MAP_W as W, driveToWall, holdKey, untilShown } from './play.mjs';

const SCREENSHOT = process.env.CARBLAST_WORKSHOP_PNG;
const RED = [170, 0, 0]; // palette colour 4
const WALL_X = 8; // the wall painted across the car's way east, rows 1 to 5

const session = sessionOfFile();

// The README's picture: the wall, and one finding chosen; the level is left
// as it was.
async function takeScreenshot(page, painted) {
  await page.click('#palette button:has-text("invisible wall")');
  await page.click('[data-tool="pencil"]');
  await drag(page, [30, 14], [30, 14]);
  await page.click('#findings button >> nth=0');
  const hover = await gridPoint(page, WALL_X, 3);
  await page.mouse.move(hover.x, hover.y);
  const grid = await page.locator('#grid').boundingBox();
  await page.screenshot({ path: SCREENSHOT, clip: { x: 0, y: 0, width: 1400, height: Math.ceil(grid.y + grid.height + 8) } });
  await page.keyboard.press('Control+z');
  await page.click('#palette button:has-text("wall: red")');
  assert.deepEqual(await workshopCells(page), painted);
}

// The red wall across the car's way, painted from the shipped level with
// the line tool, undone and redone; resolves to the painted cells.
async function paintWall(page, shipped) {
  await openWorkshop(page, session.base);
  await page.evaluate(() => localStorage.clear());
  await page.click('#new');
  await page.click('#shipped');
  assert.deepEqual(await workshopCells(page), shipped, 'the workshop starts from the shipped level');

  await page.click('#palette button:has-text("wall: red")');
  await page.click('[data-tool="line"]');
  await drag(page, [WALL_X, 1], [WALL_X, 5]);
  const painted = await workshopCells(page);
  for (let y = 1; y <= 5; ++y) {
    assert.equal(painted[y * W + WALL_X], 4, `cell (${WALL_X}, ${y}) is a red wall`);
  }
  assert.equal(painted.filter((v, k) => v !== shipped[k]).length, 5, 'the line changed five cells');

  // Undo and redo, by the keys and by the buttons.
  await page.keyboard.press('Control+z');
  assert.deepEqual(await workshopCells(page), shipped);
  await page.keyboard.press('Control+y');
  assert.deepEqual(await workshopCells(page), painted);
  await page.click('#undo');
  await page.keyboard.press('Control+Shift+Z');
  assert.deepEqual(await workshopCells(page), painted);
  return painted;
}

// In the game page: backwards (east) until the painted wall stops the car,
// then, facing the wall, a shot that blasts it.
async function driveIntoWall(page) {
  await untilShown(page, 3);
  const start = await gameCells(page);
  assert.deepEqual(colourAt(start, WALL_X, 3), RED, 'the game draws the painted wall');

  // Backwards, facing west: east until the new wall stops the car at x = 3,
  // then turned to face it.
  await driveToWall(page, (what, count) => holdKey(page, what === 'down' ? 'ArrowDown' : 'ArrowRight', count),
    WALL_X - CAR_SIZE);
  const stopped = await gameCells(page);
  for (let x = 1; x < 3; ++x) {
    assert.deepEqual(colourAt(stopped, x, 3), FLOOR, `the car has left column ${x}`);
  }
  assert.ok([3, 4, 5, 6, 7].some((x) => colourAt(stopped, x, 3).join() !== FLOOR.join()), 'the car stands before the wall');
  assert.deepEqual(colourAt(stopped, WALL_X, 3), RED, 'the wall still stands');

  // Facing east, a shot hits the wall at once.
  const fired = await holdKey(page, 'ControlLeft', 1);
  await untilShown(page, fired + 4);
  const blasted = await gameCells(page);
  for (let y = 1; y <= 5; ++y) {
    assert.deepEqual(colourAt(blasted, WALL_X, y), FLOOR, `the blast cleared (${WALL_X}, ${y})`);
  }
  const score = (shot) => [60, 61, 62, 63, 64].map((x) => colourAt(shot, x, 7).join()).join(';');
  assert.notEqual(score(blasted), score(stopped), 'the score changed');
}

test('a wall painted across the car\'s way stops the car in the game, and a shot blasts it', async () => {
  const { page, problems, shipped } = session;
  const painted = await paintWall(page, shipped);
  if (SCREENSHOT) {
    await takeScreenshot(page, painted);
  }
  await Promise.all([page.waitForURL(/carblast\.html#level=/), page.click('#play')]);
  await driveIntoWall(page);

  // Back to the workshop: the level is as it was left.
  await Promise.all([page.waitForURL(/editor\.html/), page.click('#level-back')]);
  await page.waitForFunction(() => document.body.dataset.ready === 'true');
  assert.deepEqual(await workshopCells(page), painted, 'Back returns to the same cells');
  // A reload too, from local storage.
  await page.reload();
  await page.waitForFunction(() => document.body.dataset.ready === 'true');
  assert.deepEqual(await workshopCells(page), painted, 'a reload keeps the level');
  assert.deepEqual(problems, []);
});

test('a finger on a phone and a pen paint too', async () => {
  const { context, base, problems } = session;
  const phone = await context.newPage();
  phone.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  const cdp = await context.newCDPSession(phone);
  await cdp.send('Emulation.setDeviceMetricsOverride', { width: 390, height: 844, deviceScaleFactor: 3, mobile: true });
  await cdp.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  await phone.goto(`${base}editor.html`);
  await phone.waitForFunction(() => document.body.dataset.ready === 'true');
  await phone.evaluate(() => document.querySelector('#palette button[data-value="14"]').click());
  await phone.evaluate(() => document.querySelector('[data-tool="pencil"]').click());
  const box = await phone.locator('#grid').boundingBox();
  assert.ok(box.width <= 390, 'the grid fits the phone\'s width');
  const point = (x, y) => ({ x: box.x + ((x + 0.5) * box.width) / W, y: box.y + ((y + 0.5) * box.height) / H });
  const before = await workshopCells(phone);
  const scroll = await phone.evaluate(() => window.scrollY);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point(20, 30)] });
  for (const x of [22, 25, 28, 30]) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [point(x, 30)] });
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  let after = await workshopCells(phone);
  for (let x = 20; x <= 30; ++x) {
    assert.equal(after[30 * W + x], 14, `the finger painted (${x}, 30)`);
  }
  assert.equal(await phone.evaluate(() => window.scrollY), scroll, 'painting does not scroll the page');

  // A pen: pointer events of type pen.
  for (const [type, x] of [['mousePressed', 20], ['mouseMoved', 25], ['mouseReleased', 25]]) {
    await cdp.send('Input.dispatchMouseEvent', { type, ...point(x, 40), button: 'left', buttons: type === 'mouseReleased' ? 0 : 1, clickCount: 1, pointerType: 'pen' });
  }
  after = await workshopCells(phone);
  for (let x = 20; x <= 25; ++x) {
    assert.equal(after[40 * W + x], 14, `the pen painted (${x}, 40)`);
  }
  const painted = (k) => (k >= 30 * W + 20 && k <= 30 * W + 30) || (k >= 40 * W + 20 && k <= 40 * W + 25);
  assert.ok(after.every((v, k) => v === before[k] || painted(k)), 'nothing else changed');
  await phone.close();
  assert.deepEqual(problems, []);
});
