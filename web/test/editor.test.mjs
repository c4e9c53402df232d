// The level workshop in Debian's headless Chromium, as a level maker uses it:
// paint a wall, play the level in the game page and drive into the wall,
// save, open files, share links, and the links and files that must be
// refused or shown as plain text. Waits in the game count frames.
//
// What it relies on in the shipped level: the car starts at cell (1, 1)
// facing west, and columns 1 to 12 of rows 1 to 5 are floor.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtemp, readFile, rm, stat, writeFile } from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { deflateRawSync } from 'node:zlib';

import { chromium } from 'playwright-core';

import { ALL_FILES } from '../files.mjs';
import { pageUrl, startServer } from '../serve-http.mjs';
import * as play from './play.mjs';
import { linkVectors } from './vectors.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '..', '..');
const buildDir = path.join(root, 'build', 'web');
// The desktop tool: make test-web builds it first, and the checks below always run.
const CHECK = path.join(root, 'build', 'dev', 'carblast-check');
const SCREENSHOT = process.env.CARBLAST_WORKSHOP_PNG;


const W = play.MAP_W;
const H = play.MAP_H;
const FLOOR = play.FLOOR;
const RED = [170, 0, 0]; // palette colour 4
const WALL_X = 8; // the wall painted across the car's way east, rows 1 to 5
// The sentences of refused links, from the golden vectors both codecs' tests read.
const SENTENCES = linkVectors().sentences;

let server;
let base;
let userDataDir;
let context;
let page;
let shipped;
const problems = [];

const base64url = (bytes) => Buffer.from(bytes).toString('base64url');
const linkOf = (text) => `${base}carblast.html#level=${base64url(deflateRawSync(Buffer.from(text), { level: 9 }))}`;

// The shipped level's text with cells changed, in the shipped layout.
function levelText(cells) {
  const rows = [];
  for (let y = 0; y < H; ++y) {
    rows.push(cells.slice(y * W, y * W + W).join(','));
  }
  return rows.join('\n') + '\n';
}

async function openEditor(fragment = '') {
  await page.goto(`${base}editor.html${fragment}`);
  await page.waitForFunction(() => document.body.dataset.ready === 'true', null, { timeout: 20_000 });
}

// The page point in the middle of grid cell (x, y).
async function cellPoint(x, y) {
  const box = await page.locator('#grid').boundingBox();
  return { x: box.x + ((x + 0.5) * box.width) / W, y: box.y + ((y + 0.5) * box.height) / H };
}

async function drag(from, to) {
  const a = await cellPoint(...from);
  const b = await cellPoint(...to);
  await page.mouse.move(a.x, a.y);
  await page.mouse.down();
  await page.mouse.move((a.x + b.x) / 2, (a.y + b.y) / 2, { steps: 3 });
  await page.mouse.move(b.x, b.y, { steps: 3 });
  await page.mouse.up();
}

// The grid as the game reads it, from the workshop's own document module.
const cellsOf = (p) => p.evaluate(() => import('./doc.mjs').then((m) => m.cells()));
const cells = () => cellsOf(page);
const findingTexts = () => page.locator('#findings button').allTextContents();

// ---- the game page (its Module counts frames) ----------------------------

const untilShown = (n) => play.untilShown(page, n);
const holdFor = (key, count) => play.holdKey(page, key, count);
const gameCells = async () => (await play.snapshot(page)).cells;

const colourAt = (shot, x, y) => shot[y * W + x];

before(async () => {
  for (const name of ALL_FILES) {
    await stat(path.join(buildDir, name)).catch(() => {
      throw new Error(`${path.join(buildDir, name)} is missing: build it with "make web"`);
    });
  }
  await stat(CHECK).catch(() => {
    throw new Error(`${CHECK} is missing: build it with "make test-web"`);
  });
  shipped = (await readFile(path.join(root, 'dat', 'map', 'lev1.dat'), 'utf8')).trimEnd().split(/[\n,]/).map(Number);
  server = await startServer(buildDir);
  base = pageUrl(server);
  userDataDir = await mkdtemp(path.join(os.tmpdir(), 'carblast-workshop-'));
  context = await chromium.launchPersistentContext(userDataDir, {
    executablePath: play.CHROMIUM,
    headless: true,
    args: play.CHROMIUM_ARGS,
    viewport: { width: 1400, height: 1100 },
    acceptDownloads: true,
  });
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: base });
  page = context.pages()[0] ?? (await context.newPage());
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('dialog', (dialog) => {
    problems.push(`a dialog opened: ${dialog.message()}`);
    dialog.dismiss();
  });
  page.on('console', (message) => {
    if (message.type() === 'error') {
      problems.push(`console error: ${message.text()}`);
    }
  });
});

