// The level workshop as players met it on phones, tablets, laptops and
// desktops, by keyboard and screen reader, and with more than one tab: each
// finding a focused test at the size where it was found. Waits are on
// conditions, never on time.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { deflateRawSync } from 'node:zlib';

import {
  SCREENS, boxOf, gridPoint, noAxeViolations, openWorkshop, pagesOfFile, smallTargets, untilTrue, using, watchedPage,
  workshopCells,
} from './pages.mjs';
import { MAP_H as H, MAP_W as W } from './play.mjs';
import { linkVectors } from './vectors.mjs';

const pages = pagesOfFile();

// A fresh context (its own storage) with one workshop page open.
async function workshop(screen = 'laptop 1366 × 768', fragment = '') {
  const context = await pages.browser.newContext(SCREENS[screen]);
  const problems = [];
  const page = await watchedPage(context, problems);
  await openWorkshop(page, pages.base, fragment);
  return { context, page, problems };
}

const linkOf = (text) => `#level=${deflateRawSync(Buffer.from(text), { level: 9 }).toString('base64url')}`;
const rowsText = (cells) => Array.from({ length: H }, (_, y) => cells.slice(y * W, y * W + W).join(',')).join('\n') + '\n';
const until = (page, fn, arg) => page.waitForFunction(fn, arg, { timeout: 10_000 });
const messageSays = (page, pattern) =>
  until(page, (source) => new RegExp(source).test(document.getElementById('message').textContent), pattern.source);

for (const screen of Object.keys(SCREENS)) {
  test(`${screen}: the grid is large, the tools and colours are on screen, every target is 44 px`, async () => using(await workshop(screen), async ({ page, problems }) => {
    const view = SCREENS[screen].viewport;
    const grid = await boxOf(page, '#grid');
    const inView = (b) => b.x >= 0 && b.y >= 0 && b.x + b.width <= view.width + 0.5 && b.y + b.height <= view.height + 0.5;
    assert.ok(inView(grid), `the grid ${JSON.stringify(grid)} fits the screen`);
    // As large as the screen allows: the full width upright, the full
    // height (less the tools) on its side, and beyond its old 788 px.
    const least = { 'phone portrait': [370, 0], 'phone landscape': [0, 320], tablet: [740, 0],
      'laptop 1366 × 768': [800, 0], 'desktop 1920 × 1080': [1200, 0] }[screen];
    assert.ok(grid.width >= least[0] && grid.height >= least[1], `the grid is ${grid.width} x ${grid.height}`);
    for (const part of ['.tools', '#palette']) {
      assert.ok(inView(await boxOf(page, part)), `${part} is on screen without scrolling`);
    }
    assert.deepEqual(await smallTargets(page), [], 'controls under 44 x 44 px');
    if (screen.startsWith('laptop')) {
      // A file with a finding: the findings list starts above the fold.
      await page.setInputFiles('#file', { name: 'lev1.dat', mimeType: 'text/plain', buffer: Buffer.from('1,2,\n') });
      await until(page, () => document.querySelectorAll('#findings button').length > 0);
      assert.ok((await boxOf(page, '#findings button >> nth=0')).y < view.height, 'a finding shows at once');
    }
    await noAxeViolations(page, `the workshop, ${screen}`);
    assert.deepEqual(problems, []);
  }));
}

test('one finger paints and one Undo takes its stroke back; a stroke a second finger joins is taken back whole', async () => using(await workshop('phone portrait'), async ({ context, page }) => {
  const start = await workshopCells(page);
  await page.click('#palette button[data-value="14"]');
  const cdp = await context.newCDPSession(page);
  const p = async (x, y, id) => ({ ...(await gridPoint(page, x, y)), id });
  const touch = (type, touchPoints) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
  await touch('touchStart', [await p(20, 30, 1)]);
  await touch('touchMove', [await p(30, 30, 1)]);
  await touch('touchEnd', []);
  const painted = await workshopCells(page);
  for (let x = 20; x <= 30; ++x) {
    assert.equal(painted[30 * W + x], 14, `the finger painted (${x}, 30)`);
  }
  await page.click('#undo');
  assert.deepEqual(await workshopCells(page), start, 'one Undo takes the whole stroke back');

  await touch('touchStart', [await p(20, 30, 1)]);
  await touch('touchMove', [await p(25, 30, 1)]);
  await touch('touchStart', [await p(25, 30, 1), await p(20, 40, 2)]);
  await touch('touchMove', [await p(30, 30, 1), await p(30, 40, 2)]);
  await touch('touchEnd', [await p(30, 30, 1)]);
  await touch('touchEnd', []);
  assert.deepEqual(await workshopCells(page), start, 'the stroke the second finger joined is taken back');
  assert.ok(await page.isDisabled('#undo'), 'and leaves nothing to undo');
}));

test('the keyboard paints: the arrows move a cell cursor that is spoken, Space paints there', async () => using(await workshop(), async ({ page }) => {
  await page.click('#palette button[data-value="4"]');
  await page.focus('#grid');
  await until(page, () => document.getElementById('cursor-info').textContent.startsWith('cell (1, 1)'));
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Shift+ArrowDown');
  await until(page, () => document.getElementById('cursor-info').textContent.startsWith('cell (2, 9)'));
  assert.equal(await page.getAttribute('#cursor-info', 'aria-live'), 'polite');
  await page.keyboard.press('Space');
  await until(page, () => /cell \(2, 9\): 4, wall: red/.test(document.getElementById('cursor-info').textContent));
  assert.equal((await workshopCells(page))[9 * W + 2], 4);
  // A line: Space at its start, Space at its end.
  await page.keyboard.press('l');
  await page.keyboard.press('Space');
  for (let k = 0; k < 3; ++k) {
    await page.keyboard.press('ArrowRight');
  }
  await page.keyboard.press('Enter');
  const cells = await workshopCells(page);
  assert.deepEqual([2, 3, 4, 5].map((x) => cells[9 * W + x]), [4, 4, 4, 4]);
  await page.keyboard.press('Control+z');
  const undone = await workshopCells(page);
  assert.equal(undone[9 * W + 2], 4, 'the painted cell stays');
  assert.notEqual(undone[9 * W + 5], 4, 'Undo takes the line back');
}));

test('New level: floor inside a wall, or all floor', async () => using(await workshop(), async ({ page }) => {
  await page.click('#new');
  await page.click('#new-walled');
  let cells = await workshopCells(page);
  assert.equal(cells[0], 8);
  assert.equal(cells[(H - 1) * W + W - 1], 8);
  assert.equal(cells[30 * W + 40], 1);
  assert.match(await page.textContent('#lint-summary'), /no findings/);
  await page.click('#new');
  await page.click('#new-open');
  cells = await workshopCells(page);
  assert.ok(cells.every((v) => v === 1));
  await page.click('#undo');
  assert.equal((await workshopCells(page))[0], 8, 'Undo brings the previous level back');
}));

test('the Share box follows the edits', async () => using(await workshop(), async ({ context, page }) => {
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: pages.base });
  await page.click('#share');
  await until(page, () => document.getElementById('share-link').value.includes('#level='));
  const first = await page.inputValue('#share-link');
  await page.click('#new');
  await page.click('#new-open');
  await until(page, (old) => document.getElementById('share-link').value !== old, first);
  const after = new URL(await page.inputValue('#share-link')).hash;
  await openWorkshop(page, pages.base, after);
  assert.ok((await workshopCells(page)).every((v) => v === 1), 'the updated link holds the edited level');
}));