after(async () => {
  await context?.close();
  await new Promise((resolve) => (server ? server.close(resolve) : resolve()));
  if (userDataDir) {
    await rm(userDataDir, { recursive: true, force: true });
  }
});

// The README's picture (CARBLAST_WORKSHOP_PNG): the wall, and one finding
// chosen; the level is left as it was.
async function takeScreenshot(painted) {
  await page.click('#palette button:has-text("invisible wall")');
  await page.click('[data-tool="pencil"]');
  await drag([30, 14], [30, 14]);
  await page.click('#findings button >> nth=0');
  const hover = await cellPoint(WALL_X, 3);
  await page.mouse.move(hover.x, hover.y);
  const grid = await page.locator('#grid').boundingBox();
  await page.screenshot({ path: SCREENSHOT, clip: { x: 0, y: 0, width: 1400, height: Math.ceil(grid.y + grid.height + 8) } });
  await page.keyboard.press('Control+z');
  await page.click('#palette button:has-text("wall: red")');
  assert.deepEqual(await cells(), painted);
}

test('a wall painted across the car\'s way stops the car in the game, and a shot blasts it', async () => {
  await openEditor();
  await page.evaluate(() => localStorage.clear());
  await page.click('#new');
  await page.click('#shipped');
  assert.deepEqual(await cells(), shipped, 'the workshop starts from the shipped level');

  await page.click('#palette button:has-text("wall: red")');
  await page.click('[data-tool="line"]');
  await drag([WALL_X, 1], [WALL_X, 5]);
  const painted = await cells();
  for (let y = 1; y <= 5; ++y) {
    assert.equal(painted[y * W + WALL_X], 4, `cell (${WALL_X}, ${y}) is a red wall`);
  }
  assert.equal(painted.filter((v, k) => v !== shipped[k]).length, 5, 'the line changed five cells');

  // Undo and redo, by the keys and by the buttons.
  await page.keyboard.press('Control+z');
  assert.deepEqual(await cells(), shipped);
  await page.keyboard.press('Control+y');
  assert.deepEqual(await cells(), painted);
  await page.click('#undo');
  await page.keyboard.press('Control+Shift+Z');
  assert.deepEqual(await cells(), painted);

  if (SCREENSHOT) {
    await takeScreenshot(painted);
  }

  await Promise.all([page.waitForURL(/carblast\.html#level=/), page.click('#play')]);
  await untilShown(3);
  const start = await gameCells();
  assert.deepEqual(colourAt(start, WALL_X, 3), RED, 'the game draws the painted wall');

  // Backwards, facing west: east until the new wall stops the car at x = 3.
  const driven = await holdFor('ArrowDown', 10);
  await untilShown(driven + 1);
  const stopped = await gameCells();
  for (let x = 1; x < 3; ++x) {
    assert.deepEqual(colourAt(stopped, x, 3), FLOOR, `the car has left column ${x}`);
  }
  assert.ok([3, 4, 5, 6, 7].some((x) => colourAt(stopped, x, 3).join() !== FLOOR.join()), 'the car stands before the wall');
  assert.deepEqual(colourAt(stopped, WALL_X, 3), RED, 'the wall still stands');

  // Facing east, a shot hits the wall at once.
  await holdFor('ArrowRight', 1);
  await holdFor('ArrowRight', 1);
  const fired = await holdFor('ControlLeft', 1);
  await untilShown(fired + 4);
  const blasted = await gameCells();
  for (let y = 1; y <= 5; ++y) {
    assert.deepEqual(colourAt(blasted, WALL_X, y), FLOOR, `the blast cleared (${WALL_X}, ${y})`);
  }
  const score = (shot) => [60, 61, 62, 63, 64].map((x) => colourAt(shot, x, 7).join()).join(';');
  assert.notEqual(score(blasted), score(stopped), 'the score changed');

  // Back to the workshop: the level is as it was left.
  await Promise.all([page.waitForURL(/editor\.html/), page.click('#level-back')]);
  await page.waitForFunction(() => document.body.dataset.ready === 'true');
  assert.deepEqual(await cells(), painted, 'Back returns to the same cells');
  // A reload too, from local storage.
  await page.reload();
  await page.waitForFunction(() => document.body.dataset.ready === 'true');
  assert.deepEqual(await cells(), painted, 'a reload keeps the level');
  assert.deepEqual(problems, []);
});

test('Save downloads lev1.dat in the shipped layout, which lint --strict accepts', async () => {
  await openEditor();
  const expected = levelText(await cells());
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save')]);
  assert.equal(download.suggestedFilename(), 'lev1.dat');
  const saved = await readFile(await download.path(), 'utf8');
  assert.equal(saved, expected);
  assert.equal(saved.split('\n').length, 61, '60 lines, each ending in LF');
  assert.equal(await page.locator('#lint-summary').textContent(),
    'no findings: the game reads this level exactly as it is drawn.');
  {
    const file = path.join(userDataDir, 'lev1.dat');
    await writeFile(file, saved);
    execFileSync(CHECK, ['lint', '--strict', file]); // throws on a non-zero exit
  }
});

test('Open reads a file with the game\'s reader and lint explains a trailing comma', async () => {
  await openEditor();
  const lines = levelText(shipped).split('\n');
  lines[2] += ',';
  await page.setInputFiles('#file', { name: 'lev1.dat', mimeType: 'text/plain', buffer: Buffer.from(lines.join('\n')) });
  await page.waitForFunction(() => document.querySelectorAll('#findings button').length > 0);
  const texts = await findingTexts();
  assert.ok(texts.some((t) => t.startsWith('line 3, column 160') && t.includes('line 3 ends with a comma')), texts.join('\n'));
  // What the game reads: every cell after line 3 shifted by one.
  const read = await cells();
  assert.equal(read[3 * W], 0, 'the comma\'s empty field reads as 0 at (0, 3)');
  assert.equal(read[3 * W + 1], shipped[3 * W]);
  // The finding's cell is highlighted when it is chosen.
  await page.click('#findings button >> nth=0');
  assert.equal(await page.locator('#findings button[aria-current="true"]').count(), 1);
});

test('a link round trip: editor, game page, Back, the same cells; carblast-check reads the link', async () => {
  await openEditor();
  await page.click('#palette button:has-text("wall: light green")');
  await page.click('[data-tool="fill-rect"]');
  await drag([30, 20], [40, 25]);
  const made = await cells();
  await page.click('#share');
  await page.waitForFunction(() => /copied/.test(document.getElementById('message').textContent));
  const link = await page.locator('#share-link').inputValue();
  assert.match(link, /^http:\/\/127\.0\.0\.1:\d+\/carblast\.html#level=[A-Za-z0-9_-]+$/);
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), link, 'the link is on the clipboard');
  {
    const back = path.join(userDataDir, 'from-link.dat');
    execFileSync(CHECK, ['unlink', link, '-o', back]);
    assert.equal(await readFile(back, 'utf8'), levelText(made), 'carblast-check unlink gives the level back');
  }

  await Promise.all([page.waitForURL(link), page.click('#play')]);
  await untilShown(3);
  const shot = await gameCells();
  assert.deepEqual(colourAt(shot, 35, 22), [85, 255, 85], 'the game page plays the level');
  await Promise.all([page.waitForURL(/editor\.html/), page.click('#level-back')]);
  await page.waitForFunction(() => document.body.dataset.ready === 'true');
  assert.deepEqual(await cells(), made);

  // A link made by carblast-check from a file plays in the page too.
  {
    const file = path.join(userDataDir, 'made.dat');
    await writeFile(file, levelText(made.map((v, k) => (k === 22 * W + 35 ? 14 : v))));
    const fromTool = execFileSync(CHECK, ['link', file, '--base', `${base}carblast.html`], { encoding: 'utf8' }).trim();
    await page.goto(fromTool);
    await untilShown(3);
    assert.deepEqual(colourAt(await gameCells(), 35, 22), [255, 255, 85], 'a carblast-check link plays');
    assert.equal(await page.locator('#level-back').count(), 0, 'no Back link for a level from elsewhere');
    // "Edit this level" carries the level being played to the workshop.
    assert.equal(await page.locator('#make-level').textContent(), 'Edit this level');
    assert.equal(await page.locator('#make-level').getAttribute('href'), `editor.html${new URL(fromTool).hash}`);
  }
  assert.deepEqual(problems, []);
});

test('refused links give one sentence and a way to play the shipped level, and nothing crashes', async () => {
  const cases = [
    ['bad base64url', `${base}carblast.html#level=abc!def`, SENTENCES.base64],
    ['bad DEFLATE', `${base}carblast.html#level=${base64url(Buffer.from('hello, level'))}`, SENTENCES.deflate],
    ['a 2 MiB inflation', `${base}carblast.html#level=${base64url(deflateRawSync(Buffer.alloc(2 << 20, 49)))}`, SENTENCES.large],
  ];
  for (const [name, url, sentence] of cases) {
    await page.goto('about:blank');
    await page.goto(url);
    await page.waitForSelector('#level-refused', { timeout: 10_000 });
    assert.equal(await page.locator('#level-refused p').textContent(), sentence, name);
    assert.equal(await page.evaluate(() => Module.frames), 0, `${name}: the game did not start`);
    await Promise.all([page.waitForURL(`${base}carblast.html`), page.click('#play-shipped')]);
    await untilShown(2);
    // The workshop refuses the same link with the same sentence and keeps a level.
    await openEditor(url.slice(url.indexOf('#')));
    assert.equal((await page.locator('#message').textContent()).startsWith(sentence), true, name);
    assert.equal((await cells()).length, W * H);
  }
  assert.deepEqual(problems, []);
});

test('a finger on a phone and a pen paint too', async () => {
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
  const before = await cellsOf(phone);
  const scroll = await phone.evaluate(() => window.scrollY);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [point(20, 30)] });
  for (const x of [22, 25, 28, 30]) {
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [point(x, 30)] });
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  let after = await cellsOf(phone);
  for (let x = 20; x <= 30; ++x) {
    assert.equal(after[30 * W + x], 14, `the finger painted (${x}, 30)`);
  }
  assert.equal(await phone.evaluate(() => window.scrollY), scroll, 'painting does not scroll the page');

  // A pen: pointer events of type pen.
  for (const [type, x] of [['mousePressed', 20], ['mouseMoved', 25], ['mouseReleased', 25]]) {
    await cdp.send('Input.dispatchMouseEvent', { type, ...point(x, 40), button: 'left', buttons: type === 'mouseReleased' ? 0 : 1, clickCount: 1, pointerType: 'pen' });
  }
  after = await cellsOf(phone);
  for (let x = 20; x <= 25; ++x) {
    assert.equal(after[40 * W + x], 14, `the pen painted (${x}, 40)`);
  }
  const painted = (k) => (k >= 30 * W + 20 && k <= 30 * W + 30) || (k >= 40 * W + 20 && k <= 40 * W + 25);
  assert.ok(after.every((v, k) => v === before[k] || painted(k)), 'nothing else changed');
  await phone.close();
});