test('a link opens as a new level: pasted, put in the address bar or opened; the own level stays', async () => using(await workshop(), async ({ page, problems }) => {
  await page.click('#new');
  await page.click('#new-walled');
  const own = await workshopCells(page);
  const other = own.map((v, k) => (k === 30 * W + 40 ? 14 : v));
  // Pasted into the open workshop.
  await page.evaluate((text) => {
    const data = new DataTransfer();
    data.setData('text/plain', text);
    document.body.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, `http://example.org/carblast.html${linkOf(rowsText(other))}`);
  await messageSays(page, /pasted level link/);
  assert.deepEqual(await workshopCells(page), other);
  await page.click('#undo');
  assert.deepEqual(await workshopCells(page), own, 'Undo brings the own level back');
  // Into the address bar of the open page.
  const third = own.map((v, k) => (k === 31 * W + 40 ? 12 : v));
  await page.evaluate((hash) => {
    location.hash = hash;
  }, linkOf(rowsText(third)));
  await until(page, () => location.hash === '');
  await messageSays(page, /Opened the level link/);
  assert.deepEqual(await workshopCells(page), third);
  // Opened as editor.html#level=… in this tab: the own level is listed.
  await openWorkshop(page, pages.base, linkOf(rowsText(other)));
  assert.deepEqual(await workshopCells(page), other);
  await page.click('#recent-box summary');
  await page.click('#recent button >> nth=0');
  assert.deepEqual(await workshopCells(page), third, 'the level before the link is among the earlier levels');
  await noAxeViolations(page, 'the workshop with earlier levels');
  assert.deepEqual(problems, []);
}));

test('two tabs: each knows of the other, and a reload keeps the tab\'s own level', async () => using(await workshop(), async ({ context, page: a }) => {
  const b = await context.newPage();
  await openWorkshop(b, pages.base);
  await a.click('#new');
  await a.click('#new-walled');
  const mine = await workshopCells(a);
  await until(b, () => !document.getElementById('tabs-note').hidden);
  await b.click('#new');
  await b.click('#new-open');
  await until(a, () => !document.getElementById('tabs-note').hidden);
  await a.reload();
  await a.waitForFunction(() => document.body.dataset.ready === 'true');
  assert.deepEqual(await workshopCells(a), mine, 'tab A shows its own level after a reload');
  // A third tab starts from the latest level, B's; A's is kept as well.
  const c = await context.newPage();
  await openWorkshop(c, pages.base);
  assert.ok((await workshopCells(c)).every((v) => v === 1));
}));

test('a browser that cannot keep the level says so when the player paints', async () => {
  const context = await pages.browser.newContext(SCREENS['laptop 1366 × 768']);
  try {
    await context.addInitScript(() => {
      Storage.prototype.setItem = () => {
        throw new DOMException('full', 'QuotaExceededError');
      };
    });
    const page = await context.newPage();
    await openWorkshop(page, pages.base);
    await page.click('#palette button[data-value="4"]');
    const at = await gridPoint(page, 40, 30);
    await page.mouse.click(at.x, at.y);
    await messageSays(page, /cannot keep your level.*Save/);
  } finally {
    await context.close();
  }
});

test('the workshop keeps its own offline copy, and has the game page\'s focus ring', async () => using(await workshop(), async ({ context, page }) => {
  await page.evaluate(() => navigator.serviceWorker.ready);
  // Every file of the workshop is in the offline copy it registered itself.
  await untilTrue(page, async () => {
    const names = ['editor.html', 'editor.mjs', 'editor.css', 'carblast-check.wasm', 'level-link.mjs'];
    return (await Promise.all(names.map((n) => caches.match(n)))).every(Boolean);
  });
  await context.setOffline(true);
  await page.reload();
  await page.waitForFunction(() => document.body.dataset.ready === 'true');
  await context.setOffline(false);
  await page.keyboard.press('Tab');
  const ring = await page.evaluate(() => getComputedStyle(document.activeElement).outline);
  const game = await context.newPage();
  await game.goto(`${pages.base}carblast.html`);
  await game.focus('#fullscreen');
  await game.keyboard.press('Tab');
  await game.keyboard.press('Shift+Tab');
  assert.equal(await game.evaluate(() => getComputedStyle(document.activeElement).outline), ring);
}));

test('both pages open a link of exactly 1 MiB, the longest the tools make, and refuse one byte more', async () => {
  const { accept, refuse, sentences } = linkVectors();
  const edge = accept.find((v) => v.payload.length === 1_398_528).payload;
  const over = refuse.find((v) => v.name.startsWith('one byte over 1 MiB in stored')).payload;
  const { context, page } = await workshop();
  try {
    await page.goto('about:blank');
    await openWorkshop(page, pages.base, `#level=${edge}`);
    await messageSays(page, /came from a level link/);
    await page.goto('about:blank');
    await openWorkshop(page, pages.base, `#level=${over}`);
    await messageSays(page, new RegExp(sentences.large.slice(0, 40)));
    await page.goto(`${pages.base}carblast.html#level=${edge}`);
    await page.waitForFunction(() => Module.frames > 2, null, { timeout: 20_000 });
    assert.equal(await page.locator('#level-refused').count(), 0);
  } finally {
    await context.close();
  }
});