test('HTML in a level file or a link shows as text', async () => {
  const html = '<img src=x onerror=alert(1)>';
  const level = `${html}\n${levelText(shipped).slice(2)}`;
  await openEditor();
  await page.setInputFiles('#file', { name: '<b>bold</b>.dat', mimeType: 'text/plain', buffer: Buffer.from(level) });
  await page.waitForFunction(() => document.querySelectorAll('#findings button').length > 0);
  const texts = (await findingTexts()).join('\n');
  assert.match(texts, /'<img' is not a well-formed number/);
  assert.match(await page.locator('#message').textContent(), /<b>bold<\/b>\.dat/);
  assert.equal(await page.locator('img, b').count(), 0, 'no element was made from the text');

  // Dropped on the page, the same.
  await page.evaluate(async (text) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([text], 'dropped.dat', { type: 'text/plain' }));
    document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, level.replace('<img', '<svg onload=alert(2)'));
  await page.waitForFunction(() => document.getElementById('message').textContent.includes('dropped.dat'));
  assert.match((await findingTexts()).join('\n'), /'<svg' is not a well-formed number/);

  await page.goto(linkOf(level));
  await untilShown(3);
  await openEditor(new URL(linkOf(level)).hash);
  assert.match((await findingTexts()).join('\n'), /'<img'/);
  assert.equal(await page.locator('img, svg').count(), 0);
  assert.deepEqual(problems, []);
});
